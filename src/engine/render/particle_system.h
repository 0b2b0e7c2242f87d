#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Material;
class Mesh;

enum class ParticleSystemSimulationSpace { Local, World };

/// One live particle.
struct Particle {
    /// In world space, or in the system's space when it simulates locally.
    Vector3 position{0.0f};
    Vector3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;
};

/// Sprites shot from the object's position within a cone around its forward axis, simulated
/// on the CPU each frame and drawn as camera-facing billboards with `material`.
class ParticleSystem final : public Component {
    ENGINE_COMPONENT(ParticleSystem)
  public:
    ParticleSystem();
    ParticleSystem(const ParticleSystem& other);

    /// Automatic emission; `Emit` works either way.
    struct EmissionModule {
        bool enabled = true;
        /// Particles per second while playing.
        float rateOverTime = 10.0f;
    };
    EmissionModule emission;

    /// Seconds each particle lives.
    float startLifetime = 1.5f;
    /// Metres per second along the emission direction.
    float startSpeed = 3.0f;
    /// Billboard edge, metres.
    float startSize = 0.5f;
    /// Size at the end of life, as a multiple of the start size.
    float endSizeMultiplier = 1.0f;
    /// Colour at birth and at death (blended over the lifetime; alpha fades with it).
    Color startColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color endColor{1.0f, 1.0f, 1.0f, 0.0f};
    /// Multiple of world gravity (9.81 m/s² down).
    float gravityModifier = 0.0f;
    /// Cone half-angle in degrees around forward (0: a straight jet, 90: a hemisphere).
    float shapeAngle = 25.0f;
    /// Particles start within this radius of the object's position, metres.
    float shapeRadius = 0.1f;
    /// Speed lost per second, as a fraction (0..1).
    float drag = 0.0f;
    int maxParticles = 1000;
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::World;
    bool playOnAwake = true;
    bool loop = true;
    std::shared_ptr<Material> material;

    /// Emits `count` particles now (also while stopped or with emission off).
    void Emit(int count);
    void Play() { playing_ = true; }
    /// Stops automatic emission; live particles finish their lives.
    void Stop() { playing_ = false; }
    /// Removes every live particle.
    void Clear() { particles_.clear(); }
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emission.enabled; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Advances the simulation by `dt` seconds (the engine does this every frame).
    void Simulate(float dt);

    /// Colour of a particle at its age.
    Color ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;
    /// World-space position of a particle.
    Vector3 WorldPosition(const Particle& p) const;

    void Awake() override;
    void Update() override;

  private:
    friend class RenderSystem;
    float Random01();
    std::vector<Particle> particles_;
    float emitAccumulator_ = 0.0f;
    bool playing_ = false;
    uint32_t rng_ = 1;
    std::shared_ptr<Mesh> billboards_;
};

}  // namespace engine
