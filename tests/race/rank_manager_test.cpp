/*
 * Checks how racers are ordered into standings and given ranks, along with drift medals and the
 * tutorial button. The fixture tests build a race, write completion, rank and speed onto the
 * racers by hand, then step the harness. One step is enough to reorder racerRanks, which Order()
 * reads, while racers still riding get their new rank from a periodic refresh, so those checks
 * step for longer. Build must run before Set and Order, because it fills the racer list and the
 * RankManager pointer.
 */
#include <gtest/gtest.h>

#include "test_track.h"

namespace race_test {
namespace {

using race::ProgressTracker;
using race::RankManager;
using race::Statistics;

/// A four-racer race whose completions the test sets by hand.
class RankFixture : public ::testing::Test {
  protected:
    void Build(RaceManager::RaceType type = RaceManager::RaceType::Circuit) {
        t.Build({}, [&](RaceManager& r) {
            r._raceType = type;
            r.totalLaps = 10;
        });
        racers = t.Racers();
        // With the trackers off, the completions written by Set stay as the test left them. This
        // has to follow t.Build, whose first frame spawns the racers.
        for (Statistics* s : racers)
            s->GetComponent<ProgressTracker>()->SetEnabled(false);
        ranks = RankManager::instance.Get();
    }
    void Set(Statistics* s, float completion, int rank, float speed = 0.0f) {
        s->GetComponent<ProgressTracker>()->raceCompletion = completion;
        s->rank = rank;
        s->speedRecord = speed;
    }
    std::vector<Statistics*> Order() const {
        std::vector<Statistics*> out;
        // Only the first currentRacers entries are read, so a knocked-out racer is not part of the
        // result once the count has been refreshed.
        for (int i = 0; i < ranks->currentRacers; ++i)
            out.push_back(ranks->racerRanks[i].racer->GetComponent<Statistics>());
        return out;
    }
    RaceTest t;
    std::vector<Statistics*> racers;
    RankManager* ranks = nullptr;
};

TEST_F(RankFixture, EqualCompletionKeepsTheBetterRankedRacerAhead) {
    Build();
    ASSERT_EQ(racers.size(), 4u);
    EXPECT_EQ(ranks->totalRacers, 4);
    EXPECT_EQ(ranks->racerRanks.size(), 4u);
    // Racers 0 and 1 tie at 20, and the old ranks 3 and 2 put racer 1 ahead. The old rank decides
    // nothing else: racer 3 held rank 1 but drops to last with completion 5.
    Set(racers[0], 20.0f, 3);
    Set(racers[1], 20.0f, 2);
    Set(racers[2], 30.0f, 4);
    Set(racers[3], 5.0f, 1);
    t.harness.Step();
    EXPECT_EQ(Order(), (std::vector<Statistics*>{racers[2], racers[1], racers[0], racers[3]}));
    t.harness.StepSeconds(0.6f);
    EXPECT_EQ(racers[2]->rank, 1);
    EXPECT_EQ(racers[1]->rank, 2);
    EXPECT_EQ(racers[0]->rank, 3);
    EXPECT_EQ(racers[3]->rank, 4);
}

TEST_F(RankFixture, SpeedTrapOrdersBySpeedSums) {
    Build(RaceManager::RaceType::SpeedTrap);
    // Completion and speed sums give different orders here: by completion racer 0 would lead, by
    // speed (400, 300, 200, 100) it comes last.
    Set(racers[0], 90.0f, 1, 100.0f);
    Set(racers[1], 80.0f, 2, 400.0f);
    Set(racers[2], 70.0f, 3, 300.0f);
    Set(racers[3], 60.0f, 4, 200.0f);
    t.harness.Step();
    EXPECT_EQ(Order(), (std::vector<Statistics*>{racers[1], racers[2], racers[3], racers[0]}));
}

TEST_F(RankFixture, KnockedOutRacerKeepsItsRankWhileTheOthersMoveUp) {
    Build();
    Set(racers[0], 90.0f, 0);
    Set(racers[1], 80.0f, 0);
    Set(racers[2], 70.0f, 0);
    Set(racers[3], 60.0f, 0);
    t.harness.StepSeconds(0.6f);
    ASSERT_EQ(racers[1]->rank, 2);

    racers[1]->knockedOut = true;
    ranks->RefreshRacerCount();
    EXPECT_EQ(ranks->currentRacers, 3);
    EXPECT_EQ(ranks->totalRacers, 4);
    // Racer 2 rises from 70 to 85, above the 80 of the knocked-out racer. It takes rank 2, which
    // racer 1 also keeps, so ranks are not unique once somebody is out.
    Set(racers[2], 85.0f, racers[2]->rank);
    t.harness.StepSeconds(1.1f);
    EXPECT_EQ(racers[0]->rank, 1);
    EXPECT_EQ(racers[2]->rank, 2);
    EXPECT_EQ(racers[3]->rank, 3);
    EXPECT_EQ(racers[1]->rank, 2);
}

// Places of finishers come from the order they crossed the line, not from standings that are
// refreshed every half second: a photo finish 0.01 s apart comes out right, and a racer still
// riding whose completion looks high stays behind every finisher.
TEST_F(RankFixture, FinishersRankFirstInTheOrderTheyCrossedTheLine) {
    Build();
    Set(racers[0], 99.0f, 1);
    Set(racers[1], 98.0f, 2);
    Set(racers[2], 97.0f, 3);
    Set(racers[3], 96.0f, 4);
    t.harness.StepSeconds(0.6f);
    // Racer 3 and then racer 2 cross the line within a hundredth of a second, their ranks still
    // those of the last refresh; racer 0 stays on the road short of the line.
    racers[3]->FinishRace();
    t.harness.Step();
    racers[2]->FinishRace();
    // FinishRace assigns the place at once, with no refresh in between: racer 3 jumps from rank 4
    // to 1, then racer 2 from 3 to 2.
    EXPECT_EQ(racers[3]->rank, 1);
    EXPECT_EQ(racers[2]->rank, 2);
    EXPECT_LT(racers[3]->finishTime, racers[2]->finishTime + 0.0001f);
    t.harness.Step();
    EXPECT_EQ(Order(), (std::vector<Statistics*>{racers[3], racers[2], racers[0], racers[1]}));
    t.harness.StepSeconds(0.6f);
    EXPECT_EQ(racers[3]->rank, 1);
    EXPECT_EQ(racers[2]->rank, 2);
    EXPECT_EQ(racers[0]->rank, 3);
    EXPECT_EQ(racers[1]->rank, 4);
    // Two racers have finished, so racer 1 takes place 3 although racer 0 has the higher
    // completion (99 against 98). Racer 0 slips to 4 at the next refresh.
    racers[1]->FinishRace();
    EXPECT_EQ(racers[1]->rank, 3);
    t.harness.StepSeconds(0.6f);
    EXPECT_EQ(racers[0]->rank, 4);
}

TEST(RankManagerDrift, MedalRanksFollowTheThresholds) {
    RaceManager race;
    // Each threshold belongs to the better medal: 10000 still gives 1, while 9999 gives 2. Rank 4
    // stands for no medal.
    const std::pair<float, int> cases[] = {{12000.0f, 1}, {10000.0f, 1}, {9999.0f, 2}, {5000.0f, 2},
                                           {4999.0f, 3},  {1000.0f, 3},  {999.0f, 4},  {0.0f, 4}};
    for (const auto& [points, rank] : cases)
        EXPECT_EQ(RankManager::DriftMedalRank(points, race), rank) << points;
}

TEST(RankManagerDrift, ALoneDrifterWithoutPointsHasNoMedal) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r._raceType = RaceManager::RaceType::Drift; });
    t.harness.StepSeconds(0.6f);
    ASSERT_EQ(t.Racers().size(), 1u);
    // By position a lone racer would be first; a drift race ranks by points instead, and none
    // means 4.
    EXPECT_EQ(t.Player()->rank, 4);
}

TEST(RankManagerTutorial, ButtonHidesTheOverlayAndResumes) {
    RaceTest t;
    t.Build({});
    GameObject* overlay = GameObject::Create("Tutorial");
    RankManager::instance->tutorialObjects.emplace_back(overlay);
    Time::timeScale = 0.0f;
    RankManager::instance->ButtonPressedTut();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(Time::timeScale, 1.0f);
}

}  // namespace
}  // namespace race_test
