/*
 * Loads the shipped tracks without starting a game and checks the data built from them. Each track
 * becomes a layout, and in the first test the layout becomes geometry; both report their own
 * problems through Check, and limits on length, checkpoints, props, brake zones and lap time are
 * tested on top. The second test compares climb and slowest bend between tracks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/track/track_geometry.h"
#include "content/track/track_layout.h"
#include "content/track/track_loader.h"
#include "engine/core/math.h"

namespace {

using namespace content;

TEST(ShippedTracksTest, EveryTrackLoadsBuildsAndPassesItsChecks) {
    std::vector<std::string> errors;
    auto tracks = TrackLoader::LoadAll(&errors);
    // Each error is a failure that does not stop the test, so one run reports them all.
    for (const auto& e : errors)
        ADD_FAILURE() << e;
    ASSERT_GE(tracks.size(), 3u);
    std::set<std::string> names;
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.name);
        names.insert(t.name);
        TrackLayout layout(t);
        float length = layout.line().Length();
        EXPECT_GE(length, 1500.0f);
        EXPECT_LE(length, 4000.0f);
        for (const auto& p : layout.Check())
            ADD_FAILURE() << p;
        TrackGeometry geometry(layout);
        for (const auto& p : geometry.Check(layout))
            ADD_FAILURE() << p;

        EXPECT_GE(layout.gridSlots.size(), 8u);
        EXPECT_FALSE(layout.brakeZones.empty()) << "no slow bends found";
        EXPECT_FALSE(layout.nitroTriggers.empty()) << "no long straights found";
        int traps = 0;
        for (const auto& c : layout.checkpoints)
            traps += c.speedTrap;
        // Speed traps sit in the same list as ordinary checkpoints. With one trap and three others
        // as minimums, a track needs at least four entries.
        EXPECT_GE(traps, 1);
        EXPECT_GE(layout.checkpoints.size() - static_cast<size_t>(traps), 3u);
        EXPECT_FALSE(layout.cameraSpots.empty());
        for (int v = 0; v < kEnvironmentVariants; ++v)
            EXPECT_GE(layout.props[static_cast<size_t>(v)].size(), 20u)
                << kEnvironmentNames[static_cast<size_t>(v)];

        // Checkpoint times add up to more than the ideal lap and less than three of them.
        float total = 0;
        for (const auto& c : layout.checkpoints)
            total += c.timeToAdd;
        // For an ideal lap of 60 s the sum must lie strictly between 60 and 180 s.
        EXPECT_GT(total, layout.estimatedLapTime);
        EXPECT_LT(total, layout.estimatedLapTime * 3);
        // Brake zones ask for less than the bends' own limit would allow on the straights.
        for (const auto& z : layout.brakeZones) {
            EXPECT_GT(z.targetSpeed, 20.0f);
            EXPECT_LT(z.targetSpeed, TrackLayout::kAiTopSpeed * 0.9f);
        }
        std::cout << t.name << ": " << static_cast<int>(length) << " m, "
                  << layout.brakeZones.size() << " brake zones, " << layout.nitroTriggers.size()
                  << " nitro triggers, " << layout.checkpoints.size() << " checkpoints, lap about "
                  << static_cast<int>(layout.estimatedLapTime) << " s, terrain "
                  << geometry.terrain.countX << "x" << geometry.terrain.countZ << "\n";
    }
    // The set drops repeated names, so the sizes match only if every track has its own.
    EXPECT_EQ(tracks.size(), names.size());
}

// Tracks are picked by position, so reordering what LoadAll returns breaks this test: index 0 is
// the seaside circuit, 1 the hill course and 2 the street circuit.
TEST(ShippedTracksTest, TracksDifferInCharacter) {
    auto tracks = TrackLoader::LoadAll();
    ASSERT_GE(tracks.size(), 3u);
    // The seaside circuit is the fastest, the street circuit the slowest bends, and the hill
    // course has the most climb.
    float climb[3], slowest[3];
    for (int i = 0; i < 3; ++i) {
        TrackLayout layout(tracks[static_cast<size_t>(i)]);
        // Each start value lies far outside real data, so the first sample or zone replaces it.
        // Without brake zones slow would stay at 1e9.
        float lo = 1e9f, hi = -1e9f, slow = 1e9f;
        for (const auto& s : layout.line().samples())
            lo = std::min(lo, s.position.y), hi = std::max(hi, s.position.y);
        for (const auto& z : layout.brakeZones)
            slow = std::min(slow, z.targetSpeed);
        // Climb is the highest sample minus the lowest, not the sum of all ascents.
        climb[i] = hi - lo;
        slowest[i] = slow;
    }
    EXPECT_GT(climb[1], 30.0f);
    EXPECT_GT(climb[1], climb[0]);
    EXPECT_GT(climb[1], climb[2]);
    EXPECT_GT(slowest[0], slowest[2]);
}

}  // namespace
