#include "control/drift_point_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/number_format.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/race_observer.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/speed_unit.h"

namespace control {

using namespace engine;

namespace {
constexpr float kPointsPerSecond = 500.0f;
constexpr float kFailingImpact = 5.0f;  // m/s
}  // namespace

void DriftPointController::OnEnable() {
    // Bikes lean through corners instead of sliding; they are not scored.
    if (GetComponent<vehicles::Motorbike_Controller>()) SetEnabled(false);
}

void DriftPointController::Start() {
    controller = GetComponent<vehicles::Car_Controller>();
    stats = GetComponent<race::Statistics>();
    rigid = GetComponent<Rigidbody>();
    // Starting as already counted keeps the banking branch closed until a slide has scored.
    countedLastDrift = true;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::Update() {
    race::RaceManager* race = race::RaceManager::instance.Get();
    if (!race || race->_raceState != race::RaceManager::RaceState::Racing) return;
    const float dt = Time::deltaTime;
    Rigidbody* body = rigid.Get();
    const float mph =
        body ? Vec3::Magnitude(body->velocity()) * vehicles::kMetresPerSecondToMph : 0.0f;
    race::Statistics* racer = stats.Get();
    const bool wrongWay = racer && racer->goingWrongway;

    if (drifting && mph > minDriftSpeed && !wrongWay) {
        // Sliding on a penalty surface freezes the drift: no points are added, but the success
        // counter stands still as well, so nothing is banked or lost meanwhile.
        if (vehicles::Car_Controller* car = controller.Get(); car && car->onPenaltySurface) return;
        countedLastDrift = false;
        currentDriftPoints += kPointsPerSecond * dt;
        currentDriftTime += dt;
        // Each scoring frame restarts the wait, so slides less than `driftSuccessTime` apart join
        // into one drift and keep its multiplier.
        driftSuccessCounter = 0.0f;
        CountDriftMultiplier();
    } else if (driftSuccessCounter < driftSuccessTime) {
        driftSuccessCounter += dt;
    } else if (!countedLastDrift) {
        countedLastDrift = true;
        SuccessfulDrift();
    } else {
        return;
    }

    // A racer who crosses the line with points still running gets them at once, without the wait,
    // and only one time.
    if (racer && racer->finishedRace && currentDriftPoints > 0.0f && !countedFinalDrift) {
        countedFinalDrift = true;
        SuccessfulDrift();
    }
}

void DriftPointController::CountDriftMultiplier() {
    // With a rate of 5 s the multiplier becomes 2 just after 5 s and 3 just after 10 s, reaching a
    // maximum of 10 after 45 s.
    if (driftMultiplier < maxMultiply && currentDriftTime > lastMultiply) {
        ++driftMultiplier;
        lastMultiply += multiplyRate;
    }
}

void DriftPointController::SuccessfulDrift() {
    if (currentDriftPoints <= 0.0f) return;
    longestDrift = std::max(longestDrift, currentDriftTime);
    const float score = currentDriftPoints * static_cast<float>(driftMultiplier);
    bestDrift = std::max(bestDrift, score);
    Announce("+ " + engine::FormatN0(score), Color(0.0f, 1.0f, 0.0f, 1.0f));
    totalDriftPoints += std::trunc(static_cast<float>(driftMultiplier) * currentDriftPoints);
    ResetDrift();
}

void DriftPointController::FailedDrift() {
    Announce("Drift Failed!", Color(1.0f, 0.0f, 0.0f, 1.0f));
    ResetDrift();
}

void DriftPointController::OnCollisionEnter(const Collision& collision) {
    if (Time::time <= lastcrash) return;
    // Light contacts open this one-second window too, so a series of knocks is judged by its
    // first.
    lastcrash = Time::time + 1.0f;
    if (currentDriftTime > 0.0f && Vec3::Magnitude(collision.relativeVelocity) >= kFailingImpact)
        FailedDrift();
}

void DriftPointController::ResetDrift() {
    currentDriftPoints = 0.0f;
    currentDriftTime = 0.0f;
    driftMultiplier = 1;
    lastMultiply = multiplyRate;
}

void DriftPointController::Announce(const std::string& text, const Color& color) {
    race::RaceObserver::TellAll([&](race::RaceObserver& o) { o.OnDriftInfo(*this, text, color); });
}

}  // namespace control
