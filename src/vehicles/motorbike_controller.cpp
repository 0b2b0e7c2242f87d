#include "vehicles/motorbike_controller.h"

#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/wheel_collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "vehicles/crash_sound.h"
#include "vehicles/drift_flag.h"
#include "vehicles/racer_mark.h"
#include "vehicles/vehicle_hold.h"
#include "vehicles/wheels.h"

namespace vehicles {

using namespace engine;

namespace {

/// Reversing is capped at this speed, in the bike's unit.
constexpr float kReverseSpeedLimit = 10.0f;
/// Force that slows a coasting bike, N.
constexpr float kRollingResistance = 250.0f;
/// Below this speed (m/s) a coasting bike gets no rolling resistance, so it can come to rest.
constexpr float kRollingResistanceMinSpeed = 1.0f;

// A ground normal of zero length is taken as no contact.
bool HasGroundContact(const WheelCollider* wheel) {
    if (!wheel) return false;
    WheelHit hit;
    wheel->GetGroundHit(hit);
    return Vec3::SqrMagnitude(hit.normal) > 0.0f;
}

}  // namespace

// Multiplying by this turns m/s into the bike's unit. currentSpeed, topSpeed and speedLimit are in
// that unit, so they must be divided by it before they reach the rigidbody.
float Motorbike_Controller::UnitFactor() const {
    return _speedUnit == SpeedUnit::KPH ? kMetresPerSecondToKph : kMetresPerSecondToMph;
}

// Takes a speed in the bike's unit: 52.5 gives half volume.
float Motorbike_Controller::CrashVolume(float speed) {
    return Mathf::InverseLerp(5.0f, 100.0f, speed);
}

void Motorbike_Controller::Start() {
    // 1. Body: a bike never rolls; the chassis inside it leans instead.
    rigid = GetComponent<Rigidbody>();
    Rigidbody* body = rigid.Get();
    if (!body) {
        Log::Error("Motorbike_Controller on " + gameObject()->name +
                   " needs a Rigidbody on the same object!");
        SetEnabled(false);
        return;
    }
    body->SetCenterOfMass(centerOfMass);
    body->constraints.freezeRotationZ = true;
    body->drag = 0.01f;
    body->angularDrag = 0.0f;
    body->maxAngularVelocity = 2.0f;

    // 2. Wheels.
    wheeltransformList.clear();
    wheeltransformList.push_back(frontWheelTransform);
    wheeltransformList.push_back(rearWheelTransform);
    wheelcolliderList.clear();
    wheelcolliderList.push_back(frontWheelCollider);
    wheelcolliderList.push_back(rearWheelCollider);
    wheelsComponent.clear();
    for (const auto& colliderRef : wheelcolliderList) {
        WheelCollider* wheel = colliderRef.Get();
        Wheels* wheels = wheel ? wheel->gameObject()->GetComponent<Wheels>() : nullptr;
        wheelsComponent.push_back(wheels);
        if (wheels) wheels->SetupWheelCollider(150.0f, 60000.0f, 4500.0f);
    }
    if (!frontWheelCollider || !rearWheelCollider) {
        Log::Error("Motorbike_Controller on " + gameObject()->name +
                   " needs a front and a rear wheel collider!");
        SetEnabled(false);
        return;
    }

    // 3. Gears: even steps up to the top speed, and a last gear that is never left.
    if (numberOfGears < 2) numberOfGears = 2;
    gearSpeeds.assign(numberOfGears, 0.0f);
    for (int i = 0; i < numberOfGears; ++i)
        gearSpeeds[i] = topSpeed * static_cast<float>(i) / static_cast<float>(numberOfGears);
    gearSpeeds[numberOfGears - 1] = topSpeed + 60.0f;
    currentGear = 1;

    // 4. Sounds.
    if (AudioSource* engineSource = engineAudioSource.Get()) {
        engineSource->SetClip(engineSound);
        engineSource->loop = true;
        engineSource->spatialBlend = 1.0f;
        engineSource->minDistance = 3.0f;
        engineSource->Play();
    }
    if (AudioSource* nitroSource = nitroAudioSource.Get()) {
        nitroSource->SetClip(nitroSound);
        nitroSource->loop = true;
        nitroSource->spatialBlend = 1.0f;
        nitroSource->minDistance = 3.0f;
        nitroSource->Stop();
    }

    // 5. The rest.
    topspeedCache = speedLimit = topSpeed;
    nitroTopSpeed = topSpeed + nitroAddedSpeed;
    if (GameObject* lights = brakelightGroup.Get()) lights->SetActive(false);
    if (GameObject* flames = nitroGroup.Get()) {
        flames->SetActive(true);
        // The flames burn only while nitro does (see Nitro).
        for (Transform* child : flames->transform()->children())
            if (auto* ps = child->gameObject()->GetComponent<ParticleSystem>())
                ps->emission.enabled = false;
    }
    if (controllable && FindObjectOfType<VehicleHold>()) controllable = false;
    currentRotation = Quat::EulerY(body->rotation());
}

void Motorbike_Controller::Update() {
    if (!rigid) return;
    const int gearBefore = currentGear;
    // Works with the currentSpeed of the previous frame, as that is refreshed further down.
    GearChange();
    if (currentGear != gearBefore && gearShiftSound)
        if (AudioSource* source = engineAudioSource.Get())
            source->PlayOneShot(gearShiftSound, 0.8f);
    EngineSound();
    SlipDetection();
    WheelVisuals(Time::deltaTime);
    // Rounded to whole units and without a sign, so reversing counts as positive speed. Code that
    // needs the direction uses velocityDir or the wheel's rpm.
    currentSpeed = Mathf::Round(Vec3::Magnitude(rigid->velocity()) * UnitFactor());

    // Brake lights show while the brake slows the bike (not while it reverses on the brake).
    if (GameObject* lights = brakelightGroup.Get()) {
        bool braking = controllable && brakeInput > 0.0f && !reversing;
        if (lights->activeSelf() != braking) lights->SetActive(braking);
    }
}

void Motorbike_Controller::FixedUpdate() {
    Rigidbody* body = rigid.Get();
    if (!body) return;
    Drive();
    SpeedLimiter();
    WheelVisuals(Time::deltaTime);
    Downforce();
    ChassisLean();
    // Velocity in the bike's own frame, z forward. Drive reads it in the next step to tell rolling
    // forward from rolling back.
    velocityDir = Quat::Inverse(body->rotation()) * body->velocity();
}

void Motorbike_Controller::GearChange() {
    const int last = static_cast<int>(gearSpeeds.size()) - 1;
    // A table of fewer than two entries, as before Start has filled it, leaves the gear alone.
    if (last < 1) return;
    WheelCollider* rear = rearWheelCollider.Get();
    // The rpm test keeps the bike from shifting up while it rolls backwards, since currentSpeed
    // has no sign.
    if (currentGear < last && currentSpeed >= gearSpeeds[currentGear] && rear && rear->rpm() > 0.0f)
        ++currentGear;
    // Shares its threshold with the shift up, but with a strict comparison: at exactly 80 in the
    // example table gear 2 goes to 3 and stays there.
    if (currentGear > 1 && currentSpeed < gearSpeeds[currentGear - 1]) --currentGear;
    currentGear = Mathf::Clamp(currentGear, 1, last);
}

void Motorbike_Controller::EngineSound() {
    AudioSource* source = engineAudioSource.Get();
    if (!source || gearSpeeds.empty()) return;
    float gearTop =
        gearSpeeds[Mathf::Clamp(currentGear, 0, static_cast<int>(gearSpeeds.size()) - 1)];
    // Pitch climbs towards 2 at the top of a gear and falls after the shift: at 80, gear 2 gives
    // 80 / 80 + 1 = 2 and gear 3 gives 80 / 120 + 1 = 1.67. At 0.05 a call that drop takes 7
    // calls.
    float pitch = gearTop > 0.0f ? currentSpeed / gearTop + 1.0f : 1.0f;
    source->SetPitch(Mathf::MoveTowards(source->pitch(), pitch, 0.05f));
    source->SetVolume(Mathf::MoveTowards(source->volume(), std::fabs(motorInput) + 0.75f, 0.05f));
}

void Motorbike_Controller::SlipDetection() {
    DriftFlag* drift = driftFlag_.Of(gameObject());
    for (size_t i = 0; i < wheelcolliderList.size() && i < wheelsComponent.size(); ++i) {
        WheelCollider* wheel = wheelcolliderList[i].Get();
        if (!wheel) continue;
        WheelHit hit;
        wheel->GetGroundHit(hit);
        if (Wheels* wheels = wheelsComponent[i].Get())
            wheels->shouldEmit = std::fabs(hit.forwardSlip) >= forwardSlipLimit ||
                                 std::fabs(hit.sidewaysSlip) >= sidewaySlipLimit;
        // Front first, rear last: the rear wheel decides.
        if (drift) drift->drifting = std::fabs(hit.sidewaysSlip) >= 0.2f;
    }
}

void Motorbike_Controller::WheelVisuals(float dt) {
    // The wheels' spin and steer are only ever seen.
    if (!RenderSystem::FramesSeen()) return;
    for (size_t i = 0; i < wheeltransformList.size() && i < wheelcolliderList.size(); ++i) {
        Transform* visual = wheeltransformList[i].Get();
        WheelCollider* wheel = wheelcolliderList[i].Get();
        if (!visual || !wheel) continue;
        // Turns per minute become degrees for this step: 100 rpm over 0.02 s is 12 degrees.
        visual->Rotate(Vector3(wheel->rpm() / 60.0f * 360.0f * dt, 0.0f, 0.0f), Space::Self);
    }
    WheelCollider* front = frontWheelCollider.Get();
    if (!front) return;
    if (Transform* visual = frontWheelTransform.Get()) {
        // Subtracting z undoes the flip of the Euler read-back once the spin passes 90°.
        Vector3 e = visual->localEulerAngles();
        visual->SetLocalEulerAngles(Vector3(e.x, front->steerAngle - e.z, e.z));
    }
    // Built from the collider's rotation and not the visual wheel's, which also carries the
    // rolling spin.
    if (GameObject* bars = handlebars.Get())
        bars->transform()->SetRotation(front->transform()->rotation() *
                                       Quat::AngleAxis(front->steerAngle, Vec3::up));
}

void Motorbike_Controller::Drive() {
    if (!controllable) return;
    Rigidbody* body = rigid.Get();
    WheelCollider* front = frontWheelCollider.Get();
    WheelCollider* rear = rearWheelCollider.Get();
    if (!body || !front || !rear) return;
    const Vector3 forward = body->rotation() * Vec3::forward;

    // 1. Torque (above the limit the limiter clears it).
    if (currentSpeed <= speedLimit)
        rear->motorTorque = reversing ? -engineTorque * brakeInput : engineTorque * motorInput;

    // 2. Steering narrows with speed, to half the lock at three times the top speed.
    float blend = topSpeed > 0.0f ? Mathf::Clamp01(currentSpeed / (3.0f * topSpeed)) : 0.0f;
    // With a lock of 40 degrees and a top speed of 200, the blend at 200 is 1/3 and the lock 33.3
    // degrees; it reaches 20 at 600.
    currentSteerAngle = Mathf::Lerp(maxSteerAngle, maxSteerAngle / 2.0f, blend);
    front->steerAngle = Mathf::Clamp(currentSteerAngle * steerInput, -maxSteerAngle, maxSteerAngle);

    // 3. Brakes and rolling resistance.
    if (!reversing && brakeInput > 0.0f) {
        // The body force is the same for a light or a hard brake; the wheel torque on the next
        // line scales with the input.
        body->AddForce(-forward * brakeForce);
        rear->brakeTorque = brakeInput * brakeTorque;
        // Cancels the torque set in step 1, so throttle and brake held together do not work
        // against each other.
        rear->motorTorque = 0.0f;
    } else {
        // Also reached while reversing, when the brake input acts as the reverse throttle and the
        // wheels must be free to turn.
        front->brakeTorque = 0.0f;
        rear->brakeTorque = 0.0f;
    }
    // Needs both inputs at exactly zero. The force opposes the motion, so a bike rolling backwards
    // is pushed forward.
    if (motorInput == 0.0f && brakeInput == 0.0f &&
        Vec3::Magnitude(body->velocity()) > kRollingResistanceMinSpeed)
        body->AddForce((velocityDir.z >= 0.01f ? -forward : forward) * kRollingResistance);

    // 4. Steering help.
    SteerHelper();

    // 5. Traction.
    rear->sidewaysFriction.stiffness = traction + 1.0f;

    // 6. Reverse state.
    if (brakeInput > 0.0f && velocityDir.z <= 0.01f) {
        // Holding the brake first stops the bike and then, once forward speed is down to 0.01 m/s,
        // reverses it. Step 1 has already run, so the backward torque follows in the next step.
        // Letting go of the brake ends the state.
        reversing = true;
        speedLimit = kReverseSpeedLimit;
    } else {
        reversing = false;
        // Nitro runs after this line, so a topSpeed it changes reaches the limiter one step later.
        speedLimit = topSpeed;
    }

    // 7. Boost.
    if (currentSpeed < speedLimit && motorInput > 0.0f) body->AddForce(forward * boost);

    // 8, 9.
    if (enableSlipstream) Slipstream();
    if (enableNitro) Nitro();
}

void Motorbike_Controller::SteerHelper() {
    Rigidbody* body = rigid.Get();
    if (!HasGroundContact(frontWheelCollider.Get()) || !HasGroundContact(rearWheelCollider.Get()))
        return;
    float yaw = Quat::EulerY(body->rotation());
    // Measured the short way round, so crossing north does not skip a step.
    float turned = Mathf::DeltaAngle(currentRotation, yaw);
    if (std::fabs(turned) < 10.0f) {
        Quaternion turn = Quat::AngleAxis(turned * steerHelper, Vec3::up);
        body->SetVelocity(turn * body->velocity());
    }
    currentRotation = yaw;
}

void Motorbike_Controller::Slipstream() {
    Rigidbody* body = rigid.Get();
    if (currentSpeed <= 40.0f || motorInput <= 0.0f) return;
    const Vector3 forward = body->rotation() * Vec3::forward;
    const Vector3 origin = body->position() + Vec3::up * slipstreamRayHeight;
    const Transform* ownRoot = transform()->root();
    const int ignoreLayer = Layers::NameToLayer("IgnoreCollision");
    // The ray starts inside our own shape; only the first thing ahead of us counts, and only when
    // it is a racer, which is a rigid body: with none along the ray there is nothing to cast.
    if (!Physics::BodyMayLieAlong(ownRoot, origin, forward, slipstreamRayLength)) return;
    RaycastHit hit;
    if (!Physics::RaycastOutside(ownRoot, origin, forward, hit, slipstreamRayLength) ||
        !hit.collider)
        return;
    GameObject* other = hit.collider->gameObject();
    Transform* otherRoot = other->transform()->root();
    if (other->layer != ignoreLayer && otherRoot->gameObject()->GetComponent<RacerMark>())
        body->AddForce(forward * slipstreamStrength, ForceMode::Acceleration);
}

void Motorbike_Controller::Nitro() {
    Rigidbody* body = rigid.Get();
    AudioSource* source = nitroAudioSource.Get();
    const float dt = Time::deltaTime;
    const float ease = Mathf::Clamp01(2.0f * dt);
    if (usingNitro && nitroCapacity > 0.0f && motorInput > 0.0f) {
        topSpeed = nitroTopSpeed;
        // The tank runs from 1 to 0, so a depletion rate of 0.25 empties a full one in four
        // seconds.
        nitroCapacity = Mathf::MoveTowards(nitroCapacity, 0.0f, nitroDepletionRate * dt);
        body->AddForce(body->rotation() * Vec3::forward * nitroStrength, ForceMode::Acceleration);
        if (source) {
            if (!source->isPlaying()) source->Play();
            source->SetVolume(Mathf::Lerp(source->volume(), 1.0f, ease));
            source->SetPitch(Mathf::Lerp(source->pitch(), 1.5f, ease));
        }
        if (GameObject* flames = nitroGroup.Get())
            for (Transform* child : flames->transform()->children())
                if (auto* ps = child->gameObject()->GetComponent<ParticleSystem>()) ps->Emit(1);
        // The tank ran dry in this step: the extra top speed goes with it.
        if (nitroCapacity <= 0.0f) topSpeed = topspeedCache;
    } else {
        if (source) {
            // The source is faded but not stopped, so nitro used again soon swells from the
            // current volume.
            source->SetVolume(Mathf::Lerp(source->volume(), 0.0f, ease));
            source->SetPitch(Mathf::Lerp(source->pitch(), 1.0f, ease));
        }
        topSpeed = topspeedCache;
        // Refills only with the nitro input released: holding it on an empty tank brings nothing
        // back.
        if (!usingNitro && nitroRegenerationRate > 0.0f)
            nitroCapacity = Mathf::MoveTowards(nitroCapacity, 1.0f, nitroRegenerationRate * dt);
    }
}

void Motorbike_Controller::SpeedLimiter() {
    if (currentSpeed <= speedLimit) return;
    Rigidbody* body = rigid.Get();
    // Keeps the direction and cuts the length: a limit of 200 KPH becomes 55.6 m/s. Vertical speed
    // is scaled along with the rest.
    body->SetVelocity(Vec3::Normalize(body->velocity()) * (speedLimit / UnitFactor()));
    if (WheelCollider* rear = rearWheelCollider.Get()) rear->motorTorque = 0.0f;
}

void Motorbike_Controller::Downforce() {
    Rigidbody* body = rigid.Get();
    const Vector3 up = body->rotation() * Vec3::up;
    // Presses along the bike's own down axis, in proportion to speed: a factor of 5 at 40 m/s
    // gives 200 N.
    body->AddForce(-up * downforce * Vec3::Magnitude(body->velocity()));
}

void Motorbike_Controller::ChassisLean() {
    GameObject* leaning = chassis.Get();
    if (!leaning || replayPlaying || ghostPlaying) return;
    Rigidbody* body = rigid.Get();
    const Quaternion toLocal = Quat::Inverse(body->rotation());
    const Vector3 v = toLocal * body->velocity();
    const Vector3 w = toLocal * body->angularVelocity();

    const float target = leanAmount * w.y * (v.z > 0.0f ? -1.0f : 1.0f);
    lean = Mathf::Lerp(lean, target, Time::deltaTime * leanDamping);
    lean = Mathf::Clamp(lean, -maxLeanAngle, maxLeanAngle);

    Transform* chassisTransform = leaning->transform();
    chassisTransform->SetLocalEulerAngles(
        Vector3(0.0f, Quat::EulerY(chassisTransform->localRotation()), lean));

    const Quaternion rotation = body->rotation();
    if (std::fabs(Mathf::DeltaAngle(0.0f, Quat::EulerZ(rotation))) > 1e-3f) {
        const Vector3 e = Quat::EulerAngles(rotation);
        body->SetRotation(Quat::Euler(e.x, e.y, 0.0f));
    }

    const Vector3 scaled = Vec3::Scale(centerOfMass, transform()->localScale());
    if (scaled != body->centerOfMass()) body->SetCenterOfMass(scaled);
}

void Motorbike_Controller::OnCollisionEnter(const Collision& collision) {
    // The gate is the closing speed in m/s, whereas the loudness follows the bike's own rounded
    // speed in its unit. A sound is requested for each contact point.
    if (Vec3::Magnitude(collision.relativeVelocity) < 5.0f) return;
    const float volume = CrashVolume(currentSpeed);
    for (const ContactPoint& contact : collision.contacts)
        PlayCrashSound(crashSounds, contact.point, volume);
}

}  // namespace vehicles
