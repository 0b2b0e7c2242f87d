// Feeds arbitrary bytes to the ghost reader, as they are and with the checksum that makes them
// look whole (so that the fuzzer reaches the frames). The reader must never crash, hang or
// touch memory it does not own; a ghost it gives back holds only what a vehicle can do.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/replay_file.h"

namespace {
bool Plausible(const replay::RecordedVehicle& v) {
    for (size_t i = 0; i < v.frames.size(); ++i) {
        const replay::VehicleState f = v.frames[i];
        if (!(std::fabs(f.Position.x) <= replay::FrameLimits::kPosition) ||
            !(std::fabs(f.AngularVelocity.y) <= replay::FrameLimits::kSpin) ||
            !(std::fabs(f.Throttle) <= 1.0f))
            return false;
    }
    return v.chassis.empty() || v.chassis.size() == v.frames.size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& input : {bytes, replay::WithChecksum(bytes)}) {
        std::string why;
        const std::optional<replay::GhostFile> ghost = replay::DecodeGhost(input, &why);
        if (ghost.has_value() == !why.empty()) std::abort();  // exactly one of the two
        if (ghost && (!Plausible(ghost->lap) || !(ghost->lapTime > 0.0f))) std::abort();
    }
    return 0;
}
