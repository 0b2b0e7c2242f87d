#include "race/statistics.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_manager.h"
#include "data/pref_keys.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "race/race_manager.h"
#include "race/progress_tracker.h"
#include "race/race_recorder.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "vehicles/car_controller.h"
#include "vehicles/speed_display.h"
#include "race/race_mode.h"
#include "race/race_observer.h"
#include "race/race_parts.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/motorbike_controller.h"

namespace race {

using namespace engine;
using vehicles::CarPhysicsController;

namespace {
constexpr float kWrongwayMinAngle = 120.0f;
constexpr float kWrongwayMaxAngle = 230.0f;
constexpr float kWrongwayMinSpeed = 5.0f;
constexpr float kWrongwayShowAfter = 1.0f;
constexpr float kReviveAfter = 5.0f;
/// Seconds a respawned racer passes through the others.
constexpr float kRespawnIgnoreCollisionTime = 3.0f;
/// How far beside and above a finish line's trigger a crossing still counts, metres: the line
/// runs on across the run-off, the verges and the terrain beside the road.
constexpr float kFinishLineSideReach = 40.0f;
constexpr float kFinishLineUpReach = 10.0f;
/// A move longer than this in one frame is a respawn or a reset, never a crossing, metres.
constexpr float kLongestRideInAFrame = 25.0f;
/// Metres a racer must get further along the route for it to count as moving on.
constexpr float kStallProgress = 1.0f;

/// False only where `point` is certainly further than `reach` from `frame` as measured in the
/// frame's own axes (`InverseTransformPoint`), without inverting its matrix. For a root at scale
/// 1 that is the world distance turned about its origin, the same length but for float rounding
/// of about a millionth of the coordinates (half that at most, measured over millions of turns
/// and places); the slack allowed here is a hundred times that, and then some.
bool MayBeWithin(const Transform& frame, const Vector3& point, float reach) {
    if (frame.parent() || frame.localScale() != Vector3(1.0f)) return true;
    const Vector3& origin = frame.localPosition();
    const Vector3 size = glm::max(glm::abs(point), glm::abs(origin));
    const float slack = 0.05f + 1e-4f * (size.x + size.y + size.z);
    const float bound = std::max(reach, 0.0f) * 1.001f + slack;
    // A NaN anywhere leaves the question to the exact measure.
    return !(Vec3::SqrMagnitude(point - origin) > bound * bound);
}
}  // namespace

void Statistics::Start() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) {
        SetEnabled(false);
        return;
    }
    if (Transform* container = race->pathContainer.Get()) {
        std::vector<Transform*> nodes = DescendantsInOrder(container);
        path.assign(nodes.begin(), nodes.end());
        passednodes.assign(nodes.size(), false);
        if (!nodes.empty()) lastPassedNode = nodes.front();
    }
    checkpoints.clear();
    if (Transform* container = race->checkpointContainer.Get()) {
        const bool speedTraps = RaceModes::Of(race->_raceType).CountsSpeedTraps();
        const bool timeChecks = RaceModes::Of(race->_raceType).CountsTimeCheckpoints();
        for (Checkpoint* c : container->gameObject()->GetComponentsInChildren<Checkpoint>(true)) {
            if (c->gameObject() == container->gameObject()) continue;
            if ((speedTraps && c->checkpointType == CheckpointType::Speedtrap) ||
                (timeChecks && c->checkpointType == CheckpointType::TimeCheckpoint))
                checkpoints.emplace_back(c->transform());
        }
    }
    passedcheckpoints.assign(checkpoints.size(), false);

    lap = 1;
    const RaceMode& mode = RaceModes::Of(race->_raceType);
    if (const std::optional<float> timer = mode.StartingLapTimer(*race)) lapTimeCounter = *timer;
    infiniteLaps = mode.EndlessLaps();
    lastPosition_ = transform()->position();

    finishLines_.clear();
    for (const char* tag : {"FinishLine", "Finish"}) {
        for (GameObject* line : GameObject::FindGameObjectsWithTag(tag)) {
            FinishLine entry;
            entry.line = line->transform();
            if (auto* box = line->GetComponent<BoxCollider>())
                entry.halfSize = box->size.value() * 0.5f;
            finishLines_.push_back(entry);
        }
    }
}

void Statistics::Update() {
    if (!RaceManager::instance) return;
    // The body's speed; a racer moved kinematically is measured over the last frame instead,
    // and a paused frame keeps the last reading.
    const Vector3 position = transform()->position();
    Rigidbody* body = body_.Of(gameObject());
    if (body && !body->isKinematic)
        bodySpeed_ = Vec3::Magnitude(body->velocity());
    else if (Time::deltaTime > 0.0f)
        bodySpeed_ = Vec3::Distance(lastPosition_, position) / Time::deltaTime;
    // The trigger counts a crossing inside it; this counts the rest of the line. Whichever comes
    // first counts the lap, the other finds the loop not driven again.
    const Vector3 from = lastPosition_;
    lastPosition_ = position;
    if (passedAllNodes && CrossesFinishLine(from, position)) NewLap();
    GetPath();
    CalculateRaceTimes();
    CheckForWrongway();
    CheckForRespawn();
    TrackStall();
}

// Works in the line's own axes, where z runs across the line in the riding direction. Only a move
// from negative z to zero or more counts, so riding back over the line does nothing, and a racer
// that stops exactly on it is not counted again when it moves off.
bool Statistics::CrossesFinishLine(const Vector3& from, const Vector3& to) const {
    if (Vec3::Distance(from, to) > kLongestRideInAFrame) return false;
    for (const FinishLine& entry : finishLines_) {
        const Transform* line = entry.line.Get();
        if (!line) continue;
        const Vector3 a = line->InverseTransformPoint(from);
        const Vector3 b = line->InverseTransformPoint(to);
        if (!(a.z < 0.0f && b.z >= 0.0f)) continue;
        // The point where the move meets the line's plane. From z -2 to z 3 the share is 2 / 5 =
        // 0.4, so with x going from 1 to 6 the crossing lies at x = 3.
        const Vector3 at = a + (b - a) * (-a.z / (b.z - a.z));
        if (std::fabs(at.x) <= entry.halfSize.x + kFinishLineSideReach &&
            std::fabs(at.y) <= entry.halfSize.y + kFinishLineUpReach)
            return true;
    }
    return false;
}

void Statistics::TrackStall() {
    const RaceManager* race = RaceManager::instance.Get();
    const ProgressTracker* tracker = tracker_.Of(gameObject());
    if (!race || !tracker || !race->raceStarted || finishedRace || knockedOut) return;
    const float progress = tracker->progressDistance;
    if (!stallStarted_ || respawns != respawnsSeen_) {
        // A respawn starts the clock again from where it puts the racer.
        stallStarted_ = true;
        respawnsSeen_ = respawns;
        stallBest_ = progress;
        stallTimer_ = 0.0f;
        return;
    }
    if (progress > stallBest_ + kStallProgress) {
        stallBest_ = progress;
        stallTimer_ = 0.0f;
        return;
    }
    stallTimer_ += Time::deltaTime;
    longestStall = std::max(longestStall, stallTimer_);
}

void Statistics::GetPath() {
    Transform* look = target.Get();
    if (path.empty() || !look) return;
    const int count = static_cast<int>(path.size());
    if (currentNodeNumber < 0 || currentNodeNumber >= count) currentNodeNumber = 0;
    const int n = currentNodeNumber;
    if (Transform* node = path[n].Get()) {
        // Most frames the node is far off: the target's inverse matrix is left unworked.
        const Vector3 at = node->position();
        if (MayBeWithin(*look, at, registerDistance) &&
            Vec3::Magnitude(look->InverseTransformPoint(at)) <= registerDistance) {
            ++currentNodeNumber;
            passednodes[n] = true;
            lastPassedNode = path[n == 0 ? count - 1 : n - 1];
        }
    }
    passedAllNodes = passednodes.back();
    if (currentNodeNumber >= count) currentNodeNumber = 0;
}

void Statistics::CalculateRaceTimes() {
    RaceManager* race = RaceManager::instance.Get();
    if (race->raceStarted && !knockedOut && !finishedRace) {
        const float dt = Time::deltaTime;
        if (race->timerType == RaceManager::TimerType::CountUp) {
            lapTimeCounter += dt;
        } else {
            lapTimeCounter -= dt;
            if (lapTimeCounter <= 0.0f) RaceModes::Of(race->_raceType).LapTimerRanOut(*race, *this);
        }
        totalTimeCounter += dt;
    }
    currentLapTime = RaceManager::FormatTime(lapTimeCounter);
    totalRaceTime = RaceManager::FormatTime(totalTimeCounter);
}

void Statistics::CheckForWrongway() {
    goingWrongway = wrongwayTimer >= kWrongwayShowAfter;
    Transform* look = target.Get();
    if (!look) {
        wrongwayTimer = 0.0f;
        return;
    }
    // Not symmetric about 180 degrees: the window is the one racers have always been judged by.
    // The headings are only worth reading when the racer is fast enough to count.
    if (bodySpeed_ < kWrongwayMinSpeed) {
        wrongwayTimer = 0.0f;
        return;
    }
    const float angle =
        std::fabs(Quat::EulerY(look->rotation()) - Quat::EulerY(transform()->rotation()));
    if (angle >= kWrongwayMinAngle && angle <= kWrongwayMaxAngle)
        wrongwayTimer += Time::deltaTime;
    else
        wrongwayTimer = 0.0f;
}

void Statistics::CheckForRespawn() {
    if (finishedRace && knockedOut) return;
    RaceManager* race = RaceManager::instance.Get();
    const float roll = Quat::EulerZ(transform()->localRotation());
    if ((roll > 80.0f && roll < 280.0f) || (race->forceWrongwayRespawn && goingWrongway)) {
        reviveTimer += Time::deltaTime;
        if (reviveTimer >= kReviveAfter) {
            race->RespawnRacer(transform(), lastPassedNode.Get(), kRespawnIgnoreCollisionTime);
            reviveTimer = 0.0f;
        }
    } else {
        reviveTimer = 0.0f;
    }
}

void Statistics::OnTriggerEnter(Collider* other) {
    if (other) TriggerEntered(other->gameObject());
}

void Statistics::TriggerEntered(GameObject* other) {
    if (!other) return;
    // NewLap does not test passedAllNodes itself, so its callers must. The lap comes before the
    // checkpoint below, so an object that is both has its checkpoint counted in the new lap.
    if ((other->CompareTag("FinishLine") || other->CompareTag("Finish")) && passedAllNodes)
        NewLap();
    if (auto* marker = other->GetComponent<Checkpoint>()) {
        Transform* t = other->transform();
        for (size_t i = 0; i < checkpoints.size(); ++i) {
            // A checkpoint counts once per lap: its flag stays set until NewLap clears them all.
            if (checkpoints[i].Get() != t || passedcheckpoints[i]) continue;
            passedcheckpoints[i] = true;
            RegisterCheckpoint(marker->checkpointType, marker->timeToAdd);
            break;
        }
    }
}

void Statistics::NewLap() {
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    // A count-down timer shows the time left, not the lap's time: laps and bests are the time
    // the lap took in every mode.
    prevLapCounter = LapTime();
    prevLapTime = RaceManager::FormatTime(prevLapCounter);
    lapStartTime_ = totalTimeCounter;
    CheckForBestTime();
    std::fill(passednodes.begin(), passednodes.end(), false);
    std::fill(passedcheckpoints.begin(), passedcheckpoints.end(), false);
    // A second touch of the line before the loop is driven again must not count.
    passedAllNodes = false;
    ++lap;
    if (!infiniteLaps && lap == race->totalLaps && race->showRaceInfoMessages &&
        CompareTag("Player"))
        ShowInfo("Final Lap!", 2.0f);
    if (!infiniteLaps && lap > race->totalLaps && !knockedOut && !finishedRace) FinishRace();
    if (race->timerType != RaceManager::TimerType::CountDown) lapTimeCounter = 0.0f;
    if (RaceModes::Of(race->_raceType).KnocksOutLastPlaceEachLap()) {
        const RankManager* ranks = RankManager::instance.Get();
        if (ranks && rank == ranks->currentRacers - 1) race->KnockoutRacer(race->GetLastPlace());
    }
}

float Statistics::LapTime() const {
    const RaceManager* race = RaceManager::instance.Get();
    if (!race || race->timerType == RaceManager::TimerType::CountUp) return lapTimeCounter;
    return totalTimeCounter - lapStartTime_;
}

void Statistics::CheckForBestTime() {
    // Called as a lap ends, with `prevLapCounter` holding that lap's time.
    const float lapTime = prevLapCounter;
    if (bestLapCounter == 0.0f) {
        bestLapCounter = lapTime;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(true, false);
    } else if (lapTime < bestLapCounter) {
        bestLapCounter = lapTime;
        bestLapTime = RaceManager::FormatTime(bestLapCounter);
        GhostVehicleLogic(false, true);
    } else if (lapTime > bestLapCounter) {
        GhostVehicleLogic(false, false);
    }

    // A saved race shown again keeps no best time.
    if (!CompareTag("Player") || lapTime <= 0.0f || RaceRecorder::ShowingSavedRace()) return;
    const std::string scene = SceneManager::ActiveSceneName();
    const std::string floatKey = data::kBestTimeFloat + scene;
    if (!Prefs::HasKey(floatKey)) {
        StoreBestTime(scene, lapTime);
        AnnounceBestTime();
    }
    // A stored value that is no lap time at all (zero or below) gives way to a real one.
    const float stored = Prefs::GetFloat(floatKey);
    if (stored > lapTime || stored <= 0.0f) {
        StoreBestTime(scene, lapTime);
        AnnounceBestTime();
    }
}

void Statistics::StoreBestTime(const std::string& scene, float lapTime) {
    // The text and the number are one record: never the one without the other.
    Prefs::Atomically([&] {
        Prefs::SetString(data::kBestTime + scene, RaceManager::FormatTime(lapTime));
        Prefs::SetFloat(data::kBestTimeFloat + scene, lapTime);
    });
}

void Statistics::RegisterCheckpoint(CheckpointType type, float timeAdd) {
    if (finishedRace || knockedOut) return;
    RaceManager* race = RaceManager::instance.Get();
    const bool player = CompareTag("Player");
    audio::SoundManager* sound = audio::SoundManager::instance.Get();
    if (type == CheckpointType::TimeCheckpoint) {
        ++checkpoint;
        lapTimeCounter += timeAdd;
        if (player && sound) sound->PlayDefaultSound(sound->defaultSounds.checkpointSound);
        if (race && race->showRaceInfoMessages && player)
            ShowInfo("+ " + RaceManager::FormatTime(timeAdd), 1.0f);
    } else if (race && RaceModes::Of(race->_raceType).CountsSpeedTraps()) {
        const float reading = CurrentSpeedReading();
        speedRecord += reading;
        if (player && sound) sound->PlayDefaultSound(sound->defaultSounds.speedTrapSound);
        if (race->showRaceInfoMessages && player)
            ShowInfo("+ " + vehicles::SpeedText(vehicles::ToDisplayUnit(reading, *gameObject())),
                     1.0f);
    }
}

// The lookups are not exclusive: with more than one controller on the racer, the last one found
// gives the reading.
float Statistics::CurrentSpeedReading() const {
    float reading = 0.0f;
    if (auto* car = GetComponent<vehicles::Car_Controller>()) reading = car->currentSpeed;
    if (auto* bike = GetComponent<vehicles::Motorbike_Controller>()) reading = bike->currentSpeed;
    if (auto* car = GetComponent<CarPhysicsController>()) reading = Mathf::Round(car->speed);
    return reading;
}

void Statistics::AnnounceBestTime() {
    const RaceManager* race = RaceManager::instance.Get();
    if (race && race->showRaceInfoMessages) ShowInfo("New best time!", 2.0f);
}

void Statistics::ShowInfo(const std::string& text, float seconds) {
    RaceObserver::TellAll(
        [&](RaceObserver& o) { o.OnRaceInfo(text, seconds, Color(1.0f, 1.0f, 1.0f, 1.0f)); });
}

void Statistics::FinishRace() {
    if (finishedRace) return;
    finishedRace = true;
    finishTime = totalTimeCounter;
    finishedAt = Time::time;
    // Places go in the order the racers cross the line, not by the standings of up to half a
    // second ago.
    int ahead = 0;
    for (const Statistics* other : RaceManager::Racers())
        if (other != this && other->finishOrder > 0) ++ahead;
    finishOrder = ahead + 1;
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    const bool placedByLine = RaceModes::Of(race->_raceType).PlacedByLine();
    if (placedByLine) rank = finishOrder;
    if (CompareTag("Player")) race->EndRace(rank);
    if (race->continueAfterFinish) {
        AIMode();
    } else {
        race->DisableRacerInput(gameObject());
        // Nobody rides the vehicle any more: it brakes to a stop along the road.
        if (race->parts) race->parts->BrakeToStop(*gameObject());
    }
}

void Statistics::AIMode() {
    if (auto* car = GetComponent<CarPhysicsController>()) car->externalInput = true;
    if (RaceParts* parts = Parts()) parts->HandToAi(*gameObject());
}

void Statistics::PlayerMode() {
    if (auto* car = GetComponent<CarPhysicsController>()) car->externalInput = false;
    if (RaceParts* parts = Parts()) parts->HandToPlayer(*gameObject());
}

void Statistics::GhostVehicleLogic(bool firstLap, bool beatLastLap) {
    RaceManager* race = RaceManager::instance.Get();
    if (race && race->parts) race->parts->GhostLap(*race, *this, firstLap, beatLastLap);
}

void Statistics::StartStoredGhost() {
    RaceManager* race = RaceManager::instance.Get();
    if (race && race->parts) race->parts->StartStoredGhost(*race, *this);
}

RaceParts* Statistics::Parts() {
    RaceManager* race = RaceManager::instance.Get();
    return race ? race->parts : nullptr;
}

}  // namespace race
