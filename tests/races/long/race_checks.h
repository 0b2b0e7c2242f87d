#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "race_process.h"

namespace races_test {

/// "P3 Name (Vehicle)", for failure messages.
std::string Who(const nlohmann::json& racer);

/// What every whole race must get right, whatever its mode:
/// - racers who finished are placed above every racer still riding (speed-trap races are placed
///   by their sums instead), in the order they crossed the line, and in races without knockouts
///   by their finish times;
/// - a best lap is a real lap: above zero and no longer than the racer's whole race;
/// - nobody sat more than `maxStallSeconds` without getting further along the route and without
///   being put back on it;
/// - when the player finished, the end of the race has run before the results were written:
///   the tutorial flag is stored, the level after the track's is unlocked, and the stored best lap
///   of the track is the player's best lap of this race.
void CheckRaceRules(const RaceOutcome& race, double maxStallSeconds = 20.0);

/// A racer whose race ended at the line and who is handed to nobody brakes to a stop: every
/// racer who finished more than `afterSeconds` before the end of the run stands still.
void CheckFinishersStop(const nlohmann::json& racers, double afterSeconds = 15.0);

}  // namespace races_test
