#pragma once

#include <optional>
#include <string>
#include <vector>

#include "replay/vehicle_state.h"

namespace replay {

/// The recorded steps of one vehicle, as a file keeps them.
struct RecordedVehicle {
    std::string name;
    std::string vehicle;
    FrameList<VehicleState> frames;
    /// Empty for a vehicle without a leaning chassis; else one per frame.
    FrameList<MotorbikeChassisState> chassis;
    engine::Vector2 chassisRest{0.0f};
};

/// A best lap kept between runs, of one track and vehicle (`lap.vehicle`).
struct GhostFile {
    std::string track;
    /// Seconds of the lap.
    float lapTime = 0.0f;
    RecordedVehicle lap;
};

/// A finished race: how to set it up again, every racer's steps and the race's results.
struct ReplayFile {
    std::string track;
    std::string mode;
    /// The player's vehicle.
    std::string vehicle;
    unsigned seed = 0;
    /// As the race was asked for: 0 for the track's own lap count, -1 for the default field.
    int laps = 0;
    int opponents = -1;
    /// The results as the race wrote them (JSON text).
    std::string results;
    std::vector<RecordedVehicle> racers;
};

/// Seconds per recorded step; a file made with another step is refused.
inline constexpr float kRecordStep = 0.01f;

/// The little-endian file forms: magic, version, track, vehicle(s), step, frame count, frames,
/// and a checksum of everything before it.
std::string EncodeGhost(const GhostFile& ghost);
std::string EncodeReplay(const ReplayFile& replay);
/// Nothing, with `error` set to one plain reason, for a damaged, truncated, foreign or
/// newer file.
std::optional<GhostFile> DecodeGhost(const std::string& bytes, std::string* error);
std::optional<ReplayFile> DecodeReplay(const std::string& bytes, std::string* error);

/// Reading and writing files of those forms (writes are durable: temporary file, flush,
/// rename). Errors are one line naming the file.
bool SaveGhost(const std::string& path, const GhostFile& ghost, std::string* error);
std::optional<GhostFile> LoadGhost(const std::string& path, std::string* error);
bool SaveReplay(const std::string& path, const ReplayFile& replay, std::string* error);
std::optional<ReplayFile> LoadReplay(const std::string& path, std::string* error);

}  // namespace replay
