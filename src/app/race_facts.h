#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace race {
class Statistics;
}

namespace app {

/// Adds what the results of a quick race tell of one racer beyond its place and times: its drift
/// points ("driftPoints", Drift races) or speed-trap sum ("speedTrapSum", SpeedTrap races), its
/// place in the order of finishing ("finishOrder", null while racing), the seconds from its
/// finish to the end of the run ("sinceFinish", null while racing), its speed at the end of the
/// run in km/h ("speed") and the longest time it went without getting further along the route
/// and without a respawn ("longestStall", seconds).
void AddRaceFacts(const race::Statistics& racer, const std::string& mode, nlohmann::json& out);

}  // namespace app
