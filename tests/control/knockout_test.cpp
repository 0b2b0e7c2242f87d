/*
 * Runs whole races on the small ring to check who is knocked out, when, and what the race does
 * next, and how a respawn treats the racer. Tests pick the race type through Build's configure
 * function, step past the start, and then move racers or call the race manager directly. Time
 * passes only through the harness, so checks sit just before and just after the moment a timer is
 * due. Ranks are refreshed twice a second, so a test that moves racers must step past a refresh
 * before it relies on the order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control_fixture.h"
#include "engine/core/layers.h"
#include "engine/input/input_system.h"

namespace {

using namespace engine;
using control_test::ControlRace;
using race::RaceManager;

// Racers stand still unless a test moves them, so the standings keep their grid order and the
// last-placed racer is the one furthest back.

TEST(KnockoutTest, EliminationEveryThirtySecondsUntilOneRacerIsLeft) {
    // Four racers and a 30 second period mean knockouts at 30, 60 and 90 seconds, after which the
    // player is the one left.
    ControlRace t;
    RaceManager* race = t.Build(4, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Elimination;
        r.eliminationTime = 30.0f;
        r.showRaceInfoMessages = true;
    });
    // Keep the player in front so it is never the last.
    t.RunToStart();
    race::Statistics* player = t.Player();
    // Measured from the start of the race, since the time before it does not count towards the
    // first elimination.
    const float start = Time::time;
    // Takes seconds since the start, not a length of time to wait, so the calls below must come in
    // rising order.
    auto runTo = [&](float seconds) {
        t.harness.StepUntil([&] { return Time::time - start >= seconds; }, seconds + 5.0f);
    };
    // The others stay behind the start line on the grid, so 40 metres along the route puts the
    // player clearly in front.
    player->transform()->SetPosition(t.RoutePoint(40.0f));
    // 0.2 seconds either side of the 30 second mark shows that the knockout comes neither early
    // nor late.
    runTo(29.8f);
    EXPECT_EQ(0, t.KnockedOut());
    runTo(30.2f);
    EXPECT_EQ(1, t.KnockedOut());
    EXPECT_TRUE(t.harness.log().Contains(" eliminated."));
    runTo(59.8f);
    EXPECT_EQ(1, t.KnockedOut());
    runTo(60.2f);
    EXPECT_EQ(2, t.KnockedOut());
    runTo(90.2f);
    EXPECT_EQ(3, t.KnockedOut());
    EXPECT_FALSE(player->knockedOut);
    // The player outlasted everyone: it finishes as the winner through the end of the race.
    EXPECT_TRUE(player->finishedRace);
    EXPECT_TRUE(race->raceCompleted);
    // Two more periods, at 120 and 150 seconds, must not take the winner once the race is
    // complete.
    runTo(150.0f);
    EXPECT_EQ(3, t.KnockedOut());
    EXPECT_EQ(1, race::RankManager::instance->currentRacers);
}

// A racer through the finish has finished its race: the elimination takes the last of those
// still riding, and with none left nobody goes out.
TEST(KnockoutTest, EliminationNeverTakesARacerThatHasFinished) {
    ControlRace t;
    RaceManager* race = t.Build(3, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Elimination;
        r.eliminationTime = 5.0f;
    });
    t.RunToStart();
    // Lets the standings be written at least once before the last place is asked for.
    t.harness.StepSeconds(1.0f);
    race::Statistics* last = race->GetLastPlace();
    ASSERT_NE(last, nullptr);
    last->FinishRace();
    // Longer than the half second between rank updates, so the standings have taken in the finish.
    t.harness.StepSeconds(0.6f);
    race::Statistics* next = race->GetLastPlace();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, last);
    // 6.6 seconds have now passed since the start: the elimination at 5 is in, the one at 10 is
    // not, so one racer has gone out.
    t.harness.StepSeconds(5.0f);
    EXPECT_FALSE(last->knockedOut);
    EXPECT_TRUE(next->knockedOut);
    // This also reaches the racer that finished earlier, so FinishRace is called on it a second
    // time.
    for (race::Statistics* s : RaceManager::Racers())
        if (!s->knockedOut) s->FinishRace();
    EXPECT_EQ(race->GetLastPlace(), nullptr);
    // Spans two more eliminations with nobody left to take.
    t.harness.StepSeconds(10.0f);
    // Each racer must have exactly one of the two flags: finished or knocked out, not both and not
    // neither.
    for (race::Statistics* s : RaceManager::Racers())
        EXPECT_NE(s->finishedRace, s->knockedOut) << s->racerDetails.racerName;
}

// Places are handed out every half second; a racer knocked out right after being overtaken must
// still go out in last place, not share the place of the racer that passed it.
TEST(KnockoutTest, KnockedOutRacerTakesTheLastPlaceEvenRightAfterAnOvertake) {
    ControlRace t;
    RaceManager* race = t.Build(3, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Elimination;
        // Keeps the timer out of the way; the test does the knocking out itself.
        r.eliminationTime = 1000.0f;
    });
    t.RunToStart();
    t.harness.StepSeconds(1.0f);
    race::Statistics* last = race->GetLastPlace();
    ASSERT_NE(last, nullptr);
    last->rank = 2;  // its place from before the overtake
    // Must correct the rank at once, without waiting for the next update: the check below follows
    // with no step between.
    race->KnockoutRacer(last);
    EXPECT_EQ(3, last->rank);
    // Lets the regular update run again, to show that it does not bring back a shared place.
    t.harness.StepSeconds(1.0f);
    std::vector<int> places;
    for (race::Statistics* s : RaceManager::Racers())
        places.push_back(s->rank);
    // Racers() need not be in order of place, so the places are sorted before they are compared
    // with 1, 2, 3.
    std::sort(places.begin(), places.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3}), places);
}

TEST(KnockoutTest, EliminatedPlayerSeesFailureAndAiRacersKeepBeingEliminated) {
    ControlRace t;
    RaceManager* race = t.Build(4, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Elimination;
        r.eliminationTime = 30.0f;
    });
    t.RunToStart();
    // The opponents pull ahead; the player stays behind on the grid.
    float ahead = 10.0f;
    // Puts the opponents at 10, 20 and 30 metres, which leaves the player last when the first
    // elimination falls due.
    for (race::Statistics* s : t.Opponents()) {
        s->transform()->SetPosition(t.RoutePoint(ahead));
        ahead += 10.0f;
    }
    const float start = Time::time;
    t.harness.StepUntil([&] { return Time::time - start >= 30.2f; }, 40.0f);
    race::Statistics* player = t.Player();
    // An ASSERT, because the checks on the handover to the AI make sense only for a player who is
    // out.
    ASSERT_TRUE(player->knockedOut);
    EXPECT_EQ(RaceManager::RaceState::KnockedOut, race->_raceState);
    EXPECT_TRUE(t.harness.log().Contains("ELIMINATED : You were eliminated from the race."));
    // The AI has the vehicle now, and it passes through the others.
    auto* ai = player->GetComponent<control::OpponentControl>();
    ASSERT_NE(nullptr, ai);
    EXPECT_TRUE(ai->enabled());
    // Exactly one of the two controls may drive the vehicle, so the player's must be off while the
    // AI's is on.
    EXPECT_FALSE(player->GetComponent<control::PlayerControl>()->enabled());
    // Child 0 is the body the fixture hangs under each racer; the layer is set there.
    EXPECT_EQ(Layers::NameToLayer("IgnoreCollision"),
              player->transform()->GetChild(0)->gameObject()->layer);
    EXPECT_FALSE(race->raceCompleted);

    // By 90.2 seconds the player and two opponents are out. One AI racer is left, and unlike a
    // surviving player it does not complete the race.
    t.harness.StepUntil([&] { return Time::time - start >= 90.2f; }, 70.0f);
    EXPECT_EQ(3, t.KnockedOut());
    EXPECT_FALSE(race->raceCompleted);
}

TEST(KnockoutTest, LapKnockoutOutsTheLastWhenTheSecondCompletesALap) {
    ControlRace t;
    RaceManager* race =
        t.Build(3, [](RaceManager& r) { r._raceType = RaceManager::RaceType::LapKnockout; });
    t.RunToStart();
    // Spaced 10 metres apart so that the order is plain: player, first opponent, second opponent.
    t.Player()->transform()->SetPosition(t.RoutePoint(30.0f));
    t.Opponents()[0]->transform()->SetPosition(t.RoutePoint(20.0f));
    t.Opponents()[1]->transform()->SetPosition(t.RoutePoint(10.0f));
    t.harness.StepSeconds(1.0f);  // ranks are written twice a second
    race::Statistics* second = nullptr;
    race::Statistics* third = nullptr;
    // Looks the racers up by their written rank, the value the knockout goes by, and the check on
    // Opponents()[1] then confirms it matches the positions.
    for (race::Statistics* s : RaceManager::Racers()) {
        if (s->rank == 2) second = s;
        if (s->rank == 3) third = s;
    }
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(t.Opponents()[1], third);
    // The test does not set this. Three racers with one going out per lap need 3 - 1 = 2 laps to
    // leave a single one.
    EXPECT_EQ(2, race->totalLaps);
    // Called directly instead of riding a lap. The knockout must happen within this call, as no
    // step follows before the checks.
    second->NewLap();
    EXPECT_TRUE(third->knockedOut);
    EXPECT_FALSE(second->knockedOut);
    EXPECT_EQ(2, race::RankManager::instance->currentRacers);
}

TEST(KnockoutTest, CheckpointsTimerRunningOutTimesThePlayerOut) {
    ControlRace t;
    RaceManager* race = t.Build(2, [](RaceManager& r) {
        r._raceType = RaceManager::RaceType::Checkpoints;
        r.initialCheckpointTime = 2.0f;
    });
    t.RunToStart();
    // Half a second past the 2 second allowance, with no checkpoint reached to extend it.
    t.harness.StepSeconds(2.5f);
    EXPECT_TRUE(t.Player()->knockedOut);
    EXPECT_EQ(RaceManager::RaceState::KnockedOut, race->_raceState);
    EXPECT_TRUE(t.harness.log().Contains("TIMED OUT : You ran out of time."));
    // The timer stays run out for the rest of the half second, yet the message must appear once,
    // not every frame.
    EXPECT_EQ(1, t.harness.log().Count("TIMED OUT"));
}

TEST(KnockoutTest, TextsByMode) {
    struct Case {
        RaceManager::RaceType type;
        std::string title, reason, suffix;
    };
    // Each suffix starts with a space because it follows the racer's name in the message.
    const Case cases[] = {
        {RaceManager::RaceType::Elimination, "ELIMINATED", "You were eliminated from the race.",
         " eliminated."},
        {RaceManager::RaceType::LapKnockout, "KNOCKED OUT", "You were knocked out of the race.",
         " knocked out."},
        {RaceManager::RaceType::Checkpoints, "TIMED OUT", "You ran out of time.", " timed out."},
    };
    for (const Case& c : cases) {
        const auto texts = RaceManager::KnockoutTextsFor(c.type);
        EXPECT_EQ(c.title, texts.title);
        EXPECT_EQ(c.reason, texts.reason);
        EXPECT_EQ(c.suffix, texts.suffix);
    }
}

TEST(RespawnTest, BeforeGoNothingHappens) {
    ControlRace t;
    RaceManager* race = t.Build(2);
    race::Statistics* player = t.Player();
    // Taken by value, so it still holds the old position after the request.
    const Vector3 before = player->transform()->position();
    // RunToStart has not been called, so the race is still before the start and the request must
    // be dropped: no move and no count.
    race->RespawnRacer(player->transform(), t.Opponents()[0]->path[3].Get(), 3.0f);
    t.harness.Step();
    EXPECT_FALSE(race->raceStarted);
    EXPECT_EQ(before, player->transform()->position());
    EXPECT_EQ(0, race->respawnCount);
    EXPECT_EQ(0, player->respawns);
}

TEST(RespawnTest, RespawnedRacerPassesThroughOthersForThreeSecondsAtItsNode) {
    ControlRace t;
    RaceManager* race = t.Build(2);
    t.RunToStart();
    race::Statistics* player = t.Player();
    Transform* node = player->path[5].Get();
    const int ignore = Layers::NameToLayer("IgnoreCollision");
    const int normal = Layers::NameToLayer("Default");
    // The fixture's body object, whose layer decides whether the racer passes through others.
    GameObject* part = player->transform()->GetChild(0)->gameObject();

    race->RespawnRacer(player->transform(), node, 3.0f);
    // The racer is set down 0.1 above the node, facing the way the node does.
    EXPECT_NEAR(
        0.0f,
        Vec3::Distance(node->position() + Vector3(0, 0.1f, 0), player->transform()->position()),
        1e-4f);
    EXPECT_LT(Quat::Angle(node->rotation(), player->transform()->rotation()), 0.1f);
    EXPECT_EQ(ignore, part->layer);
    EXPECT_EQ(player->gameObject()->layer, normal);  // the root keeps its layer
    // Still inside the first three seconds.
    t.harness.StepSeconds(2.8f);
    EXPECT_EQ(ignore, part->layer);
    // A second request in the meantime keeps the racer passing through until it, too, is over.
    race->RespawnRacer(player->transform(), node, 3.0f);
    // 3.2 seconds after the first request, when that one alone would have ended. The second, made
    // at 2.8, runs until 5.8.
    t.harness.StepSeconds(0.4f);
    EXPECT_EQ(ignore, part->layer);
    // At 6.0 seconds the second request is over too, so the layer goes back to what it was.
    t.harness.StepSeconds(2.8f);
    EXPECT_EQ(normal, part->layer);
    EXPECT_EQ(2, player->respawns);  // what the race results report for the racer
}

}  // namespace

namespace {

TEST(RespawnTest, HeldControllerButtonAsksEveryFrameTheKeyOncePerPress) {
    ControlRace t;
    RaceManager* race = t.Build(2);
    t.RunToStart();
    auto* player = t.Player()->GetComponent<control::PlayerControl>();
    auto& input = InputSystem::current()->scripted();

    input.Press(KeyCode::Return);
    // The key stays down for ten frames, but only the press itself may count.
    t.harness.Step(10);
    input.Release(KeyCode::Return);
    t.harness.Step();
    EXPECT_EQ(1, race->respawnCount);

    // Detection goes off before the controller type is set by hand.
    player->autoDetect = false;
    player->inputController = control::InputController::XboxController;
    const int pad = input.ConnectController("Pad");
    input.SetControllerButton(pad, ControllerButton::Y, true);
    t.harness.Step(10);
    // The key press already counted one, so ten frames with the button held can bring this to 11;
    // the bound leaves room for one frame that misses the button.
    EXPECT_GE(race->respawnCount, 10);
    input.SetControllerButton(pad, ControllerButton::Y, false);
    // Lets the release take effect before the count is noted, so the five steps after it must add
    // nothing.
    t.harness.Step(2);
    const int after = race->respawnCount;
    t.harness.Step(5);
    EXPECT_EQ(after, race->respawnCount);
}

}  // namespace
