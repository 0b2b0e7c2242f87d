#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"

namespace replay {
struct ReplayFile;
}

namespace app {

/// For --replay: reads the saved race and gives the quick-race options that set the same race
/// up again (track, mode, laps, opponents, vehicle, seed). "" when fine, else one line.
std::string PrepareReplayRun(const CommandLine& cl, CommandLine* race,
                             std::shared_ptr<replay::ReplayFile>* file);

/// For --save-replay: writes the loaded race's recording with its set-up and `results` (the
/// JSON of the results). "" when written, else one line.
std::string SaveRaceReplay(const CommandLine& cl, const std::string& track, const std::string& mode,
                           unsigned seed, const std::string& results);

}  // namespace app
