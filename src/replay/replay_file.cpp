#include "replay/replay_file.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/file_reader.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/platform/durable_file.h"

namespace replay {

using namespace engine;

namespace {

constexpr char kGhostMagic[8] = {'L', 'L', 'G', 'H', 'O', 'S', 'T', '\0'};
constexpr char kReplayMagic[8] = {'L', 'L', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint32_t kVersion = 1;
constexpr size_t kMaxName = 256;
constexpr size_t kFrameBytes = 17 * 4;
constexpr uint32_t kMaxRacers = 100;

/// True when the 17 values of a frame (position, rotation, velocity, spin, inputs) are what a
/// vehicle on a track can have.
bool Plausible(const float (&v)[17]) {
    using namespace FrameLimits;
    for (float x : v)
        if (!std::isfinite(x)) return false;
    for (int a = 0; a < 3; ++a)
        if (std::fabs(v[a]) > kPosition) return false;
    const float norm = v[3] * v[3] + v[4] * v[4] + v[5] * v[5] + v[6] * v[6];
    if (norm < 0.9f || norm > 1.1f) return false;
    if (v[7] * v[7] + v[8] * v[8] + v[9] * v[9] > kSpeed * kSpeed) return false;
    if (v[10] * v[10] + v[11] * v[11] + v[12] * v[12] > kSpin * kSpin) return false;
    for (int i = 13; i < 17; ++i)
        if (std::fabs(v[i]) > 1.0f) return false;
    return true;
}

/// FNV-1a, 64 bits.
uint64_t Checksum(const char* data, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        // The cast keeps bytes of 0x80 and above from being sign-extended, which would flip the
        // upper bits of the hash on platforms where char is signed.
        h ^= static_cast<unsigned char>(data[i]);
        // The product is meant to wrap at 64 bits, which unsigned arithmetic defines.
        h *= 1099511628211ull;
    }
    return h;
}

class Writer {
  public:
    void Bytes(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    }
    void I16(int16_t v) {
        const uint16_t u = static_cast<uint16_t>(v);
        out.push_back(static_cast<char>(u & 0xff));
        out.push_back(static_cast<char>(u >> 8));
    }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void Text(const std::string& s) {
        U32(static_cast<uint32_t>(s.size()));
        out += s;
    }
    void Frame(const VehicleState& f) {
        const float values[17] = {f.Position.x,
                                  f.Position.y,
                                  f.Position.z,
                                  f.Rotation.x,
                                  f.Rotation.y,
                                  f.Rotation.z,
                                  f.Rotation.w,
                                  f.Velocity.x,
                                  f.Velocity.y,
                                  f.Velocity.z,
                                  f.AngularVelocity.x,
                                  f.AngularVelocity.y,
                                  f.AngularVelocity.z,
                                  f.Throttle,
                                  f.Brake,
                                  f.Handbrake,
                                  f.Steer};
        for (float v : values)
            F32(v);
    }
    void Vehicle(const RecordedVehicle& v, bool named) {
        if (named) Text(v.name);
        Text(v.vehicle);
        F32(kRecordStep);
        U64(v.frames.size());
        U8(v.chassis.empty() ? 0 : 1);
        F32(v.chassisRest.x);
        F32(v.chassisRest.y);
        for (size_t i = 0; i < v.frames.size(); ++i)
            Frame(v.frames[i]);
        for (size_t i = 0; i < v.chassis.size(); ++i)
            I16(v.chassis[i].lean);
    }
    std::string Finish() { return WithChecksum(std::move(out)); }
    std::string out;
};

class Reader {
  public:
    Reader(const std::string& bytes, size_t end) : s_(bytes), end_(end) {}
    bool ok() const { return ok_; }
    size_t left() const { return end_ - at_; }
    bool Take(void* p, size_t n) {
        if (!ok_ || left() < n) return ok_ = false;
        std::memcpy(p, s_.data() + at_, n);
        at_ += n;
        return true;
    }
    uint8_t U8() {
        uint8_t v = 0;
        Take(&v, 1);
        return v;
    }
    uint32_t U32() {
        unsigned char b[4] = {};
        Take(b, 4);
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    uint64_t U64() {
        const uint64_t lo = U32();
        return lo | (static_cast<uint64_t>(U32()) << 32);
    }
    int16_t I16() {
        unsigned char b[2] = {};
        Take(b, 2);
        return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    }
    float F32() { return std::bit_cast<float>(U32()); }
    std::string Text() {
        const uint32_t n = U32();
        if (n > kMaxName || n > left()) {
            ok_ = false;
            return {};
        }
        std::string out(s_.data() + at_, n);
        at_ += n;
        return out;
    }
    /// One vehicle's frames; at most `maxFrames` of them.
    bool Vehicle(RecordedVehicle& v, bool named, uint64_t maxFrames, std::string* why) {
        if (named) v.name = Text();
        v.vehicle = Text();
        const float step = F32();
        const uint64_t count = U64();
        const uint8_t hasChassis = U8();
        // One read after the other: the order of a call's arguments is not fixed.
        v.chassisRest.x = F32();
        v.chassisRest.y = F32();
        if (!ok_) return Fail(why, "it ends early");
        if (step != kRecordStep) return Fail(why, "it was recorded with another physics step");
        const uint64_t perFrame = kFrameBytes + (hasChassis ? 2 : 0);
        if (count > maxFrames) return Fail(why, "it holds more frames than the game records");
        if (hasChassis > 1 || count * perFrame > left()) return Fail(why, "it ends early");
        if (!std::isfinite(v.chassisRest.x) || !std::isfinite(v.chassisRest.y) ||
            std::fabs(v.chassisRest.x) > 360.0f || std::fabs(v.chassisRest.y) > 360.0f)
            return Fail(why, "it holds a chassis pose no vehicle has");
        float values[17];
        for (uint64_t i = 0; i < count; ++i) {
            for (float& x : values)
                x = F32();
            if (!Plausible(values))
                return Fail(why, Str("frame ", i, " holds values no vehicle on a track can have"));
            v.frames.push_back(VehicleState(Vector3(values[0], values[1], values[2]),
                                            Quaternion(values[6], values[3], values[4], values[5]),
                                            Vector3(values[7], values[8], values[9]),
                                            Vector3(values[10], values[11], values[12]), values[13],
                                            values[14], values[15], values[16]));
        }
        if (hasChassis)
            for (uint64_t i = 0; i < count; ++i) {
                MotorbikeChassisState c;
                c.lean = I16();
                if (c.lean < -FrameLimits::kLean || c.lean > FrameLimits::kLean)
                    return Fail(why, "it holds a lean no chassis has");
                v.chassis.push_back(c);
            }
        return ok_ || Fail(why, "it ends early");
    }
    static bool Fail(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }

  private:
    const std::string& s_;
    size_t end_;
    size_t at_ = 0;
    bool ok_ = true;
};

/// Checks magic, checksum and version; the body lies between the header and the checksum.
bool OpenBody(const std::string& bytes, const char (&magic)[8], const char* kind, size_t* end,
              std::string* why) {
    // The size is tested first so that the comparison stays inside the string.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), magic, 8) != 0)
        return Reader::Fail(why, std::string("it is not a ") + kind + " file");
    // The smallest file is magic, version and checksum: 8 + 4 + 8 = 20 bytes. In a file of 100
    // bytes the checksum takes bytes 92 to 99 and covers 0 to 91.
    if (bytes.size() < 8 + 4 + 8) return Reader::Fail(why, "it ends early");
    *end = bytes.size() - 8;
    uint64_t stored = 0;
    for (size_t i = 0; i < 8; ++i)
        stored |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[*end + i])) << (8 * i);
    if (stored != Checksum(bytes.data(), *end))
        return Reader::Fail(why, "it is damaged (its checksum does not match)");
    return true;
}

}  // namespace

std::string WithChecksum(std::string body) {
    Writer w;
    w.U64(Checksum(body.data(), body.size()));
    body += w.out;  // in place: a replay's bytes are never copied whole
    return body;
}

std::string EncodeGhost(const GhostFile& ghost) {
    Writer w;
    w.Bytes(kGhostMagic, 8);
    w.U32(kVersion);
    w.Text(ghost.track);
    w.F32(ghost.lapTime);
    w.Vehicle(ghost.lap, false);
    return w.Finish();
}

std::string EncodeReplay(const ReplayFile& replay) {
    Writer w;
    w.Bytes(kReplayMagic, 8);
    w.U32(kVersion);
    w.Text(replay.track);
    w.Text(replay.mode);
    w.Text(replay.vehicle);
    w.U32(replay.seed);
    w.U32(static_cast<uint32_t>(replay.laps));
    w.U32(static_cast<uint32_t>(replay.opponents));
    w.U32(static_cast<uint32_t>(replay.racers.size()));
    for (const RecordedVehicle& racer : replay.racers)
        w.Vehicle(racer, true);
    w.U32(static_cast<uint32_t>(replay.results.size()));
    w.Bytes(replay.results.data(), replay.results.size());
    return w.Finish();
}

std::optional<GhostFile> DecodeGhost(const std::string& bytes, std::string* why) {
    size_t end = 0;
    if (!OpenBody(bytes, kGhostMagic, "ghost", &end, why)) return std::nullopt;
    Reader r(bytes, end);
    char magic[8];
    r.Take(magic, 8);
    const uint32_t version = r.U32();
    if (version != kVersion) {
        Reader::Fail(why, "it was written by another version of the game");
        return std::nullopt;
    }
    GhostFile ghost;
    ghost.track = r.Text();
    ghost.lapTime = r.F32();
    if (!r.ok() || !r.Vehicle(ghost.lap, false, kMaxGhostSteps, why)) {
        if (why && why->empty()) *why = "it ends early";
        return std::nullopt;
    }
    if (!std::isfinite(ghost.lapTime) || ghost.lapTime <= 0.0f || ghost.lapTime > 86400.0f ||
        r.left() != 0) {
        Reader::Fail(why, "it is damaged");
        return std::nullopt;
    }
    return ghost;
}

std::optional<ReplayFile> DecodeReplay(const std::string& bytes, std::string* why) {
    size_t end = 0;
    if (!OpenBody(bytes, kReplayMagic, "replay", &end, why)) return std::nullopt;
    Reader r(bytes, end);
    char magic[8];
    r.Take(magic, 8);
    if (r.U32() != kVersion) {
        Reader::Fail(why, "it was written by another version of the game");
        return std::nullopt;
    }
    ReplayFile replay;
    replay.track = r.Text();
    replay.mode = r.Text();
    replay.vehicle = r.Text();
    replay.seed = r.U32();
    replay.laps = static_cast<int>(r.U32());
    replay.opponents = static_cast<int>(r.U32());
    const uint32_t count = r.U32();
    if (!r.ok() || count > kMaxRacers) {
        Reader::Fail(why, r.ok() ? "it holds more racers than a race can" : "it ends early");
        return std::nullopt;
    }
    replay.racers.resize(count);
    uint64_t steps = 0;
    for (RecordedVehicle& racer : replay.racers) {
        if (!r.Vehicle(racer, true, kMaxReplaySteps - steps, why)) return std::nullopt;
        steps += racer.frames.size();
    }
    const uint32_t resultsSize = r.U32();
    if (!r.ok() || resultsSize != r.left()) {
        Reader::Fail(why, "it ends early");
        return std::nullopt;
    }
    replay.results.resize(resultsSize);
    r.Take(replay.results.data(), resultsSize);
    return replay;
}

namespace {
template <class T, class Decode>
std::optional<T> LoadFile(const std::string& path, const char* kind, size_t maxBytes, Decode decode,
                          std::string* error) {
    std::string why;
    const std::string named = std::string("the ") + kind + " file " + Utf8::Quoted(path);
    // Only a regular file, and its size is looked at before a byte of it is read.
    std::optional<std::string> bytes = FileReader::ReadRegular(path, maxBytes, &why);
    if (!bytes) {
        if (error) *error = named + " " + why;
        return std::nullopt;
    }
    std::optional<T> out = decode(*bytes, &why);
    if (!out && error) *error = named + " was ignored: " + why;
    return out;
}
}  // namespace

bool SaveGhost(const std::string& path, const GhostFile& ghost, std::string* error) {
    return WriteFileDurably(path, EncodeGhost(ghost), error);
}

std::optional<GhostFile> LoadGhost(const std::string& path, std::string* error) {
    return LoadFile<GhostFile>(path, "ghost", kMaxGhostFileBytes, DecodeGhost, error);
}

bool SaveReplay(const std::string& path, const ReplayFile& replay, std::string* error) {
    // Where the player asked for it: into a folder that exists, never over anything but a file.
    return WriteFileDurably(path, EncodeReplay(replay), error, false);
}

std::optional<ReplayFile> LoadReplay(const std::string& path, std::string* error) {
    return LoadFile<ReplayFile>(path, "replay", kMaxReplayFileBytes, DecodeReplay, error);
}

}  // namespace replay
