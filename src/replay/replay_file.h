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

/// Bytes one recorded step of one racer takes in a file (its vehicle frame and chassis lean).
inline constexpr size_t kStepFileBytes = 17 * 4 + 2;
/// The most recorded steps a replay holds, all its racers together: 512 MiB of frames, an hour
/// and a half of a 20-racer race. A recording stops there (with one warning), so that every
/// replay the game writes is one it reads back.
inline constexpr size_t kMaxReplaySteps = (size_t{512} << 20) / kStepFileBytes;
/// The most steps of a ghost's lap: an hour.
inline constexpr size_t kMaxGhostSteps = 100 * 60 * 60;
/// Largest files read: the frames at their limit and room for names and results. Larger ones
/// are refused before a byte of them is read.
inline constexpr size_t kMaxReplayFileBytes = kMaxReplaySteps * kStepFileBytes + (size_t{4} << 20);
inline constexpr size_t kMaxGhostFileBytes = kMaxGhostSteps * kStepFileBytes + 4096;

/// What a recorded frame may hold: what a vehicle on a track can do. A file with anything
/// else is refused whole.
namespace FrameLimits {
/// Metres from the origin along each axis (tracks lie within 20 km of it).
inline constexpr float kPosition = 30000.0f;
/// Metres a second (1800 km/h).
inline constexpr float kSpeed = 500.0f;
/// Radians a second (a vehicle's body turns at most a few).
inline constexpr float kSpin = 50.0f;
/// Hundredths of a degree of chassis lean.
inline constexpr int kLean = 18000;
}  // namespace FrameLimits

/// The little-endian file forms: magic, version, track, vehicle(s), step, frame count, frames,
/// and a checksum of everything before it.
std::string EncodeGhost(const GhostFile& ghost);
std::string EncodeReplay(const ReplayFile& replay);
/// `body` (a file's bytes up to its checksum) with the checksum that closes a file appended.
std::string WithChecksum(std::string body);
/// Nothing, with `error` set to one plain reason, for a damaged, truncated, foreign or
/// newer file, or one holding values no race could have (see `FrameLimits`).
std::optional<GhostFile> DecodeGhost(const std::string& bytes, std::string* error);
std::optional<ReplayFile> DecodeReplay(const std::string& bytes, std::string* error);

/// Reading and writing files of those forms (writes are durable: temporary file, flush,
/// rename). Only regular files within the size limits above are read. Errors are one line
/// naming the file (quoted). A replay is written only to a new or regular file, into a folder
/// that exists; a ghost's folder is made when missing.
bool SaveGhost(const std::string& path, const GhostFile& ghost, std::string* error);
std::optional<GhostFile> LoadGhost(const std::string& path, std::string* error);
bool SaveReplay(const std::string& path, const ReplayFile& replay, std::string* error);
std::optional<ReplayFile> LoadReplay(const std::string& path, std::string* error);

}  // namespace replay
