#include "vehicles/wheels.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "vehicles/skidmark.h"
#include "vehicles/surface_manager.h"

namespace vehicles {

using namespace engine;

namespace {
// `MakeSkidEffect` names the copies with this suffix and `ApplySurface` finds them by it, so both
// must use the same one.
constexpr const char* kCloneSuffix = "(Clone)";
}

// Looks up the collider itself when it is not yet set, so it does not depend on `Start` having
// run.
void Wheels::SetupWheelCollider(float mass, float spring, float damper) {
    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    WheelCollider* wheel = wheelCollider.Get();
    if (!wheel) {
        Log::Warning("Wheels on " + gameObject()->name + " has no wheel collider to set up!");
        return;
    }
    wheel->suspensionSpring.spring = spring;
    wheel->suspensionSpring.damper = damper;
    wheel->mass = mass;
    wheel->wheelDampingRate = 1.0f;
}

int Wheels::GetTerrainTexture(const Vector3& worldPos) const {
    std::vector<float> mix = GetTextureMix(worldPos);
    int best = 0;
    float bestWeight = 0.0f;
    for (size_t i = 0; i < mix.size(); ++i) {
        if (mix[i] > bestWeight) {
            bestWeight = mix[i];
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<float> Wheels::GetTextureMix(const Vector3& worldPos) const {
    Terrain* active = Terrain::activeTerrain();
    if (!active || !active->terrainData) return {};
    // The terrain keeps the cell inside its grid, so a wheel off its edge reads the edge.
    return active->GetTextureMix(worldPos);
}

Rigidbody* Wheels::Body() const {
    WheelCollider* wheel = wheelCollider.Get();
    return wheel ? wheel->attachedRigidbody() : GetComponentInParent<Rigidbody>();
}

void Wheels::Start() {
    surfaceManager = FindObjectOfType<SurfaceManager>();
    SurfaceManager* manager = surfaceManager.Get();
    // With no table the reference stays empty, and `Update` and `FixedUpdate` return at once
    // because of it.
    if (!manager) return;

    if (!wheelCollider) wheelCollider = GetComponent<WheelCollider>();
    if (auto* marks = FindObjectOfType<Skidmark>()) skidmarks = marks;
    if (auto* source = GetComponent<AudioSource>()) {
        skidAudioSource = source;
        source->spatialBlend = 1.0f;
        source->loop = true;
    }

    // Several surfaces in either table may share one template; `MakeSkidEffect` skips a name it
    // has already copied.
    for (const TerrainSurface& surface : manager->terrainSurfaceTypes)
        if (const GameObject* t = surface.skidParticle.Get()) MakeSkidEffect(t);
    for (const PhysicMaterialSurface& surface : manager->physicMaterialSurface)
        if (const GameObject* t = surface.skidParticle.Get()) MakeSkidEffect(t);

    if (Terrain* active = Terrain::activeTerrain()) {
        terrain = active;
        terrainData = active->terrainData;
        if (terrainData) splatPrototypes = terrainData->splatPrototypes;
    }
}

void Wheels::MakeSkidEffect(const GameObject* skidTemplate) {
    const std::string instanceName = skidTemplate->name + kCloneSuffix;
    for (const std::string& made : wheelParticleChildren)
        if (made == instanceName) return;
    GameObject* copy =
        Instantiate(skidTemplate, transform()->position(), Quat::identity, transform());
    if (!copy) return;
    copy->name = instanceName;
    // Emission is off so that particles come only from the explicit calls in `Emit`. The templates
    // are inactive objects, so the search has to include inactive ones.
    for (ParticleSystem* ps : copy->GetComponentsInChildren<ParticleSystem>(true))
        ps->emission.enabled = false;
    wheelParticleChildren.push_back(instanceName);
}

void Wheels::Update() {
    if (!surfaceManager) return;
    SurfaceManager* manager = surfaceManager.Get();
    AudioSource* skidSource = skidAudioSource.Get();
    WheelCollider* wheel = wheelCollider.Get();

    if (skidSource && !skidSource->isPlaying()) skidSource->Play();

    grounded_ = wheel && wheel->GetGroundHit(wheelHit);
    if (!grounded_) wheelHit = WheelHit{};
    // Drag belongs to the ground under the wheel now; unmatched ground has none.
    if (grounded_) surfaceDrag = 0.0f;

    // Material first, terrain second: when both match, the terrain's rules stand.
    if (wheelHit.collider && wheelHit.collider->sharedMaterial)
        currentPhysicMaterial = wheelHit.collider->sharedMaterial;
    if (currentPhysicMaterial) {
        if (currentPhysicMaterial.get() != matchedMaterial_ ||
            currentPhysicMaterial->name != matchedName_) {
            matchedMaterial_ = currentPhysicMaterial.get();
            matchedName_ = currentPhysicMaterial->name;
            matchedBaseName_ = BaseMaterialName(matchedName_);
        }
        for (const PhysicMaterialSurface& surface : manager->physicMaterialSurface)
            if (surface.physicMaterial && surface.physicMaterial->name == matchedBaseName_)
                ApplySurface(surface);
    }

    if (Terrain* ground = terrain.Get()) {
        if (wheelHit.collider) {
            currentTexture.clear();
            if (wheelHit.collider->gameObject() == ground->gameObject()) {
                int layer = GetTerrainTexture(transform()->position());
                if (layer >= 0 && layer < static_cast<int>(splatPrototypes.size()))
                    currentTexture = splatPrototypes[layer].texture;
            }
        }
        for (const TerrainSurface& surface : manager->terrainSurfaceTypes)
            if (surface.texture == currentTexture) ApplySurface(surface);
    }

    Emit();
}

void Wheels::ApplySurface(const SurfaceEffects& surface) {
    AudioSource* skidSource = skidAudioSource.Get();
    if (surface.skidSound && skidSource) skidSource->SetClip(surface.skidSound);

    particleToEmit = nullptr;
    if (const GameObject* effect = surface.skidParticle.Get()) {
        if (effect != effectLooked_ || Engine::StructureEpoch() != effectEpoch_) {
            effectLooked_ = effect;
            effectEpoch_ = Engine::StructureEpoch();
            Transform* child = transform()->Find(effect->name + kCloneSuffix);
            effectFound_ = child ? child->gameObject()->GetComponent<ParticleSystem>() : nullptr;
        }
        particleToEmit = effectFound_;
    }

    Rigidbody* body = Body();
    if (surface.surfaceType == SurfaceType::OffRoad && skidSource && body &&
        Vec3::Magnitude(body->velocity()) > 5.0f) {
        shouldEmit = true;
        skidSource->SetVolume(0.5f);
    }
    useSkidmarks = surface.allowSkidmark;
    wheelOnPenaltySurface = surface.isPenaltySurface;
    surfaceDrag = surface.drag;
}

void Wheels::FixedUpdate() {
    if (!surfaceManager || surfaceDrag <= 0.0f) return;
    WheelCollider* wheel = wheelCollider.Get();
    Rigidbody* body = Body();
    // Checked again at the physics step, because `Update` keeps a drag value even while the wheel
    // is in the air.
    if (!wheel || !body || !wheel->isGrounded()) return;
    // Each wheel drags the share of the body it carries, so the whole vehicle on the surface
    // loses `surfaceDrag` of its speed per second.
    Vector3 v = body->velocity();
    // Drag acts only along the ground plane, so it does not slow a fall or a jump.
    v.y = 0.0f;
    // At 20 m/s with a drag of 0.4, two wheels carrying 115 kg each apply 920 N apiece; 1840 N on
    // 230 kg is 8 m/s², which is 0.4 of the speed per second.
    body->AddForce(-v * (surfaceDrag * wheel->sprungMass()));
}

void Wheels::Emit() {
    AudioSource* skidSource = skidAudioSource.Get();
    if (shouldEmit && grounded_) {
        if (ParticleSystem* ps = particleToEmit.Get()) ps->Emit(1);
        Rigidbody* body = Body();
        // One step ahead, so the mark lands under the wheel when the frame is drawn.
        Vector3 markPoint =
            wheelHit.point + (body ? body->velocity() : Vec3::zero) * Time::fixedDeltaTime;
        // Darker the harder the tyre slides, so a mark fades out as the tyre grips again.
        const float slide =
            std::max(std::fabs(wheelHit.forwardSlip), std::fabs(wheelHit.sidewaysSlip));
        // A slide of 0.4 gives 0.33; from a slide of 1 upwards the darkness stays at 0.6.
        const float darkness = Mathf::Clamp(0.15f + 0.45f * slide, 0.15f, 0.6f);
        // Ground that takes no marks resets the index to -1, so the strip ends there and a new one
        // starts on the next surface that allows them.
        if (Skidmark* marks = skidmarks.Get())
            lastSkid = useSkidmarks ? marks->AddSkidMark(markPoint, wheelHit.normal, darkness,
                                                         lastSkid, tyreWidth)
                                    : -1;
        if (skidSource)
            skidSource->SetVolume(std::fabs(wheelHit.sidewaysSlip) +
                                  std::fabs(wheelHit.forwardSlip) + 0.5f);
    } else {
        // Ends the strip, so the next slide is not joined to this one by a long quad across the
        // gap.
        lastSkid = -1;
        // Fades by 1 per second instead of cutting off: a volume of 0.8 takes 0.8 s to reach zero.
        if (skidSource) skidSource->SetVolume(skidSource->volume() - Time::deltaTime);
    }
}

}  // namespace vehicles
