#include "control/opponent_control.h"

#include <cmath>

#include "control/ai_driving_rules.h"
#include "control/ai_tuning.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "race/brakezone.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace control {

using namespace engine;
using race::AiDifficulty;
using race::RaceManager;

namespace {

/// Tag of the track volumes in which an AI racer may fire its nitro.
constexpr const char* kNitroTriggerTag = "NitroTrigger";
/// Seconds of nitro an AI racer burns at a nitro trigger.
constexpr float kNitroBurnSeconds = 5.0f;
/// Seconds a respawned racer passes through other racers.
constexpr float kRespawnGhostSeconds = 3.0f;
/// Seconds without getting further along the route after which the racer is put back on it,
/// however fast it moves.
constexpr float kNoProgressRespawnSeconds = 15.0f;

// Colliders may sit on child objects, so racers are recognised and compared by the root of their
// hierarchy.
GameObject* RootOf(const GameObject* go) {
    return go ? go->transform()->root()->gameObject() : nullptr;
}

/// The AI racers that scan this frame, in the order they were switched on.
std::vector<OpponentControl*>& Scanning() {
    // The list holds plain pointers and owns nothing, so a racer has to be taken out before it is
    // destroyed.
    static std::vector<OpponentControl*> racers;
    return racers;
}

/// Every scanning racer's sensor answers of the frame, `kSensorRays` a racer.
std::vector<engine::Physics::RayAnswer>& PrefetchedAnswers() {
    static std::vector<engine::Physics::RayAnswer> answers;
    return answers;
}

}  // namespace

void OpponentControl::Awake() {
    stats = GetComponent<race::Statistics>();
    car_controller = GetComponent<vehicles::Car_Controller>();
    bike_controller = GetComponent<vehicles::Motorbike_Controller>();
    carPhysicsController = GetComponent<vehicles::CarPhysicsController>();
    // The physics car must stop reading its own devices once the AI drives it.
    if (auto* car = carPhysicsController.Get()) car->externalInput = true;
    // Used as the second noise coordinate, so racers with the same rates still wander differently.
    randomValue = Random::value() * 100.0f;
    // The values are copied once, so a later change to the tuning component does not reach this
    // racer.
    if (const auto* tuning = GetComponent<AiTuning>()) {
        steerSensitivity = tuning->steerSensitivity;
        cautionSpeed = tuning->cautionSpeed;
        cautionAngle = tuning->cautionAngle;
        maxWanderDistance = tuning->maxWanderDistance;
    }
}

void OpponentControl::Start() {
    SetDifficulty(difficulty);
    RandomizeAIBehaviour();
}

void OpponentControl::SetDifficulty(AiDifficulty level) {
    switch (level) {
        case AiDifficulty::Custom:
            // Custom leaves the sensitivities, the probability and the stored level as they were
            // set.
            return;
        case AiDifficulty::Easy:
            accelerationSensitivity = 0.5f;
            brakeSensitivity = 0.5f;
            // With a wander of 0.5 and noise of 0.2 the throttle demand is scaled by 1 − 0.5 + 0.1
            // = 0.6. Hard uses a wander of 0, which keeps the full demand. The draw is made once
            // per call, so two racers of one level differ.
            accelerationWander = Random::Range(0.5f, 0.75f);
            nitroProbability = Random::Range(0.0f, 0.25f);
            break;
        case AiDifficulty::Meduim:
            accelerationSensitivity = 0.8f;
            brakeSensitivity = 0.8f;
            accelerationWander = Random::Range(0.1f, 0.25f);
            nitroProbability = Random::Range(0.25f, 0.75f);
            break;
        case AiDifficulty::Hard:
            accelerationSensitivity = 1.0f;
            brakeSensitivity = 1.0f;
            accelerationWander = 0.0f;
            nitroProbability = Random::Range(0.5f, 1.0f);
            break;
    }
    difficulty = level;
}

void OpponentControl::RandomizeAIBehaviour() {
    if (!randomBehaviour) return;
    wanderRate = Random::Range(0.01f, 0.25f);
    accelerationFluctationRate = Random::Range(0.1f, 1.0f);
}

Rigidbody* OpponentControl::body() const {
    return body_.Of(gameObject());
}

void OpponentControl::ReadSpeeds() {
    if (auto* car = car_controller.Get()) {
        currentSpeed = car->currentSpeed;
        topSpeed = car->topSpeed;
    }
    if (auto* bike = bike_controller.Get()) {
        currentSpeed = bike->currentSpeed;
        topSpeed = bike->topSpeed;
    }
    if (auto* car = carPhysicsController.Get()) {
        currentSpeed = car->speed;
        topSpeed = car->maxSpeed;
    }
    race::Statistics* s = stats.Get();
    // This has to follow the reads above, which restore the vehicle's own top speed each step; the
    // limit therefore ends by itself once neither condition holds. `brakeSpeed` must be in the
    // same unit as the controller's speed.
    if (brakezone || (s && s->knockedOut)) topSpeed = brakeSpeed;
}

void OpponentControl::FixedUpdate() {
    // `Navigate` uses `stats` without checking it again.
    if (!stats) return;
    ReadSpeeds();
    if (auto* car = carPhysicsController.Get(); car && !car->canControl) return;
    Navigate();
}

void OpponentControl::Navigate() {
    target = stats->target;
    Transform* goal = target.Get();
    // Without a target no new input is written, so the controllers keep the last one they were
    // given.
    if (!goal) return;
    Transform* self = transform();

    // This compares headings, not the direction to the target, so a bend slows the racer before it
    // gets there. With a caution angle of 45, a 22.5 degree difference and little spin give a
    // caution of 0.5; at a caution speed of 0.3, a top speed of 100 then becomes a required speed
    // of 65.
    aproachingAngle = Vec3::Angle(goal->forward(), self->forward());
    const Rigidbody* rb = body();
    const float spin = rb ? Vec3::Magnitude(rb->angularVelocity()) : 0.0f;
    spinningAngle = spin * cautionAmount;
    cautionRequired =
        AiDrivingRules::CautionRequired(aproachingAngle, spin, cautionAmount, cautionAngle);
    requiredSpeed = AiDrivingRules::RequiredSpeed(topSpeed, cautionSpeed, cautionRequired);

    // While overtaking, the passing offset replaces the wander, so the two never add up.
    const float offset =
        aiState == AiState::Overtaking
            ? avoidOffset
            : AiDrivingRules::WanderOffset(
                  maxWanderDistance, Mathf::PerlinNoise(Time::time * wanderRate, randomValue));
    // The shift follows the target's right axis, not the racer's, so the point moves across the
    // route whichever way the racer faces.
    offsetTargetPos = goal->position() + goal->right() * offset;

    throttleSensitvity = requiredSpeed < currentSpeed ? brakeSensitivity : accelerationSensitivity;
    throttle = AiDrivingRules::ThrottleDemand(
        requiredSpeed, currentSpeed, accelerationSensitivity, brakeSensitivity, accelerationWander,
        Mathf::PerlinNoise(Time::time * accelerationFluctationRate, randomValue));

    steerVector = self->InverseTransformPoint(offsetTargetPos);
    // Using both coordinates keeps the side even for a point behind: 5 m left and 5 m ahead gives
    // −45 degrees, 5 m left and 5 m behind gives −135.
    targetAngle = std::atan2(steerVector.x, steerVector.z) * Mathf::Rad2Deg;
    const float steer = AiDrivingRules::SteerDemand(targetAngle, steerSensitivity, currentSpeed);
    newSteer = steer;

    // One signed demand serves as both arguments: 0.4 becomes throttle 0.4 without brake, and −0.4
    // becomes brake 0.4 without throttle.
    FeedInput(throttle, throttle, steer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
    // Reversing and avoidance are laid over the demand here, so `Navigate` steers for the route
    // without regard to either.
    const auto in = AiDrivingRules::ShapeInput(motor, brake, steer, reverse, avoidanceSteer);
    if (auto* car = car_controller.Get()) {
        car->motorInput = in.throttle;
        car->brakeInput = in.brake;
        car->handbrakeInput = 0.0f;
        car->steerInput = in.steer;
    }
    if (auto* bike = bike_controller.Get()) {
        bike->motorInput = in.throttle;
        bike->brakeInput = in.brake;
        bike->steerInput = in.steer;
    }
    if (auto* car = carPhysicsController.Get()) {
        car->throttleInput = in.throttle;
        car->brakeInput = in.brake;
        car->handbrakeInput = 0.0f;
        car->steerInput = in.steer;
    }
}

void OpponentControl::Update() {
    // The order matters: the scan can use the batch only once it is cast, and the stuck check
    // reads the `somethingFront` that the scan has just set.
    PrefetchSensors();
    ScanSensors();
    StuckCheck();
}

OpponentControl::~OpponentControl() {
    // Covers a racer destroyed without being disabled first; erasing one that is no longer listed
    // does nothing.
    std::erase(Scanning(), this);
}

void OpponentControl::OnEnable() {
    Scanning().push_back(this);
}

void OpponentControl::OnDisable() {
    std::erase(Scanning(), this);
}

void OpponentControl::PrefetchSensors() {
    static int prefetchedFrame = -1;
    if (prefetchedFrame == Time::frameCount) return;
    prefetchedFrame = Time::frameCount;
    std::vector<OpponentControl*>& racers = Scanning();
    if (racers.size() < 2) return;
    static std::vector<Physics::OutsideRay> rays;
    static std::vector<OpponentControl*> casting;
    rays.clear();
    casting.clear();
    for (OpponentControl* racer : racers)
        if (racer->isActiveAndEnabled()) {
            racer->SensorRays(rays);
            casting.push_back(racer);
        }
    // Cast while the frame goes on: each racer waits for its own answers when it looks.
    Physics::StartRaycastOutsideMany(rays, PrefetchedAnswers());
    const Physics::QueryStamp stamp = Physics::CurrentQueryStamp();
    for (size_t r = 0; r < casting.size(); ++r) {
        SensorPrefetch& p = casting[r]->prefetched_;
        p.first = r * kSensorRays;
        p.stamp = stamp;
        p.pose = casting[r]->transform();
        p.poseVersion = p.pose->worldVersion();
        p.lengths = casting[r]->SensorLengths();
    }
}

const Physics::RayAnswer* OpponentControl::PrefetchedSensors() const {
    const SensorPrefetch& p = prefetched_;
    if (p.pose != transform() || p.poseVersion != p.pose->worldVersion() ||
        p.lengths != SensorLengths() || !(p.stamp == Physics::CurrentQueryStamp()))
        return nullptr;
    Physics::AwaitOutsideAnswers(p.first, kSensorRays);
    return PrefetchedAnswers().data() + p.first;
}

bool OpponentControl::IsRacer(const GameObject* go) {
    if (!go) return false;
    static const int ignoreLayer = Layers::NameToLayer("IgnoreCollision");
    // The layer is tested on the object that was hit, not on its root, so a single part can be
    // exempted.
    if (go->layer == ignoreLayer) return false;
    const GameObject* root = RootOf(go);
    return root && root->GetComponent<race::Statistics>() != nullptr;
}

void OpponentControl::SensorRays(std::vector<Physics::OutsideRay>& out) const {
    Transform* self = transform();
    const Transform* ownRoot = self->root();
    const Vector3 origin = self->position() + Vec3::up * sensorHeight;
    const Vector3 forward = self->forward();
    const Vector3 right = self->right();
    const Vector3 up = self->up();
    // The racer's own body and wheels are never an obstacle to itself.
    auto add = [&](const Vector3& from, const Vector3& dir, float length) {
        out.push_back({ownRoot, from, dir, length, Physics::DefaultRaycastLayers});
    };
    add(origin, forward, forwardDistance);
    add(origin + right * forwardLateralDistance, forward, forwardDistance);
    add(origin - right * forwardLateralDistance, forward, forwardDistance);
    static const Quat::FixedTurn plus30(30.0f), minus30(-30.0f), plus90(90.0f), minus90(-90.0f);
    add(origin, plus30.About(up) * forward, angleDistance);
    add(origin, minus30.About(up) * forward, angleDistance);
    add(origin, plus90.About(up) * forward, sidewayDistance);
    add(origin, minus90.About(up) * forward, sidewayDistance);
}

void OpponentControl::ScanSensors() {
    // Cleared every frame, so that an obstacle which has gone stops steering the racer.
    avoidanceSteer = 0.0f;
    somethingFront = somethingLeft = somethingRight = false;

    const Physics::RayAnswer* ready = PrefetchedSensors();
    static std::vector<Physics::OutsideRay> rays;
    rays.clear();
    if (!ready) SensorRays(rays);
    RaycastHit hit;
    // Uses the batch answer if it is still valid and casts the ray now if not. `hit` is written
    // only for a batch ray that found something, so read it only after a true result.
    auto cast = [&](int i) {
        if (ready) {
            if (ready[i].found) hit = ready[i].hit;
            return ready[i].found;
        }
        const Physics::OutsideRay& r = rays[i];
        return Physics::RaycastOutside(r.ignoreRoot, r.origin, r.direction, hit, r.maxDistance,
                                       r.layerMask);
    };

    if (cast(0)) {
        // Only the centre ray can start an overtake; the two beside it just report that the way is
        // blocked. Anything hit blocks the way, but only a racer is worth passing.
        if (IsRacer(hit.gameObject())) ConsiderOvertaking(RootOf(hit.gameObject())->transform());
        somethingFront = true;
    }
    if (cast(1)) somethingFront = true;
    if (cast(2)) somethingFront = true;

    // The side rays: the steer away from a racer seen there, and which side they look to.
    struct SideRay {
        float steer;
        bool rightSide;
    };
    const SideRay sides[] = {{-0.5f, true}, {0.5f, false}, {-0.5f, true}, {0.5f, false}};
    for (int i = 0; i < 4; ++i) {
        if (!cast(3 + i)) continue;
        // The last racer found sets the steer and replaces earlier ones. With a sensitivity of
        // 0.3, one on the right gives −0.15, which `ShapeInput` adds twice for a shift of −0.3 to
        // the left.
        if (IsRacer(hit.gameObject())) avoidanceSteer = sides[i].steer * avoidanceSensitivity;
        (sides[i].rightSide ? somethingRight : somethingLeft) = true;
    }
}

void OpponentControl::ConsiderOvertaking(Transform* other) {
    // The target is replaced even during an overtake; the running coroutine reads it every frame
    // and carries on with the new one.
    overtakeTarget = other;
    if (aiState != AiState::Overtaking) StartCoroutine(AttemptOvertake());
}

void OpponentControl::OnCollisionEnter(const Collision& collision) {
    GameObject* other = RootOf(collision.gameObject);
    if (!other || other == RootOf(gameObject())) return;
    if (!other->GetComponent<race::Statistics>()) return;
    Transform* self = transform();
    const Vector3 toOther = other->transform()->position() - self->position();
    // Only a racer in the front half counts, so being hit from behind does not start an overtake.
    if (Vec3::Angle(self->forward(), toOther) < 90.0f) ConsiderOvertaking(other->transform());
}

Routine OpponentControl::AttemptOvertake() {
    aiState = AiState::Overtaking;
    overtakeNow = true;
    // A newer overtake takes over from this one, so that one clock runs at a time.
    const int run = ++overtakeRun_;
    // If an overtake is ended and another started before this coroutine resumes, it finds
    // `overtakeNow` true again. Only the run number stops it then; otherwise both would add to
    // `overtakeCounter` each frame and the time limit would come twice as fast.
    while (overtakeNow && run == overtakeRun_) {
        Transform* self = transform();
        Transform* other = overtakeTarget.Get();
        Vector3 local{0.0f};
        float angle = 0.0f;
        float distance = 0.0f;
        if (other) {
            local = self->InverseTransformPoint(other->position());
            angle = Vec3::Angle(self->forward(), other->position() - self->position());
            distance = PositionDifference(self->position(), other->position());
        }
        const auto frame = AiDrivingRules::OvertakeStep(
            overtakeCounter, Time::deltaTime, maxOvertakeTime, overtakeStrength, avoidOffset,
            other != nullptr, local, angle, distance);
        avoidOffset = frame.avoidOffset;
        if (frame.ended) {
            overtakeNow = false;
            aiState = AiState::FollowingPath;
        }
        co_await NextFrame();
    }
}

// Ends an overtake from outside the coroutine, which notices when it next resumes. The counter is
// reset here because `OvertakeStep` is not called again for that run, and the next overtake would
// start with part of its time used up.
void OpponentControl::EndOvertake() {
    aiState = AiState::FollowingPath;
    overtakeCounter = 0.0f;
    overtakeNow = false;
}

void OpponentControl::StuckCheck() {
    RaceManager* raceManager = RaceManager::instance.Get();
    race::Statistics* s = stats.Get();
    if (!raceManager || !raceManager->raceStarted || !s || s->finishedRace || s->knockedOut) return;
    // Judged on the body's forward speed in m/s: the controllers show km/h or mph.
    const Rigidbody* rb = body();
    // Sliding sideways adds nothing and rolling back is negative, so neither passes for getting
    // away.
    const float forwardSpeed = rb ? Vec3::Dot(rb->velocity(), transform()->forward()) : 0.0f;
    const auto action = AiDrivingRules::StuckStep(stuckTimer, Time::deltaTime, forwardSpeed,
                                                  reverse, somethingFront, respawnTime);
    if (action.startReverse) StartCoroutine(Reverse());
    // Moving is not getting on: a racer circling off the road, or pushing along a wall, is put
    // back on the route once it has gone this long without getting further along it.
    if (action.respawn || s->StallTime() >= kNoProgressRespawnSeconds) RespawnRacer();
}

Routine OpponentControl::Reverse() {
    reverse = true;
    const int run = ++reverseRun_;
    // The run number makes an older reversal give way to a newer one, so `reverseTimer` is
    // advanced by one coroutine at a time.
    while (reverse && run == reverseRun_) {
        if (!AiDrivingRules::ReverseStep(reverseTimer, Time::deltaTime)) reverse = false;
        co_await NextFrame();
    }
}

void OpponentControl::RespawnRacer() {
    // Without this the timer would stay past its limit and ask for another respawn on the next
    // frame.
    stuckTimer = 0.0f;
    // Put back on the route, the racer rides off forwards.
    reverse = false;
    reverseTimer = 0.0f;
    RaceManager* raceManager = RaceManager::instance.Get();
    race::Statistics* s = stats.Get();
    if (!raceManager || !s) return;
    ++stuckRespawns;
    raceManager->RespawnRacer(transform(), s->lastPassedNode.Get(), kRespawnGhostSeconds);
}

float OpponentControl::PositionDifference(const Vector3& a, const Vector3& b) {
    return Vec3::Distance(a, b);
}

void OpponentControl::OnTriggerEnter(Collider* other) {
    if (!other || !other->gameObject()->CompareTag(kNitroTriggerTag)) return;
    NitroTriggerEntered(Random::value());
}

void OpponentControl::NitroTriggerEntered(float draw) {
    // With a probability of 0.25, a draw of 0.2 fires the nitro and 0.3 does not.
    if (draw <= nitroProbability) StartCoroutine(UseNitro(kNitroBurnSeconds));
}

Routine OpponentControl::UseNitro(float time) {
    race::Statistics* s = stats.Get();
    if (!enabled() || (s && s->knockedOut)) co_return;
    if (car_controller) {
        // A trigger met during a burn is ignored, so burns neither stack nor extend each other.
        if (car_controller->usingNitro) co_return;
        // A car does not burn nitro into whatever is right ahead of it.
        car_controller->usingNitro = !somethingFront;
        co_await Wait(time);
        // The controller is looked up again because it may have gone during the wait.
        if (auto* car = car_controller.Get()) car->usingNitro = false;
    }
    if (bike_controller) {
        if (bike_controller->usingNitro) co_return;
        // A bike fires its nitro whatever is in front of it (a car's nitro looks first).
        bike_controller->usingNitro = true;
        co_await Wait(time);
        if (auto* bike = bike_controller.Get()) bike->usingNitro = false;
    }
}

void OpponentControl::OnTriggerStay(Collider* other) {
    if (!other) return;
    // Repeated for as long as the racer is inside, so where zones overlap the last one reported
    // sets the speed.
    if (auto* zone = other->GetComponent<race::Brakezone>()) InBrakezone(zone->targetSpeed);
}

void OpponentControl::OnTriggerExit(Collider* other) {
    if (other && other->GetComponent<race::Brakezone>()) LeftBrakezone();
}

void OpponentControl::InBrakezone(float targetSpeed) {
    // Only stored here; `ReadSpeeds` applies it as the top speed in the next physics step.
    brakezone = true;
    brakeSpeed = targetSpeed;
}

}  // namespace control
