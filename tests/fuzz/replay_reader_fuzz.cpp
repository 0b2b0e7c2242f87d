// Feeds arbitrary bytes to the replay reader, as they are and with the checksum that makes them
// look whole. The reader must never crash, hang or touch memory it does not own, and gives
// either a replay within the limits of one or one reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& input : {bytes, replay::WithChecksum(bytes)}) {
        std::string why;
        const std::optional<replay::ReplayFile> replay = replay::DecodeReplay(input, &why);
        if (replay.has_value() == !why.empty()) std::abort();
        if (!replay) continue;
        size_t steps = 0;
        for (const replay::RecordedVehicle& racer : replay->racers) {
            steps += racer.frames.size();
            for (size_t i = 0; i < racer.frames.size(); ++i)
                if (!(std::fabs(racer.frames[i].Velocity.z) <= replay::FrameLimits::kSpeed))
                    std::abort();
        }
        if (steps > replay::kMaxReplaySteps) std::abort();
    }
    return 0;
}
