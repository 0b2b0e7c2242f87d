#include "content/track/centreline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/track/track_loader.h"

namespace {

using namespace content;
using engine::Vector3;

// The grid search skips rings of empty cells; it must still find the nearest sample for points
// on the road, inside the loop, far off beyond the grid and on every side of it.
TEST(CentrelineTest, NearestMatchesASearchOfEverySample) {
    std::vector<std::string> errors;
    const auto tracks = TrackLoader::LoadAll(&errors);
    ASSERT_FALSE(tracks.empty());
    for (const auto& track : tracks) {
        SCOPED_TRACE(track.name);
        const Centreline line(track);
        const auto& s = line.samples();
        engine::Vector2 lo(1e30f), hi(-1e30f);
        for (const auto& c : s) {
            lo = glm::min(lo, engine::Vector2(c.position.x, c.position.z));
            hi = glm::max(hi, engine::Vector2(c.position.x, c.position.z));
        }
        const engine::Vector2 span = hi - lo;
        uint32_t state = 12345;
        auto unit = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        for (int k = 0; k < 3000; ++k) {
            // From 60 % of the track's size beyond its box on every side to the middle.
            const float x = lo.x + span.x * (unit() * 2.2f - 0.6f);
            const float z = lo.y + span.y * (unit() * 2.2f - 0.6f);
            const Vector3 p(x, 0.0f, z);
            float dist = -1.0f;
            const int got = line.Nearest(p, &dist);
            float best = 1e30f;
            for (const auto& c : s)
                best = std::min(best, std::hypot(c.position.x - x, c.position.z - z));
            ASSERT_GE(got, 0);
            const auto& g = s[static_cast<size_t>(got)];
            ASSERT_NEAR(std::hypot(g.position.x - x, g.position.z - z), best, 1e-3f)
                << "at " << x << ", " << z;
            ASSERT_NEAR(dist, best, 1e-3f);
        }
    }
}

}  // namespace
