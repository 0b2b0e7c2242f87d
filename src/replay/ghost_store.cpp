#include "replay/ghost_store.h"

#include <cctype>
#include <filesystem>

#include "engine/core/core.h"
#include "engine/core/utf8.h"
#include "engine/platform/prefs.h"
#include "replay/ghost_vehicle.h"
#include "replay/replay_file.h"

namespace replay {

using namespace engine;

// The override wins over the preference path. A preference path with no folder part gives the
// relative folder "ghosts".
std::string GhostStore::Directory() {
    if (!directoryOverride.empty()) return directoryOverride;
    const std::string& prefs = Prefs::path();
    if (prefs.empty()) return "";
    const std::filesystem::path parent = std::filesystem::path(prefs).parent_path();
    return (parent.empty() ? std::filesystem::path("ghosts") : parent / "ghosts").string();
}

std::string GhostStore::PathFor(const std::string& track, const std::string& vehicle) {
    // Names come from our own content, but a file name must never climb out of the folder.
    auto safe = [](const std::string& name) {
        // Letters, digits and '-' stay and each other byte becomes '_', dots and slashes included:
        // "../a b" turns into "___a_b".
        std::string out;
        for (unsigned char c : name)
            out += std::isalnum(c) || c == '-' ? static_cast<char>(c) : '_';
        return out.empty() ? std::string("_") : out;
    };
    const std::string dir = Directory();
    if (dir.empty()) return "";
    return (std::filesystem::path(dir) / (safe(track) + "." + safe(vehicle) + ".ghost")).string();
}

bool GhostStore::LoadInto(GhostVehicle& ghost, const std::string& track,
                          const std::string& vehicle) {
    const std::string path = PathFor(track, vehicle);
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec)) return false;
    std::string error;
    std::optional<GhostFile> file = LoadGhost(path, &error);
    if (file && (file->track != track || file->lap.vehicle != vehicle)) {
        error = "the ghost file " + Utf8::Quoted(path) + " was ignored: it belongs to " +
                Utf8::Quoted(file->track) + " / " + Utf8::Quoted(file->lap.vehicle);
        file.reset();
    }
    if (file && file->lap.frames.size() < 2) {
        error = "the ghost file " + Utf8::Quoted(path) + " was ignored: it holds no lap";
        file.reset();
    }
    if (!file) {
        Log::Warning(error);
        return false;
    }
    ghost.vehicleStateCache = std::move(file->lap.frames);
    ghost.motorbikeChassisStateCache = std::move(file->lap.chassis);
    if (!ghost.motorbikeChassisStateCache.empty() &&
        ghost.motorbikeChassisStateCache.size() != ghost.vehicleStateCache.size())
        ghost.motorbikeChassisStateCache.clear();
    ghost.chassisRest = file->lap.chassisRest;
    ghost.storedLapTime = file->lapTime;
    Log::Info("Ghost loaded : " + Utf8::Quoted(path));
    return true;
}

bool GhostStore::Save(const GhostVehicle& ghost, const std::string& track,
                      const std::string& vehicle, float lapTime) {
    const std::string path = PathFor(track, vehicle);
    // The negated test also refuses a NaN lap time. Nothing is compared with a lap already on
    // file, so the caller decides what counts as best.
    if (path.empty() || ghost.vehicleStateCache.size() < 2 || !(lapTime > 0.0f)) return false;
    GhostFile file;
    file.track = track;
    file.lapTime = lapTime;
    file.lap.vehicle = vehicle;
    file.lap.frames = ghost.vehicleStateCache;
    if (ghost.motorbikeChassisStateCache.size() == ghost.vehicleStateCache.size())
        file.lap.chassis = ghost.motorbikeChassisStateCache;
    file.lap.chassisRest = ghost.chassisRest;
    std::string error;
    if (!SaveGhost(path, file, &error)) {
        Log::Warning("The best lap could not be kept: " + error);
        return false;
    }
    return true;
}

}  // namespace replay
