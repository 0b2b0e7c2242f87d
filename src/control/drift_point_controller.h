#pragma once

#include "engine/core/core.h"
#include "race/drift_score.h"
#include "vehicles/drift_flag.h"

namespace engine {
class Rigidbody;
}
namespace race {
class Statistics;
}
namespace vehicles {
class Car_Controller;
}

namespace control {

/// Scores the player's slides in drift races: points grow while the vehicle slides fast
/// enough, a multiplier rises with the slide's length, and a drift is banked once the slide has
/// stopped for `driftSuccessTime` (a hard hit throws it away). Motorbikes do not take part.
class DriftPointController : public vehicles::DriftFlag, public race::DriftScore {
    ENGINE_COMPONENT(DriftPointController)
  public:
    engine::Ref<race::Statistics> stats;
    engine::Ref<vehicles::Car_Controller> controller;
    engine::Ref<engine::Rigidbody> rigid;
    /// mph; slower slides do not score.
    float minDriftSpeed = 10.0f;
    /// Seconds without sliding after which a drift is banked.
    float driftSuccessTime = 3.0f;
    /// Seconds of drift per multiplier step.
    float multiplyRate = 5.0f;
    int maxMultiply = 10;
    int driftMultiplier = 1;
    /// Drift time (s) at which the multiplier next rises.
    float lastMultiply = 5.0f;
    /// Banked points of the race.
    float totalDriftPoints = 0.0f;
    /// Points of the drift in progress, before the multiplier.
    float currentDriftPoints = 0.0f;
    /// Seconds of the drift in progress.
    float currentDriftTime = 0.0f;
    /// Largest banked drift score (points × multiplier).
    float bestDrift = 0.0f;
    /// Longest banked drift, seconds.
    float longestDrift = 0.0f;
    /// Seconds since sliding stopped.
    float driftSuccessCounter = 0.0f;
    /// Game time before which collisions are ignored.
    double lastcrash = 0.0;
    bool countedLastDrift = false;
    bool countedFinalDrift = false;

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// Banks the drift in progress and announces it.
    void SuccessfulDrift();
    /// Throws the drift in progress away and announces it.
    void FailedDrift();
    /// Raises the multiplier once the drift has lasted past `lastMultiply`.
    void CountDriftMultiplier();

    float TotalDriftPoints() const override { return totalDriftPoints; }

  private:
    void ResetDrift();
    void Announce(const std::string& text, const engine::Color& color);
};

}  // namespace control
