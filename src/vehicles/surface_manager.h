#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/core.h"
#include "engine/physics/physic_material.h"

namespace vehicles {

/// How a surface treats fast wheels: off-road ground throws up dust even without slip.
enum class SurfaceType { OnRoad = 0, OffRoad = 1 };

/// What a wheel does on one kind of ground; shared by the terrain and material tables.
struct SurfaceEffects {
    /// Label only.
    std::string surfaceName;
    SurfaceType surfaceType = SurfaceType::OnRoad;
    /// Particle effect template (an inactive object with a particle system); copied once per
    /// wheel. May be absent.
    engine::Ref<engine::GameObject> skidParticle;
    /// Loop the wheel's skid source plays on this surface; may be absent.
    engine::AudioClipPtr skidSound;
    /// Skidmarks are laid on this surface.
    bool allowSkidmark = false;
    /// Reported by the wheel as `wheelOnPenaltySurface`.
    bool isPenaltySurface = false;
    /// Rolling drag of loose ground, per second: a vehicle with all its wheels on it loses this
    /// fraction of its speed each second (0 on tarmac; about 0.4 on grass or sand).
    float drag = 0.0f;
};

/// A terrain paint layer, matched by its texture name ("" matches ground that is not the
/// terrain).
struct TerrainSurface : SurfaceEffects {
    std::string texture;
};

/// A collider's physics material, matched by name (" (Instance)" copies match their original).
struct PhysicMaterialSurface : SurfaceEffects {
    std::shared_ptr<engine::PhysicMaterial> physicMaterial;
};

/// The scene's table of ground surfaces, filled by the track. Without one, wheels make no
/// sound, particles or marks.
class SurfaceManager : public engine::Component {
    ENGINE_COMPONENT(SurfaceManager)
  public:
    std::vector<TerrainSurface> terrainSurfaceTypes;
    std::vector<PhysicMaterialSurface> physicMaterialSurface;
};

/// A material's name without the " (Instance)" suffix that per-collider copies carry.
std::string BaseMaterialName(const std::string& name);

}  // namespace vehicles
