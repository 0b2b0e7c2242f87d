#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/terrain.h"
#include "engine/physics/wheel_collider.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

namespace vehicles {

class SurfaceManager;
class Skidmark;
struct SurfaceEffects;

/// Sits on every wheel collider's object. Each frame it finds the ground under the wheel (a
/// terrain layer or a collider's physics material), looks it up in the scene's
/// `SurfaceManager`, and from that chooses the skid sound, the dust or smoke effect, whether
/// skidmarks are laid and whether the ground is a penalty surface. When the wheel slips
/// (`shouldEmit`, set by the vehicle every frame) or rolls fast over off-road ground it emits.
class Wheels : public engine::Component {
    ENGINE_COMPONENT(Wheels)
  public:
    /// Found at start; without one the component does nothing.
    engine::Ref<SurfaceManager> surfaceManager;
    /// Texture name of the dominant terrain layer under the wheel; "" for none.
    std::string currentTexture;
    /// Material of the collider under the wheel (kept while airborne).
    std::shared_ptr<engine::PhysicMaterial> currentPhysicMaterial;
    engine::Ref<engine::WheelCollider> wheelCollider;
    /// This frame's ground contact (cleared while airborne).
    engine::WheelHit wheelHit;
    engine::Ref<Skidmark> skidmarks;
    /// Index of this wheel's last skidmark section, -1 for none.
    int lastSkid = -1;
    engine::Ref<engine::Terrain> terrain;
    std::shared_ptr<engine::TerrainData> terrainData;
    std::vector<engine::SplatPrototype> splatPrototypes;
    engine::Ref<engine::AudioSource> skidAudioSource;
    /// Emit this frame; the vehicle rewrites it every frame from the slips.
    bool shouldEmit = false;
    /// The matched surface is a penalty surface.
    bool wheelOnPenaltySurface = false;
    /// This wheel's copy of the matched surface's effect, or null.
    engine::Ref<engine::ParticleSystem> particleToEmit;
    /// The matched surface allows skidmarks.
    bool useSkidmarks = false;
    /// Width of the tyre's tread, metres: the width of the marks it leaves.
    float tyreWidth = 0.17f;
    /// Names of the effect copies already made under this wheel.
    std::vector<std::string> wheelParticleChildren;
    /// Rolling drag of the matched surface, per second (see `SurfaceEffects::drag`).
    float surfaceDrag = 0.0f;

    /// Sets the wheel's suspension spring (N/m) and damper (N·s/m), keeping its rest point, its
    /// mass (kg) and a damping rate of 1.
    void SetupWheelCollider(float mass, float spring, float damper);
    /// Index of the terrain layer with the largest weight at a world position (the first on
    /// ties, 0 when all are 0 or there is no terrain).
    int GetTerrainTexture(const engine::Vector3& worldPos) const;
    /// The layer weights at a world position, one per layer (empty without a terrain).
    std::vector<float> GetTextureMix(const engine::Vector3& worldPos) const;

    void Start() override;
    void Update() override;
    /// Slows the vehicle on loose ground by its share of `surfaceDrag`.
    void FixedUpdate() override;

  private:
    void ApplySurface(const SurfaceEffects& surface);
    void Emit();
    void MakeSkidEffect(const engine::GameObject* skidTemplate);
    engine::Rigidbody* Body() const;
    bool grounded_ = false;
    /// The material name last matched and its name without the instance suffix, so that a
    /// wheel on the same ground does not take the name apart every frame.
    const engine::PhysicMaterial* matchedMaterial_ = nullptr;
    std::string matchedName_, matchedBaseName_;
    /// The effect copy last looked up under this wheel, for this effect and hierarchy
    /// (`engine::Engine::StructureEpoch`); found again when either changes.
    const engine::GameObject* effectLooked_ = nullptr;
    uint64_t effectEpoch_ = 0;
    engine::Ref<engine::ParticleSystem> effectFound_;
};

}  // namespace vehicles
