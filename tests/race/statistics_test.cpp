#include <gtest/gtest.h>

#include "data/pref_keys.h"
#include "engine/physics/collider.h"
#include "engine/platform/prefs.h"
#include "harness/lock_holder.h"
#include "test_track.h"

namespace race_test {
namespace {

using race::ProgressTracker;
using race::Statistics;
using RaceType = RaceManager::RaceType;

/// A one-racer race whose player's look-ahead target the test moves by hand.
class StatisticsFixture : public ::testing::Test {
  protected:
    void Build(const std::function<void(RaceManager&)>& configure = {}, TrackShape shape = {}) {
        t.Build(shape, [&](RaceManager& r) {
            r.totalRacers = 1;
            r.totalLaps = 10;
            // The caller's settings run last and so override the defaults above, as when a test
            // asks for two racers or two laps.
            if (configure) configure(r);
        });
        player = t.Player();
        // A running tracker would move the target itself; switched off, it leaves the target where
        // TargetOnNode puts it.
        player->GetComponent<ProgressTracker>()->SetEnabled(false);
    }
    /// Puts the target on node `n` and runs a frame.
    void TargetOnNode(int n) {
        player->target->SetPosition(player->path[n]->position());
        t.harness.Step();
    }
    // Passes every node in index order, one frame each. Afterwards passedAllNodes is set and node
    // 0 is due again, which is the state a counted crossing needs.
    void DriveLoop() {
        for (size_t n = 0; n < player->path.size(); ++n)
            TargetOnNode(static_cast<int>(n));
    }
    void StartRace() {
        // A fatal assertion in a helper only leaves the helper, so if the race has not started
        // within 10 seconds the calling test is marked failed but carries on.
        ASSERT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f));
    }
    RaceTest t;
    Statistics* player = nullptr;
};

TEST_F(StatisticsFixture, NodesPassInOrderAndRememberTheOneBefore) {
    TrackShape shape;
    shape.nodes = 10;
    Build({}, shape);
    ASSERT_EQ(player->path.size(), 10u);
    EXPECT_EQ(player->lastPassedNode.Get(), player->path[0].Get());

    // Node 2 is skipped while node 0 is due.
    TargetOnNode(2);
    EXPECT_EQ(player->currentNodeNumber, 0);
    TargetOnNode(0);
    // lastPassedNode trails the node just passed by one and wraps round the ring: passing node 0
    // gives node 9, and passing node 3 below gives node 2.
    EXPECT_EQ(player->lastPassedNode.Get(), player->path[9].Get());
    for (int n = 1; n <= 3; ++n)
        TargetOnNode(n);
    EXPECT_EQ(player->currentNodeNumber, 4);
    EXPECT_EQ(player->lastPassedNode.Get(), player->path[2].Get());
    EXPECT_FALSE(player->passedAllNodes);
    for (int n = 4; n <= 9; ++n)
        TargetOnNode(n);
    EXPECT_TRUE(player->passedAllNodes);
    EXPECT_EQ(player->currentNodeNumber, 0);
}

// A node is passed within the register distance as the target's own axes measure it: a target
// scaled up, itself or by a parent, reaches further than the world distance.
TEST_F(StatisticsFixture, NodesPassWithinTheDistanceInTheTargetsOwnAxes) {
    Build();
    struct Case {
        float metres, scale;
        bool parentScaled, passes;
    };
    const Case cases[] = {{9.5f, 1.0f, false, true},  {10.5f, 1.0f, false, false},
                          {15.0f, 2.0f, false, true}, {15.0f, 1.0f, true, true},
                          {8.0f, 0.5f, false, false}, {30.0f, 1.0f, false, false}};
    Transform* target = player->target.Get();
    Transform* parent = GameObject::Create("Scaled parent")->transform();
    parent->SetLocalScale(Vector3(2.0f));
    for (const Case& c : cases) {
        target->SetParent(c.parentScaled ? parent : nullptr, false);
        target->SetLocalScale(Vector3(c.scale));
        player->currentNodeNumber = 0;
        player->target->SetPosition(player->path[0]->position() + Vector3(c.metres, 0, 0));
        t.harness.Step();
        EXPECT_EQ(player->currentNodeNumber, c.passes ? 1 : 0)
            << c.metres << " m at scale " << c.scale << (c.parentScaled ? " under a parent" : "");
    }
}

TEST_F(StatisticsFixture, FinishLineCountsALapOnlyAfterTheWholeLoop) {
    Build();
    // Before the loop is ridden the line counts nothing, so the lap stays 1.
    player->TriggerEntered(t.finishLine);
    EXPECT_EQ(player->lap, 1);
    DriveLoop();
    player->TriggerEntered(t.finishLine);
    // The first crossing uses up passedAllNodes, so a second one straight after it adds no lap.
    player->TriggerEntered(t.finishLine);
    EXPECT_EQ(player->lap, 2);
    EXPECT_FALSE(player->passedAllNodes);
    // A plain object without the finish tag never counts.
    DriveLoop();
    GameObject* other = GameObject::Create("Wall");
    player->TriggerEntered(other);
    EXPECT_EQ(player->lap, 2);
    // The wall did not use up the ridden loop, so the same object counts as soon as it carries the
    // tag. The track's own line is tagged "FinishLine", so both tags are accepted.
    other->tag = "Finish";
    player->TriggerEntered(other);
    EXPECT_EQ(player->lap, 3);
}

TEST_F(StatisticsFixture, LapsFinishTheRacePastTheLastOne) {
    Build([](RaceManager& r) { r.totalLaps = 2; });
    StartRace();
    for (int i = 0; i < 2; ++i) {
        DriveLoop();
        player->TriggerEntered(t.finishLine);
    }
    // The lap number goes one past totalLaps: it starts at 1 and two counted crossings make it 3,
    // which ends the race.
    EXPECT_EQ(player->lap, 3);
    EXPECT_TRUE(player->finishedRace);
    EXPECT_TRUE(t.race->raceCompleted);
    EXPECT_FALSE(player->prevLapTime.empty());
}

TEST_F(StatisticsFixture, BestLapIsKeptForTheRaceAndStoredForTheTrack) {
    Build();
    // The keys end in the scene name, which is "TestTrack" unless Build is given another one.
    const std::string floatKey = std::string(data::kBestTimeFloat) + "TestTrack";
    const std::string textKey = std::string(data::kBestTime) + "TestTrack";
    struct Lap {
        float seconds, expectBest, expectStored;
    };
    // 62.5 becomes the first best, 63 is slower and changes nothing, 60 replaces it, and an equal
    // 60 leaves it as it is. The lap timer returns to zero every time, whether or not the lap was
    // a best.
    const Lap laps[] = {
        {62.5f, 62.5f, 62.5f}, {63.0f, 62.5f, 62.5f}, {60.0f, 60.0f, 60.0f}, {60.0f, 60.0f, 60.0f}};
    for (const Lap& lap : laps) {
        player->lapTimeCounter = lap.seconds;
        player->NewLap();
        EXPECT_FLOAT_EQ(player->bestLapCounter, lap.expectBest);
        EXPECT_FLOAT_EQ(Prefs::GetFloat(floatKey), lap.expectStored);
        EXPECT_EQ(Prefs::GetString(textKey), RaceManager::FormatTime(lap.expectStored));
        EXPECT_EQ(player->lapTimeCounter, 0.0f);
    }
    // 60 seconds read as one minute, and four calls of NewLap take the lap from 1 to 5.
    EXPECT_EQ(player->bestLapTime, "01:00:00");
    EXPECT_EQ(player->lap, 5);
}

// The best time's text and number are one commit: with the store locked by another program
// they wait in the queue as one write, so a kill can never leave one without the other.
TEST_F(StatisticsFixture, TheBestTimeIsStoredInOneCommit) {
    Build();
    testing_support::LockHolder other(Prefs::path());
    ASSERT_TRUE(other.locked());
    player->lapTimeCounter = 62.5f;
    player->NewLap();
    EXPECT_EQ(Prefs::PendingWrites(), 1);
    other.Release();
    Prefs::RetryPending();
    EXPECT_EQ(Prefs::PendingWrites(), 0);
    EXPECT_FLOAT_EQ(Prefs::GetFloat(std::string(data::kBestTimeFloat) + "TestTrack"), 62.5f);
}

// A count-down lap timer shows the time left; the best lap and the stored best of the track are
// the time the lap took, and a broken stored value gives way to a real one.
TEST(StatisticsCountDown, LapsAndBestsAreTheTimeTheLapsTook) {
    const std::string floatKey = std::string(data::kBestTimeFloat) + "TestTrack";
    for (RaceType type : {RaceType::Checkpoints, RaceType::Elimination}) {
        SCOPED_TRACE(race::RaceTypeName(type));
        RaceTest t;
        t.Build({}, [type](RaceManager& r) {
            r._raceType = type;
            r.totalRacers = 1;
            // Both limits are far above the roughly 10 seconds ridden below, so the count-down
            // cannot run out and knock the player out during the test.
            r.initialCheckpointTime = 100.0f;
            r.eliminationTime = 1000.0f;
        });
        Statistics* player = t.Player();
        player->GetComponent<ProgressTracker>()->SetEnabled(false);
        // A negative time is smaller than any real lap, so a plain comparison would keep it for
        // good. The first lap of about 4.05 seconds has to replace it.
        Prefs::SetFloat(floatKey, -135.47f);
        ASSERT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f));
        t.harness.StepSeconds(4.05f);
        player->NewLap();
        EXPECT_NEAR(player->prevLapCounter, 4.05f, 0.05f);
        EXPECT_EQ(player->prevLapTime.substr(0, 5), "00:04");
        EXPECT_NEAR(player->bestLapCounter, 4.05f, 0.05f);
        EXPECT_NEAR(Prefs::GetFloat(floatKey), 4.05f, 0.05f);
        t.harness.StepSeconds(6.0f);
        player->NewLap();
        // The second lap is measured from the end of the first: 6 seconds, not the 10.05 since the
        // start. Being slower, it leaves both bests at 4.05.
        EXPECT_NEAR(player->prevLapCounter, 6.0f, 0.05f);
        EXPECT_NEAR(player->bestLapCounter, 4.05f, 0.05f);
        EXPECT_NEAR(Prefs::GetFloat(floatKey), 4.05f, 0.05f);
        EXPECT_EQ(Prefs::GetString(std::string(data::kBestTime) + "TestTrack").substr(0, 5),
                  "00:04");
    }
}

// The trigger covers the road; the line runs on beside it, and a racer that crosses there, after
// riding the loop, has done its lap. Crossing backwards, far off the line or before the loop is
// ridden counts nothing.
TEST_F(StatisticsFixture, FinishLineCountsWhereverTheRacerCrossesIt) {
    // The ring runs along +x through the line at node 0; the trigger spans 7 m each side.
    Build([this](RaceManager&) {
        // Build has already created the finish line when this callback runs, and the scene has not
        // woken up yet. Turned to face +x, the line's forward axis follows the route and its right
        // axis runs along the line itself.
        GameObject* line = t.finishLine;
        line->transform()->SetRotation(Quat::LookRotation(Vector3(1, 0, 0)));
        auto* box = line->AddComponent<BoxCollider>();
        box->size = Vector3(14.0f, 6.0f, 2.0f);
        box->isTrigger = true;
    });
    StartRace();
    GameObject* line = t.finishLine;
    const Vector3 centre = line->transform()->position();
    const Vector3 side = line->transform()->right();
    struct Case {
        float beside;    ///< metres along the line from its centre
        float from, to;  ///< metres along the route from the line, before and after a frame
        bool rideLoop;
        int lapsCounted;
    };
    // The trigger reaches 7 m to each side, so 15 m and -30 m lie outside it and still count,
    // while 120 m is too far. The last two cases repeat the 15 m crossing, once backwards and once
    // without the loop ridden. At 0 m the racer crosses within the trigger's width and must still
    // gain exactly one lap.
    const Case cases[] = {
        {0.0f, -1.0f, 1.0f, true, 1},   {15.0f, -1.0f, 1.0f, true, 1},
        {-30.0f, -0.5f, 0.3f, true, 1}, {120.0f, -1.0f, 1.0f, true, 0},
        {15.0f, 1.0f, -1.0f, true, 0},  {15.0f, -1.0f, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.beside << " m beside, " << c.from << " to " << c.to);
        if (c.rideLoop) DriveLoop();
        // Read before the racer is moved to its starting spot, so a lap wrongly counted for that
        // jump would also show up in the difference.
        const int lap = player->lap;
        player->transform()->SetPosition(centre + side * c.beside +
                                         line->transform()->forward() * c.from);
        // This frame lets the racer settle on the near side of the line, so the next one sees a
        // move from there across it rather than a jump from the previous case.
        t.harness.Step();
        player->transform()->SetPosition(centre + side * c.beside +
                                         line->transform()->forward() * c.to);
        t.harness.Step();
        EXPECT_EQ(player->lap - lap, c.lapsCounted);
        // Clear the loop again before the next case.
        player->passedAllNodes = false;
        // Cases that count no lap leave the loop marked as ridden, which would let the last case
        // score. The due node needs no reset, since DriveLoop ends with node 0 due.
        std::fill(player->passednodes.begin(), player->passednodes.end(), false);
    }
}

TEST_F(StatisticsFixture, OpponentsStoreNoTrackBest) {
    Build([](RaceManager& r) { r.totalRacers = 2; });
    for (Statistics* s : t.Racers())
        if (s != player) {
            s->lapTimeCounter = 50.0f;
            s->NewLap();
            // An opponent still keeps its own best for the race; only the stored track record is
            // left untouched.
            EXPECT_FLOAT_EQ(s->bestLapCounter, 50.0f);
        }
    EXPECT_FALSE(Prefs::HasKey(std::string(data::kBestTimeFloat) + "TestTrack"));
}

TEST_F(StatisticsFixture, CountDownTimerCarriesOverAndTimesOut) {
    TrackShape shape;
    shape.checkpointNodes = {4, 8};
    Build([](RaceManager& r) { r._raceType = RaceType::Checkpoints; }, shape);
    StartRace();
    t.harness.StepSeconds(3.0f);
    // The clock starts at 10 seconds, so 3 seconds of riding leave 7.
    EXPECT_NEAR(player->lapTimeCounter, 7.0f, 0.05f);

    player->TriggerEntered(t.checkpoints[0]);
    // Entering the same checkpoint twice in a lap pays once: 7 + 10 = 17, not 27.
    player->TriggerEntered(t.checkpoints[0]);
    EXPECT_NEAR(player->lapTimeCounter, 17.0f, 0.05f);
    EXPECT_EQ(player->checkpoint, 1);

    player->NewLap();
    EXPECT_EQ(player->lap, 2);
    EXPECT_NEAR(player->lapTimeCounter, 17.0f, 0.05f);
    // A new lap makes the checkpoint count again.
    player->TriggerEntered(t.checkpoints[0]);
    EXPECT_EQ(player->checkpoint, 2);

    // The second visit brought the clock to about 27 seconds, so 27.1 seconds run it out. After
    // the knock-out the total time stops as well.
    t.harness.StepSeconds(27.1f);
    EXPECT_TRUE(player->knockedOut);
    const float total = player->totalTimeCounter;
    t.harness.StepSeconds(1.0f);
    EXPECT_EQ(player->totalTimeCounter, total);
}

TEST_F(StatisticsFixture, SpeedTrapsSumTheReadings) {
    TrackShape shape;
    shape.checkpointNodes = {3, 6};
    Build([](RaceManager& r) { r._raceType = RaceType::SpeedTrap; }, shape);
    auto* car = player->GetComponent<vehicles::Car_Controller>();
    car->currentSpeed = 120.0f;
    player->TriggerEntered(t.checkpoints[0]);
    car->currentSpeed = 95.0f;
    player->TriggerEntered(t.checkpoints[1]);
    // The repeated entry adds nothing: 120 + 95 = 215, where counting it again would give 310.
    player->TriggerEntered(t.checkpoints[1]);
    EXPECT_FLOAT_EQ(player->speedRecord, 215.0f);
}

TEST_F(StatisticsFixture, CheckpointsDoNothingInOtherModes) {
    TrackShape shape;
    shape.checkpointNodes = {3};
    Build({}, shape);
    // The track does hold a checkpoint, but in this mode the racer's own list stays empty and
    // entering it at speed 100 records nothing.
    EXPECT_TRUE(player->checkpoints.empty());
    player->GetComponent<vehicles::Car_Controller>()->currentSpeed = 100.0f;
    player->TriggerEntered(t.checkpoints[0]);
    EXPECT_EQ(player->speedRecord, 0.0f);
}

TEST_F(StatisticsFixture, TimersRunOnlyOnceTheRaceStarted) {
    Build();
    // Two seconds still fall within the countdown, so the timers have not moved.
    t.harness.StepSeconds(2.0f);
    EXPECT_EQ(player->lapTimeCounter, 0.0f);
    EXPECT_EQ(player->currentLapTime, "00:00:00");
    StartRace();
    t.harness.StepSeconds(1.5f);
    EXPECT_NEAR(player->lapTimeCounter, 1.5f, 0.02f);
    EXPECT_EQ(player->totalRaceTime, RaceManager::FormatTime(player->totalTimeCounter));
}

TEST_F(StatisticsFixture, LyingOnItsSideForFiveSecondsCallsForARespawn) {
    Build();
    player->transform()->SetRotation(Quat::Euler(0, 0, 90));
    t.harness.StepSeconds(4.9f);
    EXPECT_NEAR(player->reviveTimer, 4.9f, 0.02f);
    t.harness.StepSeconds(0.2f);
    // The timer starts over on reaching 5 seconds; without that it would read about 5.1 here.
    // Below, a roll of only 20 degrees clears it within a frame.
    EXPECT_LT(player->reviveTimer, 0.2f);
    player->transform()->SetRotation(Quat::Euler(0, 0, 20));
    t.harness.Step();
    EXPECT_EQ(player->reviveTimer, 0.0f);
}

TEST_F(StatisticsFixture, FinishedRacerIsHandedOnOrStopped) {
    Build([](RaceManager& r) { r._raceType = RaceType::Sprint; });
    player->FinishRace();
    // A second call must leave a finished racer finished.
    player->FinishRace();
    EXPECT_TRUE(player->finishedRace);
    EXPECT_TRUE(t.race->raceCompleted);
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

TEST_F(StatisticsFixture, WrongWayNeedsTheWindowAndSpeedForASecond) {
    Build();
    struct Case {
        float yaw, metresPerSecond;
        bool expect;
    };
    // The target faces yaw 0; the racer's yaw gives the difference.
    const Case cases[] = {{200.0f, 20.0f, true}, {240.0f, 20.0f, false}, {121.0f, 6.0f, true},
                          {229.0f, 5.5f, true},  {200.0f, 4.0f, false},  {100.0f, 20.0f, false}};
    for (const Case& c : cases) {
        // Each case has to build up its own second. The flag must also drop on the first frame
        // after this reset, or the assertion below would fail following a case that ended with it
        // set.
        player->wrongwayTimer = 0.0f;
        player->target->SetRotation(Quat::identity);
        player->transform()->SetRotation(Quat::Euler(0, c.yaw, 0));
        bool seen = false;
        for (int frame = 0; frame < 150; ++frame) {
            // Moving the transform by hand gives the racer its speed. The divisor takes a frame as
            // 1/125 s, so 20 m/s is 0.16 m a frame, 120 frames are 0.96 s and all 150 are 1.2 s.
            player->transform()->SetPosition(player->transform()->position() +
                                             Vector3(c.metresPerSecond / 125.0f, 0, 0));
            t.harness.Step();
            // Not before a second of it.
            if (frame < 120) {
                ASSERT_FALSE(player->goingWrongway) << c.yaw << " " << frame;
            }
            seen = seen || player->goingWrongway;
        }
        EXPECT_EQ(seen, c.expect) << c.yaw << " at " << c.metresPerSecond;
    }
}

}  // namespace
}  // namespace race_test
