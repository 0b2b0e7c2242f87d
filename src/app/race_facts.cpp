/*
 * Gathers one racer's figures from its statistics and the components reached through it, and
 * writes them rounded into the caller's JSON object.
 */
#include "app/race_facts.h"

#include <cmath>

#include "control/drift_point_controller.h"
#include "engine/core/core.h"
#include "engine/physics/rigidbody.h"
#include "race/statistics.h"

namespace app {

namespace {

/// `value` to `scale`ths (1000: thousandths).
double Rounded(double value, double scale) {
    // With a scale of 1000, 12.34567 becomes 12345.67, rounds to 12346 and comes back as 12.346.
    return std::round(value * scale) / scale;
}

}  // namespace

void AddRaceFacts(const race::Statistics& racer, const std::string& mode, nlohmann::json& out) {
    if (mode == "Drift") {
        const auto* scorer = racer.GetComponent<control::DriftPointController>();
        out["driftPoints"] = scorer ? std::round(scorer->totalDriftPoints) : 0.0;
    }
    if (mode == "SpeedTrap") out["speedTrapSum"] = Rounded(racer.speedRecord, 1000.0);
    // A finishOrder of zero or less means still racing; both keys are written anyway, as null.
    if (racer.finishOrder > 0) {
        out["finishOrder"] = racer.finishOrder;
        out["sinceFinish"] = Rounded(engine::Time::time - racer.finishedAt, 1000.0);
    } else {
        out["finishOrder"] = nullptr;
        out["sinceFinish"] = nullptr;
    }
    const auto* body = racer.GetComponent<engine::Rigidbody>();
    // Metres per second times 3.6 gives km/h, kept to one decimal; without a body it is 0.
    out["speed"] = body ? Rounded(engine::Vec3::Magnitude(body->velocity()) * 3.6, 10.0) : 0.0;
    out["longestStall"] = Rounded(racer.longestStall, 100.0);
}

}  // namespace app
