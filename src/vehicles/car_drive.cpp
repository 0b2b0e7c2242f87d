/*
 * Runs a car on four wheel colliders and builds such a car from its settings. In a physics step,
 * FixedUpdate takes the cleaned controller inputs, settles reverse, steering, nitro and gear, and
 * then sets motor and brake torques. Update passes results on: slip to the Wheels, figures to the
 * controller, and sliding to the drift flag. Start has to succeed first, since it finds the body
 * and fills the wheel list. Controllers are looked up at each use, so BuildCar can add one after
 * the drive.
 */
#include "vehicles/car_drive.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/drift_flag.h"
#include "vehicles/speed_unit.h"
#include "vehicles/wheels.h"
#include "vehicles/vehicle_body.h"

namespace vehicles {

using namespace engine;

namespace {

constexpr float kMsToKph = 3.6f;
/// At or below this forward speed (m/s) the brake pedal turns into reverse.
constexpr float kReverseEngageSpeed = 0.5f;
/// Rear sideways slip (radians) from which the car counts as drifting.
constexpr float kDriftSlip = 0.2f;

float SharedUnitFactor() {
    return CarPhysicsSettings::Instance().speedUnit == CarSpeedUnit::MPH ? kMetresPerSecondToMph
                                                                         : kMetresPerSecondToKph;
}

}  // namespace

void CarDrive::Start() {
    body_ = GetComponent<Rigidbody>();
    if (!body_) {
        Log::Error("CarDrive on " + gameObject()->name + " needs a Rigidbody on the same object!");
        SetEnabled(false);
        return;
    }
    // FixedUpdate indexes entries 0 to 3 without a size check and takes the first two as the front
    // axle, so any other count disables the component.
    if (wheelColliders.size() != 4) {
        Log::Error("CarDrive on " + gameObject()->name +
                   " needs four wheel colliders (front left, front right, rear left, rear "
                   "right)!");
        SetEnabled(false);
        return;
    }
    body_->SetCenterOfMass(settings.centerOfMass);
    wheels.clear();
    for (const auto& ref : wheelColliders) {
        WheelCollider* wheel = ref.Get();
        Wheels* w = wheel ? wheel->gameObject()->GetComponent<Wheels>() : nullptr;
        // A missing wheel still adds a null entry, which keeps wheels[i] paired with
        // wheelColliders[i] for Update.
        wheels.push_back(w);
        if (w) w->SetupWheelCollider(settings.wheelMass, settings.spring, settings.damper);
    }
    // FixedUpdate divides by the gear count and reads the first ratio, so an empty list gets one
    // neutral gear.
    if (settings.gearRatios.empty()) settings.gearRatios.push_back(1.0f);
    speedLimitKph = settings.topSpeedKph;
    gear = 1;
    if (auto* car = GetComponent<Car_Controller>()) {
        if (GameObject* lights = car->brakelightGroup.Get()) lights->SetActive(false);
    }
}

CarDrive::Inputs CarDrive::ReadInputs() const {
    Inputs in;
    if (auto* car = GetComponent<Car_Controller>()) {
        in.enabled = car->controllable;
        in.throttle = car->motorInput;
        in.brake = car->brakeInput;
        in.steer = car->steerInput;
        in.handbrake = car->handbrakeInput;
        in.nitro = car->usingNitro;
    }
    // If both controllers are present, this one overwrites everything but nitro, which it has no
    // field for. On its own it leaves nitro false.
    if (auto* car = GetComponent<CarPhysicsController>()) {
        in.enabled = car->canControl;
        in.throttle = car->throttleInput;
        in.brake = car->brakeInput;
        in.steer = car->steerInput;
        in.handbrake = car->handbrakeInput;
    }
    // Whatever a disabled controller still holds is dropped here. The returned defaults also have
    // enabled false, which makes FixedUpdate apply the brakes.
    if (!in.enabled) return Inputs{};
    // Recorded or AI inputs may stray; NaN would poison the wheels, so it counts as released.
    auto unit = [](float v) { return std::isfinite(v) ? Mathf::Clamp01(v) : 0.0f; };
    in.throttle = unit(in.throttle);
    in.brake = unit(in.brake);
    in.handbrake = unit(in.handbrake);
    // Steering beyond the range is cut to full lock, so 1.4 becomes 1.
    in.steer = std::isfinite(in.steer) ? Mathf::Clamp(in.steer, -1.0f, 1.0f) : 0.0f;
    return in;
}

void CarDrive::FixedUpdate() {
    Rigidbody* body = body_.Get();
    if (!body) return;
    WheelCollider* w[4];
    for (int i = 0; i < 4; ++i) {
        w[i] = wheelColliders[i].Get();
        if (!w[i]) return;
    }
    const float dt = Time::deltaTime;
    const Quaternion rot = body->rotation();
    const Vector3 forward = rot * Vec3::forward;
    const Vector3 velocity = body->velocity();
    // In the body's axes z is the signed forward speed, which the plain magnitude below can't
    // give; the reverse test depends on that sign.
    localVelocity = Quat::Inverse(rot) * velocity;
    const float speedKph = Vec3::Magnitude(velocity) * kMsToKph;
    const Inputs in = ReadInputs();

    // Rolling backwards also satisfies this, so a held pedal keeps driving in reverse. Above 0.5
    // m/s forward the same pedal brakes.
    reversing = in.brake > 0.0f && localVelocity.z <= kReverseEngageSpeed;

    // Steering narrows with speed so the car stays drivable flat out.
    const float lock = Mathf::Lerp(settings.maxSteerAngle, settings.minSteerAngle,
                                   speedKph / std::max(settings.topSpeedKph, 1.0f));
    // With the default settings the lock is 35 degrees at rest, 22.5 at 100 km/h and 10 at 200
    // km/h.
    w[0]->steerAngle = w[1]->steerAngle = lock * in.steer;

    // Nitro.
    bool burning = in.nitro && nitroCapacity > 0.0f && in.throttle > 0.0f && !reversing;
    if (burning) {
        speedLimitKph = settings.topSpeedKph + settings.nitroAddedSpeedKph;
        // At the default rates a full tank burns for 1 / 0.25 = 4 s and refills from empty in 1 /
        // 0.1 = 10 s.
        nitroCapacity = Mathf::MoveTowards(nitroCapacity, 0.0f, settings.nitroDepletionRate * dt);
        body->AddForce(forward * settings.nitroAcceleration, ForceMode::Acceleration);
    } else {
        speedLimitKph = settings.topSpeedKph;
        // The tank refills only once nitro is released. Holding it with an empty tank or no
        // throttle neither burns nor refills, so boost can't flicker on and off at empty.
        if (!in.nitro)
            nitroCapacity =
                Mathf::MoveTowards(nitroCapacity, 1.0f, settings.nitroRegenerationRate * dt);
    }

    // Gear from speed: even bands up to the limit.
    const int gears = static_cast<int>(settings.gearRatios.size());
    // By default a band is 200 / 5 = 40 km/h, so 90 km/h gives 1 + 2 = gear 3. Nitro doesn't widen
    // the bands: 230 km/h would give 6 and is clamped to 5.
    const float band = std::max(settings.topSpeedKph, 1.0f) / static_cast<float>(gears);
    gear = Mathf::Clamp(1 + static_cast<int>(speedKph / band), 1, gears);

    const float limit = reversing ? settings.reverseSpeedKph : speedLimitKph;
    // In reverse the brake pedal acts as the throttle, through the first ratio and with negative
    // torque; the throttle itself is ignored.
    float torque = reversing ? -settings.motorTorque * settings.gearRatios[0] * in.brake
                             : settings.motorTorque * settings.gearRatios[gear - 1] * in.throttle;
    // Torque stops at the limit, but nitro thrust or a slope can still push the car past it.
    // Beyond 1 km/h over, the velocity is shortened with its direction kept. When nitro ends at
    // 230 km/h and the limit falls back to 200, that same step sets the speed to 201.
    if (speedKph >= limit) torque = 0.0f;
    if (speedKph > limit + 1.0f)
        body->SetVelocity(Vec3::Normalize(velocity) * ((limit + 1.0f) / kMsToKph));
    w[2]->motorTorque = w[3]->motorTorque = torque;
    w[0]->motorTorque = w[1]->motorTorque = 0.0f;

    // WriteOutputs drives the brake lights from this, so reversing, the handbrake and the hold on
    // a disabled car don't light them.
    braking_ = !reversing && in.brake > 0.0f;
    // A car nobody may drive (before the start, after its race) stands on its brakes instead of
    // rolling on.
    const float footBrake =
        !in.enabled ? settings.brakeTorque : (braking_ ? in.brake * settings.brakeTorque : 0.0f);
    // Every wheel's brake torque is rewritten here before the handbrake raises the rear pair, so
    // no value lingers from the previous step.
    for (int i = 0; i < 4; ++i)
        w[i]->brakeTorque = i < 2 ? footBrake : footBrake * settings.rearBrakeShare;
    const float handbrake = in.handbrake * settings.handbrakeTorque;
    const float rearGrip = Mathf::Lerp(1.0f, settings.handbrakeRearGrip, in.handbrake);
    for (int i = 2; i < 4; ++i) {
        // The stronger brake wins instead of the two adding up: with default settings, full pedal
        // and full handbrake give max(1250, 5000) = 5000 on a rear wheel.
        w[i]->brakeTorque = std::max(w[i]->brakeTorque, handbrake);
        // Starting from the settings and not from the wheel's current stiffness restores full grip
        // on release and keeps reductions from piling up step after step.
        w[i]->sidewaysFriction.stiffness = settings.sidewaysFriction.stiffness * rearGrip;
        if (in.handbrake > 0.0f) w[i]->motorTorque = 0.0f;
    }

    const Vector3 up = rot * Vec3::up;
    // The push follows the car's own down axis and grows linearly with speed: 50 m/s at the
    // default 40 gives 2000 N.
    body->AddForce(-up * settings.downforce * Vec3::Magnitude(velocity));
}

// One rear wheel is enough, sliding to either side, but it has to touch the ground, so a car in
// the air doesn't count as drifting.
bool CarDrive::RearSliding() const {
    for (int i = 2; i < 4 && i < static_cast<int>(wheelColliders.size()); ++i) {
        WheelCollider* wheel = wheelColliders[i].Get();
        WheelHit hit;
        if (wheel && wheel->GetGroundHit(hit) && std::fabs(hit.sidewaysSlip) >= kDriftSlip)
            return true;
    }
    return false;
}

void CarDrive::Update() {
    Rigidbody* body = body_.Get();
    if (!body) return;
    // Wheels smoke and mark while they slip.
    for (size_t i = 0; i < wheelColliders.size() && i < wheels.size(); ++i) {
        WheelCollider* wheel = wheelColliders[i].Get();
        Wheels* w = wheels[i].Get();
        if (!wheel || !w) continue;
        WheelHit hit;
        wheel->GetGroundHit(hit);
        w->shouldEmit = std::fabs(hit.forwardSlip) >= settings.forwardSlipLimit ||
                        std::fabs(hit.sidewaysSlip) >= settings.sidewaySlipLimit;
    }
    WriteOutputs(Vec3::Magnitude(body->velocity()));
}

void CarDrive::WriteOutputs(float speedMs) {
    bool penalty = false;
    // A single wheel on a penalty surface marks the whole car.
    for (const auto& ref : wheels)
        if (Wheels* w = ref.Get(); w && w->wheelOnPenaltySurface) penalty = true;

    if (auto* car = GetComponent<Car_Controller>()) {
        const float factor =
            car->_speedUnit == SpeedUnit::KPH ? kMetresPerSecondToKph : kMetresPerSecondToMph;
        car->currentSpeed = Mathf::Round(speedMs * factor);
        // This is the plain top speed without the nitro gain, taken from km/h through m/s into the
        // controller's own unit.
        car->topSpeed = settings.topSpeedKph / kMsToKph * factor;
        car->currentGear = gear;
        car->nitroCapacity = nitroCapacity;
        car->onPenaltySurface = penalty;
        if (GameObject* lights = car->brakelightGroup.Get())
            if (lights->activeSelf() != braking_) lights->SetActive(braking_);
    }
    if (auto* car = GetComponent<CarPhysicsController>()) {
        const float factor = SharedUnitFactor();
        car->speed = speedMs * factor;
        car->maxSpeed = settings.topSpeedKph / kMsToKph * factor;
        car->currentGear = gear;
    }
    if (auto* drift = GetComponent<DriftFlag>()) drift->drifting = RearSliding();
}

GameObject* BuildCar(const CarSettings& s, bool physicsKind, const Vector3& position,
                     const Quaternion& rotation) {
    GameObject* root =
        CreateVehicleRoot(s.name, s.mass, s.bodySize, s.bodyCenter, position, rotation);

    auto* drive = root->AddComponent<CarDrive>();
    drive->settings = s;
    const float x = s.trackWidth * 0.5f, z = s.wheelBase * 0.5f;
    // The order is a contract with FixedUpdate, which steers entries 0 and 1 and drives 2 and 3.
    // With the default sizes the front left mount is at x = -0.75, z = 1.3.
    const Vector3 mounts[4] = {{-x, s.wheelMountHeight, z},
                               {x, s.wheelMountHeight, z},
                               {-x, s.wheelMountHeight, -z},
                               {x, s.wheelMountHeight, -z}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
        GameObject* go = GameObject::Create(names[i], root->transform());
        go->transform()->SetLocalPosition(mounts[i]);
        auto* wheel = go->AddComponent<WheelCollider>();
        wheel->radius = s.wheelRadius;
        wheel->suspensionDistance = s.suspensionDistance;
        wheel->forwardFriction = s.forwardFriction;
        wheel->sidewaysFriction = s.sidewaysFriction;
        auto* skid = go->AddComponent<AudioSource>();
        skid->playOnAwake = false;
        // The skid source starts silent and doesn't play on its own, so a new car makes no tyre
        // noise from it.
        skid->SetVolume(0.0f);
        go->AddComponent<Wheels>();
        drive->wheelColliders.push_back(wheel);
    }
    if (physicsKind) {
        root->AddComponent<CarPhysicsController>();
    } else {
        auto* car = root->AddComponent<Car_Controller>();
        GameObject* lights = GameObject::Create("BrakeLights", root->transform());
        car->brakelightGroup = lights;
    }
    // Set last, so that the wheels and brake light object created above take the layer too.
    root->SetLayerRecursively(s.layer);
    return root;
}

}  // namespace vehicles
