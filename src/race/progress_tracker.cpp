#include "race/progress_tracker.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "race/race_manager.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

namespace {
/// The progress point trails the racer by up to this many metres.
constexpr float kMaxLead = 5.0f;
/// Completions are kept to hundredths of a percent.
constexpr float kCompletionStep = 0.01f;
}  // namespace

void ProgressTracker::Awake() {
    target = GameObject::Create("pt")->transform();
    circuit = FindObjectOfType<WaypointCircuit>();
    _statistics = GetComponent<Statistics>();
    if (Statistics* stats = _statistics.Get()) stats->target = target;
}

void ProgressTracker::Start() {
    // Racers are placed where they start; measuring the first frame from the world origin
    // would give a made-up burst of speed.
    lastPosition = transform()->position();
    Transform* t = target.Get();
    Statistics* stats = _statistics.Get();
    if (t && stats) t->gameObject()->name = stats->racerDetails.racerName + " Progress Tracker";
}

void ProgressTracker::Update() {
    RaceManager* race = RaceManager::instance.Get();
    WaypointCircuit* route = circuit.Get();
    if (!race || !route) return;

    const float dt = Time::deltaTime;
    const Vector3 position = transform()->position();
    if (dt > 0.0f) speed = Mathf::Lerp(speed, Vec3::Distance(lastPosition, position) / dt, dt);

    if (Transform* t = target.Get()) {
        t->SetPosition(route->GetRoutePosition(
            progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * speed,
            targetCursor_));
        t->SetRotation(Quat::LookRotation(route->GetRouteDirection(
            progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * speed,
            headingCursor_)));
    }

    // The progress distance stands still in about a third of the frames (while the point is
    // just ahead of the racer). A route without length gives a point of its own.
    if (progressPointVersion_ == 0 || route->version() != progressPointVersion_ ||
        std::bit_cast<uint32_t>(progressDistance) != std::bit_cast<uint32_t>(progressPointAt_)) {
        progressPoint_ = route->GetRoutePoint(progressDistance, progressCursor_);
        progressPointAt_ = progressDistance;
        progressPointVersion_ = route->Length() > 0.0f ? route->version() : 0;
    }
    const Vector3 delta = progressPoint_.position - position;
    const float along = Vec3::Dot(delta, progressPoint_.direction);
    if (along < 0.0f)
        progressDistance += Vec3::Magnitude(delta) * 0.5f;
    else if (along > kMaxLead)
        progressDistance -= Vec3::Magnitude(delta) * 0.5f;
    lastPosition = position;

    Statistics* stats = _statistics.Get();
    float completion = raceCompletion;
    if (stats && stats->finishedRace) {
        completion = 100.0f;
    } else if (stats && stats->knockedOut) {
        // Frozen where the racer went out, even though it drives on.
    } else {
        const float whole = route->Length() * static_cast<float>(race->totalLaps);
        if (whole > 0.0f) completion = progressDistance / whole * 100.0f;
        // The progress point can run ahead of a racer held up before the line; until the line
        // counts its lap, a racer is short of the end of that lap, and of the race.
        if (stats && !stats->infiniteLaps && race->totalLaps > 0)
            completion = std::min(completion, MaxCompletionOnLap(stats->lap, race->totalLaps));
    }
    raceCompletion = RoundCompletion(completion);
}

void ProgressTracker::OnDestroy() {
    if (Transform* t = target.Get()) Destroy(t->gameObject());
}

float ProgressTracker::MaxCompletionOnLap(int lap, int totalLaps) {
    const float laps = static_cast<float>(std::clamp(lap, 1, totalLaps));
    return laps / static_cast<float>(totalLaps) * 100.0f - kCompletionStep;
}

float ProgressTracker::RoundCompletion(float value) {
    return Mathf::Round(value * 100.0f) / 100.0f;
}

}  // namespace race
