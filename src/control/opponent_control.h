#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/core.h"
#include "engine/physics/physics.h"
#include "race/ai_difficulty.h"

namespace engine {
class Rigidbody;
}
namespace race {
class Statistics;
}
namespace vehicles {
class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;
}  // namespace vehicles

namespace control {

/// What the AI driver is doing with its steer point.
enum class AiState { FollowingPath = 0, Overtaking = 1 };

/// Drives a computer racer (and the player's vehicle whenever the race hands it to the AI).
/// Each physics step it steers at a point beside the route target, aims for a speed from its top
/// speed, brake zones and caution in sharp turns, and feeds throttle, brake and steer into every
/// vehicle controller the racer carries. Each frame it scans ahead and to the sides with seven
/// rays, which give an avoidance steer, start overtakes, and with the stuck timer make it back
/// up or ask for a respawn. Nitro triggers on the track fire its nitro by chance.
class OpponentControl : public engine::Component {
    ENGINE_COMPONENT(OpponentControl)
  public:
    race::AiDifficulty difficulty = race::AiDifficulty::Meduim;
    AiState aiState = AiState::FollowingPath;
    engine::Ref<race::Statistics> stats;
    engine::Ref<vehicles::Car_Controller> car_controller;
    engine::Ref<vehicles::Motorbike_Controller> bike_controller;
    engine::Ref<vehicles::CarPhysicsController> carPhysicsController;

    /// Throttle per unit of speed shortfall.
    float accelerationSensitivity = 1.0f;
    /// Depth of the throttle fluctuation, 0..1.
    float accelerationWander = 0.1f;
    /// How fast the throttle fluctuates (noise units per second).
    float accelerationFluctationRate = 0.5f;
    /// Brake per unit of speed excess.
    float brakeSensitivity = 1.0f;
    /// Steer per degree of bearing to the steer point.
    float steerSensitivity = 0.01f;
    /// Largest sideways wander of the steer point, metres.
    float maxWanderDistance = 3.0f;
    /// How fast the steer point wanders (noise units per second).
    float wanderRate = 0.1f;
    /// Share of top speed aimed for at full caution, 0..1.
    float cautionSpeed = 0.3f;
    /// Degrees off the route at which caution is full.
    float cautionAngle = 45.0f;
    /// Degrees of caution per rad/s of spin.
    float cautionAmount = 30.0f;
    /// Draw the wander and fluctuation rates at random when starting.
    bool randomBehaviour = true;
    /// The route target being followed.
    engine::Ref<engine::Transform> target;
    /// World point steered at this step.
    engine::Vector3 offsetTargetPos{0.0f};
    /// That point in the racer's local axes.
    engine::Vector3 steerVector{0.0f};
    /// Last steer demand, before avoidance.
    float newSteer = 0.0f;
    /// Per-racer noise seed, 0..100.
    float randomValue = 0.0f;
    /// Speed aimed for this step, in the controller's unit.
    float requiredSpeed = 0.0f;
    /// Degrees between the racer's and the target's forward.
    float aproachingAngle = 0.0f;
    /// Spin rate × `cautionAmount`.
    float spinningAngle = 0.0f;
    /// Caution share 0..1.
    float cautionRequired = 0.0f;
    float throttleSensitvity = 0.0f;
    /// Throttle demand −1..1; negative brakes.
    float throttle = 0.0f;
    /// Bearing of the steer point, degrees.
    float targetAngle = 0.0f;
    /// Speed limit aimed for this step.
    float topSpeed = 0.0f;
    /// The controller's current speed.
    float currentSpeed = 0.0f;
    /// Speed limit inside a brake zone and after a knockout.
    float brakeSpeed = 50.0f;
    /// Inside a brake zone.
    bool brakezone = false;

    /// Scale of the avoidance steer.
    float avoidanceSensitivity = 0.1f;
    /// Sideways offset of the steer point while overtaking, metres.
    float overtakeStrength = 1.5f;
    /// Chance 0..1 to fire nitro at a nitro trigger.
    float nitroProbability = 0.5f;
    /// Longest overtake, seconds.
    float maxOvertakeTime = 5.0f;
    /// Length of the three forward rays, metres.
    float forwardDistance = 18.0f;
    /// Sideways spacing of the outer forward rays, metres.
    float forwardLateralDistance = 1.5f;
    /// Length of the two side rays, metres.
    float sidewayDistance = 2.5f;
    /// Length of the two angled rays, metres.
    float angleDistance = 8.0f;
    /// Height of the ray origins above the racer's origin, metres.
    float sensorHeight = 0.5f;
    /// Seconds of being stuck after which a respawn is asked for.
    float respawnTime = 10.0f;
    /// The racer being overtaken.
    engine::Ref<engine::Transform> overtakeTarget;
    /// Steer added (twice) to the route steer.
    float avoidanceSteer = 0.0f;
    /// Sideways offset of the steer point while overtaking, metres.
    float avoidOffset = 0.0f;
    float stuckTimer = 0.0f;
    float reverseTimer = 0.0f;
    float overtakeCounter = 0.0f;
    bool overtakeNow = false;
    bool reverse = false;
    bool somethingFront = false;
    bool somethingLeft = false;
    bool somethingRight = false;

    /// Respawns asked for by the stuck check in this racer's life (for race statistics).
    int stuckRespawns = 0;

    ~OpponentControl() override;
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Applies a difficulty level; `Custom` changes nothing.
    void SetDifficulty(race::AiDifficulty level);
    /// Draws the wander and fluctuation rates when `randomBehaviour` is set.
    void RandomizeAIBehaviour();
    /// Writes throttle, brake and steer into every controller present (see `AiDrivingRules`).
    void FeedInput(float motor, float brake, float steer);

    /// Shifts the steer point beside the racer ahead until it is passed (several may run).
    engine::Routine AttemptOvertake();
    /// Backs up for about 3 seconds.
    engine::Routine Reverse();
    /// Fires nitro for `time` seconds.
    engine::Routine UseNitro(float time);
    void EndOvertake();
    /// Puts the racer back at its last passed route node.
    void RespawnRacer();
    /// Metres between two points.
    static float PositionDifference(const engine::Vector3& a, const engine::Vector3& b);

    /// The sensor scan of this frame: avoidance steer, what is in front and beside, overtakes.
    void ScanSensors();
    /// The scan's seven rays from where the racer is now: ahead (middle, right, left), then
    /// 30 and 90 degrees to the right and left.
    void SensorRays(std::vector<engine::Physics::OutsideRay>& out) const;
    /// A nitro trigger was entered with this draw 0..1.
    void NitroTriggerEntered(float draw);
    /// A brake zone's trigger holds the racer.
    void InBrakezone(float targetSpeed);
    /// Brake zones are left behind.
    void LeftBrakezone() { brakezone = false; }

  private:
    /// The first AI racer to update in a frame casts every racer's sensor rays at once; each
    /// racer's scan then finds its answers ready, unless it or the world moved in between.
    static void PrefetchSensors();
    /// The answers to this frame's sensor rays cast ahead, when they are still what casting
    /// now would give; else null.
    const engine::Physics::RayAnswer* PrefetchedSensors() const;
    /// True when `go` is on a racer (a root with `Statistics`) that still collides with others.
    static bool IsRacer(const engine::GameObject* go);
    void StuckCheck();
    void ReadSpeeds();
    void Navigate();
    void ConsiderOvertaking(engine::Transform* other);
    engine::Rigidbody* body() const;
    engine::CachedComponent<engine::Rigidbody> body_;

    int overtakeRun_ = 0;
    int reverseRun_ = 0;

    /// The sensor rays cast ahead for this racer, and what they were cast from.
    static constexpr size_t kSensorRays = 7;
    struct SensorPrefetch {
        /// This racer's first ray among the frame's prefetched ones.
        size_t first = 0;
        engine::Physics::QueryStamp stamp;
        uint32_t poseVersion = 0;
        const engine::Transform* pose = nullptr;
        std::array<float, 5> lengths{};  ///< sensorHeight and the four ray lengths
    };
    SensorPrefetch prefetched_;
    std::array<float, 5> SensorLengths() const {
        return {sensorHeight, forwardDistance, forwardLateralDistance, angleDistance,
                sidewayDistance};
    }
};

}  // namespace control
