#pragma once

#include "engine/core/math.h"

namespace control {

/// The arithmetic of the AI driver, kept free of scene objects so that every rule can be
/// checked on its own. `OpponentControl` calls these each physics step and each frame.
class AiDrivingRules {
  public:
    /// Share of caution 0..1: the larger of the approach angle (degrees between the racer's and
    /// the route target's forward) and the spin (rad/s × `cautionAmount`), over `cautionAngle`.
    static float CautionRequired(float approachAngle, float spinRate, float cautionAmount,
                                 float cautionAngle);
    /// The speed to aim for: `topSpeed` blended towards `topSpeed` × `cautionSpeed` by `caution`.
    static float RequiredSpeed(float topSpeed, float cautionSpeed, float caution);
    /// Throttle demand −1..1 (negative brakes): the speed shortfall times the acceleration or,
    /// when too fast, the brake sensitivity, clamped, then scaled by the wander term
    /// (1 − wander + noise × wander) with `noise` about 0..1.
    static float ThrottleDemand(float requiredSpeed, float currentSpeed,
                                float accelerationSensitivity, float brakeSensitivity,
                                float accelerationWander, float noise);
    /// Steer −1..1 towards a bearing in degrees, mirrored when the vehicle reports a negative
    /// speed (rolling backwards).
    static float SteerDemand(float targetAngle, float steerSensitivity, float currentSpeed);
    /// Sideways wander of the steer point in metres, from noise about 0..1.
    static float WanderOffset(float maxWanderDistance, float noise);

    /// What the input feed finally writes into a controller.
    struct FedInput {
        float throttle = 0.0f;  ///< 0..1
        float brake = 0.0f;     ///< 0..1
        float steer = 0.0f;     ///< may exceed ±1 by the avoidance term
    };
    /// Turns the demands into controller inputs: reversing gives brake 1 and a mirrored steer,
    /// otherwise a negative brake demand becomes braking; the avoidance steer is added twice.
    static FedInput ShapeInput(float motor, float brake, float steer, bool reversing,
                               float avoidanceSteer);

    /// One frame of an overtake. `counter` is the time spent overtaking so far and is reset when
    /// the overtake ends.
    struct OvertakeFrame {
        bool ended = false;
        /// Sideways offset of the steer point, metres (unchanged when the overtake timed out).
        float avoidOffset = 0.0f;
    };
    /// `targetLocal` is the overtaken racer in the racer's local axes; `targetAngle` its angle off
    /// the racer's forward (degrees 0..180) and `targetDistance` how far it is (metres).
    static OvertakeFrame OvertakeStep(float& counter, float deltaTime, float maxOvertakeTime,
                                      float overtakeStrength, float currentOffset,
                                      bool targetExists, const engine::Vector3& targetLocal,
                                      float targetAngle, float targetDistance);

    /// What the stuck check asks for this frame.
    struct StuckAction {
        bool startReverse = false;
        bool respawn = false;
    };
    /// Runs the stuck timer on the vehicle's forward speed in m/s, whatever unit its controller
    /// shows: at or below `kStuckSpeed` it grows (and as it passes 3 s with something in front,
    /// reversing starts, once per hold-up); riding forwards faster it resets at once. Backing up is
    /// part of being stuck, so while `reversing` the timer keeps running. After `respawnTime` a
    /// respawn is due.
    static StuckAction StuckStep(float& stuckTimer, float deltaTime, float forwardSpeed,
                                 bool reversing, bool somethingFront, float respawnTime);

    /// One frame of the reverse sequence; false once reversing is over (about 3 s).
    static bool ReverseStep(float& reverseTimer, float deltaTime);

    /// Slowest forward speed that still counts as moving on, m/s, and how long a racer may creep
    /// before it backs up, seconds.
    static constexpr float kStuckSpeed = 3.0f;
    static constexpr float kStuckReverseAfter = 3.0f;
    static constexpr float kReverseDuration = 3.0f;
};

}  // namespace control
