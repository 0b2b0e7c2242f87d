#include <gtest/gtest.h>

#include "test_track.h"

namespace race_test {
namespace {

using race::ProgressTracker;

TEST(ProgressTracker, CompletionRoundsHalvesToTheEvenHundredth) {
    const std::pair<float, float> cases[] = {
        {10.125f, 10.12f}, {10.375f, 10.38f}, {33.333333f, 33.33f}, {-0.004f, 0.0f}};
    for (const auto& [raw, rounded] : cases)
        EXPECT_FLOAT_EQ(ProgressTracker::RoundCompletion(raw), rounded) << raw;
}

/// A one-racer race whose player can be put anywhere relative to its progress point.
class ProgressFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        t.Build({}, [](RaceManager& r) {
            r.totalRacers = 1;
            r.totalLaps = 3;
        });
        player = t.Player();
        tracker = player->GetComponent<ProgressTracker>();
        tracker->speed = 0.0f;
    }
    /// Puts the racer `ahead` metres along the route from its progress point and runs a frame.
    void PlaceAndStep(float ahead) {
        race::RoutePoint p = t.Circuit()->GetRoutePoint(tracker->progressDistance);
        Vector3 at = p.position + p.direction * ahead;
        player->transform()->SetPosition(at);
        tracker->lastPosition = at;
        t.harness.Step();
    }
    RaceTest t;
    race::Statistics* player = nullptr;
    ProgressTracker* tracker = nullptr;
};

TEST_F(ProgressFixture, ProgressPointClosesHalfTheGapAndTrailsUpToFiveMetres) {
    struct Case {
        float start, ahead, expect;
    };
    // Ahead of the point moves it on by half the gap; more than 5 m behind pulls it back by
    // half; within 0..5 m behind it stays.
    const Case cases[] = {{0.0f, -3.0f, 0.0f},
                          {0.0f, -10.0f, -5.0f},
                          {100.0f, 4.0f, 102.0f},
                          {100.0f, -5.0f, 100.0f}};
    for (const Case& c : cases) {
        tracker->progressDistance = c.start;
        PlaceAndStep(c.ahead);
        EXPECT_NEAR(tracker->progressDistance, c.expect, 1e-3f) << c.start << " " << c.ahead;
    }
}

TEST_F(ProgressFixture, TargetRunsAheadAlongTheRoute) {
    tracker->progressDistance = 30.0f;
    PlaceAndStep(0.0f);
    race::RoutePoint ahead = t.Circuit()->GetRoutePoint(30.0f + 20.0f);
    EXPECT_LT(Vec3::Distance(tracker->target->position(), ahead.position), 0.05f);
    EXPECT_GT(Vec3::Dot(tracker->target->forward(), ahead.direction), 0.99f);
    EXPECT_EQ(player->target.Get(), tracker->target.Get());
}

TEST_F(ProgressFixture, CompletionIsPinnedWhenFinishedAndFrozenWhenOut) {
    const float lap = t.Circuit()->Length();
    player->lap = 2;
    tracker->progressDistance = 1.5f * lap;
    PlaceAndStep(0.0f);
    EXPECT_NEAR(tracker->raceCompletion, 50.0f, 0.01f);

    player->knockedOut = true;
    tracker->progressDistance = 2.0f * lap;
    PlaceAndStep(0.0f);
    EXPECT_NEAR(tracker->raceCompletion, 50.0f, 0.01f);

    player->finishedRace = true;
    PlaceAndStep(0.0f);
    EXPECT_EQ(tracker->raceCompletion, 100.0f);
}

// The progress point can run on ahead of a racer held up before the line: until the line
// counts the lap, the racer's completion stays short of that lap's end, so it can never rank with
// or above the racers that have finished.
TEST_F(ProgressFixture, CompletionStaysShortOfTheEndOfTheLapBeingRidden) {
    struct Case {
        int lap;
        float lapsCovered, expect;
    };
    const Case cases[] = {{1, 0.5f, 16.67f}, {1, 1.3f, 33.32f},   {2, 1.5f, 50.0f},
                          {3, 3.4f, 99.99f}, {3, 2.999f, 99.97f}, {7, 5.0f, 99.99f}};
    for (const Case& c : cases) {
        player->lap = c.lap;
        tracker->progressDistance = c.lapsCovered * t.Circuit()->Length();
        PlaceAndStep(0.0f);
        EXPECT_NEAR(tracker->raceCompletion, c.expect, 0.005f) << c.lap << " " << c.lapsCovered;
    }
}

// The progress point is kept while the progress distance stands still: once the route is
// rebuilt through moved nodes, the same distance gives the new route's point.
TEST_F(ProgressFixture, AStandingProgressPointFollowsARebuiltRoute) {
    tracker->progressDistance = 100.0f;
    PlaceAndStep(-2.0f);
    ASSERT_EQ(tracker->progressDistance, 100.0f);
    for (Transform* node : t.Circuit()->Nodes())
        node->SetPosition(node->position() + Vector3(10, 0, 0));
    t.Circuit()->CachePositionsAndDistances();
    PlaceAndStep(-2.0f);
    ASSERT_EQ(tracker->progressDistance, 100.0f);
    const race::RoutePoint want = t.Circuit()->GetRoutePoint(100.0f);
    EXPECT_EQ(tracker->progressPoint().position, want.position);
    EXPECT_EQ(tracker->progressPoint().direction, want.direction);
}

TEST_F(ProgressFixture, SpeedHoldsWhilePaused) {
    tracker->speed = 12.0f;
    Time::timeScale = 0.0f;
    player->transform()->SetPosition(player->transform()->position() + Vector3(5, 0, 0));
    t.harness.Step(3);
    EXPECT_EQ(tracker->speed, 12.0f);
}

TEST(ProgressTrackerLifetime, TargetGoesWithItsRacer) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r.totalRacers = 1; });
    auto* tracker = t.Player()->GetComponent<ProgressTracker>();
    Ref<Transform> target = tracker->target;
    ASSERT_TRUE(target);
    Destroy(t.Player()->gameObject());
    t.harness.Step(2);
    EXPECT_FALSE(target);
}

}  // namespace
}  // namespace race_test
