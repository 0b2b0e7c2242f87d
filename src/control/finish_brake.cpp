/*
 * Stops a vehicle over several physics steps. Each step measures the forward speed, decides
 * whether that counts as standing, works out a steer towards the route target and writes the same
 * inputs to whichever controllers are attached. The first step that finds the vehicle standing
 * still writes its inputs, with the brake released, and later steps return at once.
 */
#include "control/finish_brake.h"

#include <cmath>

#include "control/ai_driving_rules.h"
#include "engine/physics/rigidbody.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace control {

using namespace engine;

void FinishBrake::FixedUpdate() {
    if (stopped) return;
    Transform* self = transform();
    const Rigidbody* body = GetComponent<Rigidbody>();
    // Only motion along the vehicle's own forward axis counts, so rolling backwards gives a
    // negative value and passes as standing, as does a missing rigidbody.
    const float forwardSpeed = body ? Vec3::Dot(body->velocity(), self->forward()) : 0.0f;
    stopped = forwardSpeed <= standingSpeed;

    float steer = 0.0f;
    const race::Statistics* stats = GetComponent<race::Statistics>();
    if (const Transform* target = stats ? stats->target.Get() : nullptr) {
        const Vector3 local = self->InverseTransformPoint(target->position());
        // A target 10 m ahead and 10 m to the right gives 45 degrees, which at 0.01 per degree
        // asks for a steer of 0.45.
        const float bearing = std::atan2(local.x, local.z) * Mathf::Rad2Deg;
        steer = AiDrivingRules::SteerDemand(bearing, steerSensitivity, forwardSpeed);
    }
    // Braking at a standstill would reverse; standing, the controller is switched off instead and
    // the last brake torque holds the wheels.
    const float brake = stopped ? 0.0f : 1.0f;
    if (auto* car = GetComponent<vehicles::Car_Controller>()) {
        car->motorInput = 0.0f;
        car->brakeInput = brake;
        car->handbrakeInput = 0.0f;
        car->steerInput = steer;
        car->usingNitro = false;
        if (stopped) car->controllable = false;
    }
    if (auto* bike = GetComponent<vehicles::Motorbike_Controller>()) {
        bike->motorInput = 0.0f;
        bike->brakeInput = brake;
        bike->steerInput = steer;
        bike->usingNitro = false;
        if (stopped) bike->controllable = false;
    }
    if (auto* car = GetComponent<vehicles::CarPhysicsController>()) {
        car->throttleInput = 0.0f;
        car->brakeInput = brake;
        car->handbrakeInput = 0.0f;
        car->steerInput = steer;
    }
}

}  // namespace control
