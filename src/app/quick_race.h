#pragma once

#include <string>

#include "app/command_line.h"

namespace app {

/// Checks the quick-race options against the shipped tracks and vehicles; "" when they are
/// fine, else one line naming the valid values. Sets `scene` to the track's race scene.
std::string CheckQuickRace(const CommandLine& cl, std::string* scene);
/// Stores the race preferences the race scene loads (the store must be open).
void StoreQuickRace(const CommandLine& cl);
/// The lines printed by --list-tracks and --list-vehicles.
std::string TrackList();
std::string VehicleList();

/// True once every racer of the loaded race has finished or been knocked out, or the player's
/// race is over in a drift race. A time trial never ends by itself; with
/// `timeTrialEndsAfterLaps` it is over once the player has driven the race's laps.
bool RaceIsOver(bool timeTrialEndsAfterLaps = false);
/// After the first frame of a quick race: "" when its scene runs a race with racers, else one
/// line saying what is wrong (a race without racers would never end).
std::string QuickRaceProblem();
/// The results of the loaded race as JSON (see the command line's --results).
std::string ResultsJson(const std::string& track, const std::string& mode, unsigned seed);

}  // namespace app
