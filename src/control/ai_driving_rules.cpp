/*
 * Turns what an AI driver senses into pedal and steering values, using arithmetic on the arguments
 * alone. Caution from 0 to 1 sets a required speed, the gap to the current speed becomes a signed
 * throttle demand, and `ShapeInput` splits that into pedals and adds avoidance steering.
 * Overtaking, being stuck and reversing are step functions meant to run once per tick; their
 * timers belong to the caller and are changed through references.
 */
#include "control/ai_driving_rules.h"

#include <cmath>

namespace control {

using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;

float AiDrivingRules::CautionRequired(float approachAngle, float spinRate, float cautionAmount,
                                      float cautionAngle) {
    // Spin counts as an equivalent angle, and the larger of the two wins; they are not added. The
    // approach angle should be unsigned, since a negative one reads as no caution.
    const float spinningAngle = spinRate * cautionAmount;
    // A zero caution angle means "always cautious at any deviation".
    if (cautionAngle <= 0.0f) return std::max(spinningAngle, approachAngle) > 0.0f ? 1.0f : 0.0f;
    // For example, an approach of 20 and a spin angle of 25 against a caution angle of 50 give
    // 0.5.
    return Clamp01(std::max(spinningAngle, approachAngle) / cautionAngle);
}

float AiDrivingRules::RequiredSpeed(float topSpeed, float cautionSpeed, float caution) {
    // With a top speed of 200, a `cautionSpeed` of 0.4 and a caution of 0.5, the result is halfway
    // between 200 and 80, which is 140.
    return engine::Mathf::Lerp(topSpeed, topSpeed * cautionSpeed, caution);
}

float AiDrivingRules::ThrottleDemand(float requiredSpeed, float currentSpeed,
                                     float accelerationSensitivity, float brakeSensitivity,
                                     float accelerationWander, float noise) {
    const float sensitivity =
        requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    const float base = Clamp((requiredSpeed - currentSpeed) * sensitivity, -1.0f, 1.0f);
    // With noise from 0 to 1 the wander can only weaken the demand: a wander of 0.1 scales it by
    // 0.9 to 1, braking included.
    return base * (1.0f - accelerationWander + noise * accelerationWander);
}

float AiDrivingRules::SteerDemand(float targetAngle, float steerSensitivity, float currentSpeed) {
    // The sign of the speed flips the steering while rolling backwards, when the wheels swing the
    // nose the other way.
    return Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * engine::Mathf::Sign(currentSpeed);
}

float AiDrivingRules::WanderOffset(float maxWanderDistance, float noise) {
    // Maps noise of 0, 0.5 and 1 to full left, centre and full right.
    return maxWanderDistance * (noise * 2.0f - 1.0f);
}

AiDrivingRules::FedInput AiDrivingRules::ShapeInput(float motor, float brake, float steer,
                                                    bool reversing, float avoidanceSteer) {
    FedInput in;
    if (reversing) {
        in.throttle = 0.0f;
        // Backing out is asked for with full brake and no throttle, and the steering is mirrored
        // to suit the backward motion.
        in.brake = 1.0f;
        in.steer = -steer;
    } else {
        in.throttle = Clamp(motor, 0.0f, 1.0f);
        // Braking arrives as a negative demand: -0.4 gives a brake of 0.4, while a positive value
        // gives none.
        in.brake = Clamp(-brake, 0.0f, 1.0f);
        in.steer = steer;
    }
    // Added after the mirroring, so avoidance keeps its direction in reverse. It counts double:
    // 0.3 adds 0.6.
    in.steer += avoidanceSteer * 2.0f;
    return in;
}

AiDrivingRules::OvertakeFrame AiDrivingRules::OvertakeStep(
    float& counter, float deltaTime, float maxOvertakeTime, float overtakeStrength,
    float currentOffset, bool targetExists, const engine::Vector3& targetLocal, float targetAngle,
    float targetDistance) {
    OvertakeFrame frame;
    frame.avoidOffset = currentOffset;
    counter += deltaTime;
    if (counter > maxOvertakeTime) {
        counter = 0.0f;
        frame.ended = true;
        return frame;
    }
    // With the target gone the current offset is held, and the counter runs on until the time
    // limit ends the manoeuvre.
    if (!targetExists) return frame;
    // Pass on the side away from the racer ahead.
    const float bearing = std::atan2(targetLocal.x, targetLocal.z);
    // A positive bearing means the target is to the right, so the offset goes negative, to the
    // left.
    frame.avoidOffset = -overtakeStrength * engine::Mathf::Sign(bearing);
    // A target at 100 degrees ends the pass at 6 m but not at 4 m, which avoids cutting in too
    // early. Beyond 20 m it ends at any angle.
    const bool behindAndClear = targetAngle > 90.0f && targetDistance > 5.0f;
    if (behindAndClear || targetDistance > 20.0f) {
        counter = 0.0f;
        frame.ended = true;
    }
    return frame;
}

AiDrivingRules::StuckAction AiDrivingRules::StuckStep(float& stuckTimer, float deltaTime,
                                                      float forwardSpeed, bool reversing,
                                                      bool somethingFront, float respawnTime) {
    StuckAction action;
    // Time spent reversing counts as stuck too, so a failed attempt still leads to a respawn.
    if (reversing || forwardSpeed <= kStuckSpeed) {
        // One try at backing out per hold-up, when the timer passes the mark; a racer still
        // stuck after it is put back on the route.
        const float before = stuckTimer;
        stuckTimer += deltaTime;
        if (before < kStuckReverseAfter && stuckTimer >= kStuckReverseAfter && !reversing &&
            somethingFront)
            action.startReverse = true;
    } else {
        stuckTimer = 0.0f;
    }
    // The timer is not reset here, so the request repeats on later steps until the racer moves or
    // the caller clears the timer.
    if (stuckTimer >= respawnTime) action.respawn = true;
    return action;
}

bool AiDrivingRules::ReverseStep(float& reverseTimer, float deltaTime) {
    if (reverseTimer < kReverseDuration) {
        reverseTimer += deltaTime;
        return true;
    }
    // Cleared on the step that reports the end, so the next reverse starts with its full duration.
    reverseTimer = 0.0f;
    return false;
}

}  // namespace control
