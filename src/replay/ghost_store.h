#pragma once

#include <string>

namespace replay {

class GhostVehicle;

/// The best time-trial lap of each track and vehicle, kept between runs as a ghost file in the
/// folder "ghosts" beside the preference store. Without a store file (a store kept in memory)
/// nothing is kept.
namespace GhostStore {

/// Where the ghosts live; "" when nothing is kept. Tests may point it elsewhere.
std::string Directory();
inline std::string directoryOverride;
/// The file of one track and vehicle (names made safe for a file name).
std::string PathFor(const std::string& track, const std::string& vehicle);
/// Puts the kept lap of `track` and `vehicle` into the ghost's cache and sets its
/// `storedLapTime`. False when there is none; a file that cannot be used is reported in one
/// line and ignored.
bool LoadInto(GhostVehicle& ghost, const std::string& track, const std::string& vehicle);
/// Keeps the ghost's cached lap of `lapTime` seconds as the best of `track` and `vehicle`.
/// A failure is reported in one line; the race goes on.
bool Save(const GhostVehicle& ghost, const std::string& track, const std::string& vehicle,
          float lapTime);

}  // namespace GhostStore

}  // namespace replay
