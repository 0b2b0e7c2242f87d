// Feeds arbitrary bytes to the track loader as a track file's text. The loader must never crash,
// hang or touch memory it does not own, and must give either a track or one message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/track/track_loader.h"
#include "engine/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEcho(false);
        return true;
    }();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const content::TrackLoadResult r = content::TrackLoader::LoadText(text, "fuzz.json");
    if (r.track.has_value() == !r.error.empty()) std::abort();  // exactly one of the two
    if (r.track && (r.track->name.empty() || static_cast<int>(r.track->centreline.size()) <
                                                 content::TrackLoader::kMinPoints))
        std::abort();
    return 0;
}
