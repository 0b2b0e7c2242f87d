#include "engine/render/particle_system.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"

namespace engine {
namespace {

uint32_t NextSeed() {
    static uint32_t seed = 0x9e3779b9u;
    seed = seed * 1664525u + 1013904223u;
    // The lowest bit keeps the seed from being zero, a state the xorshift in Random01 could not
    // leave.
    return seed | 1u;
}

std::shared_ptr<Material> DefaultParticleMaterial() {
    // A weak pointer lets systems share one material while any of them holds it, without keeping
    // it alive afterwards.
    static std::weak_ptr<Material> cached;
    if (auto m = cached.lock()) return m;
    auto m = std::make_shared<Material>("Particles/Alpha Blended");
    m->name = "Default-Particle";
    m->SetMainTexture(ProceduralTextures::SoftDot(64));
    cached = m;
    return m;
}

}  // namespace

ParticleSystem::ParticleSystem() : rng_(NextSeed()) {}

ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Component(other),
      emission(other.emission),
      startLifetime(other.startLifetime),
      startSpeed(other.startSpeed),
      startSize(other.startSize),
      endSizeMultiplier(other.endSizeMultiplier),
      startColor(other.startColor),
      endColor(other.endColor),
      gravityModifier(other.gravityModifier),
      shapeAngle(other.shapeAngle),
      shapeRadius(other.shapeRadius),
      drag(other.drag),
      maxParticles(other.maxParticles),
      simulationSpace(other.simulationSpace),
      playOnAwake(other.playOnAwake),
      loop(other.loop),
      material(other.material),
      // A copy starts without particles, like a freshly placed effect.
      playing_(other.playing_),
      rng_(NextSeed()) {}

float ParticleSystem::Random01() {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // 24 bits fit a float exactly, so the result covers 0 to 1 with both ends included.
    return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0xffffff);
}

void ParticleSystem::Awake() {
    if (!material) material = DefaultParticleMaterial();
    if (playOnAwake) playing_ = true;
}

void ParticleSystem::Emit(int count) {
    // Particles are only ever drawn: where no frame is seen there is nothing to make.
    if (count <= 0 || !RenderSystem::FramesSeen()) return;
    if (!material) material = DefaultParticleMaterial();
    Transform* t = transform();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        // A direction inside the cone around forward, uniform over the cap.
        float angle = std::clamp(shapeAngle, 0.0f, 180.0f) * Mathf::Deg2Rad;
        float cosA = 1.0f - Random01() * (1.0f - std::cos(angle));
        float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
        float phi = Random01() * 2.0f * Mathf::PI;
        Vector3 localDir(std::cos(phi) * sinA, std::sin(phi) * sinA, cosA);
        float r = shapeRadius * std::sqrt(Random01());
        float phi2 = Random01() * 2.0f * Mathf::PI;
        Vector3 localPos(std::cos(phi2) * r, std::sin(phi2) * r, 0.0f);
        Particle p;
        p.lifetime = std::max(startLifetime, 1e-3f);
        p.size = startSize;
        p.rotation = Random01() * 360.0f;
        if (simulationSpace == ParticleSystemSimulationSpace::World) {
            p.position = t->TransformPoint(localPos);
            p.velocity = t->TransformDirection(localDir) * startSpeed;
        } else {
            p.position = localPos;
            p.velocity = localDir * startSpeed;
        }
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f) return;
    if (isEmitting() && emission.rateOverTime > 0.0f) {
        emitAccumulator_ += emission.rateOverTime * dt;
        int n = static_cast<int>(emitAccumulator_);
        // The fraction carries over to later frames. At 10 per second and steps of 0.016 s, the
        // sum reaches 1.12 on the seventh step, emits one and keeps 0.12.
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
    }
    Vector3 gravity(0.0f, -9.81f * gravityModifier, 0.0f);
    if (simulationSpace == ParticleSystemSimulationSpace::Local)
        gravity = transform()->InverseTransformDirection(gravity);
    // Clamped so that strong drag or a long step stops a particle instead of reversing it.
    float keep = std::clamp(1.0f - drag * dt, 0.0f, 1.0f);
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = p.velocity * keep + gravity * dt;
        p.position += p.velocity * dt;
        // Survivors move down over the dead ones in their old order; out can't pass i, so no
        // unread particle is overwritten.
        particles_[out++] = p;
    }
    particles_.resize(out);
}

void ParticleSystem::Update() {
    if (RenderSystem::FramesSeen()) Simulate(Time::deltaTime);
}

Color ParticleSystem::ColorAt(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return startColor + (endColor - startColor) * t;
}

float ParticleSystem::SizeAt(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return p.size * (1.0f + (endSizeMultiplier - 1.0f) * t);
}

Vector3 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSystemSimulationSpace::World) return p.position;
    return transform()->TransformPoint(p.position);
}

}  // namespace engine
