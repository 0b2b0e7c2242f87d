#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio/sound_library.h"
#include "audio/sound_manager.h"
#include "data/pref_keys.h"
#include "engine/audio/audio_listener.h"
#include "garage/level_selection.h"
#include "engine/platform/prefs.h"
#include "test_track.h"

namespace race_test {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

// 75.456 s is 1 minute, 15 seconds and 45 hundredths; the rest is dropped, so 59.999 stays at
// 00:59:99 and does not roll over to a minute. There is no hour field, so 3600.5 s shows 60
// minutes. The sign stands once in front, and -0.004 has none because not even one hundredth is
// left.
TEST(FormatTime, FieldsTruncateAndANegativeTimeHasOneSign) {
    const std::pair<float, const char*> cases[] = {
        {75.456f, "01:15:45"},   {3600.5f, "60:00:50"}, {0.0f, "00:00:00"},
        {-0.5f, "-00:00:50"},    {59.999f, "00:59:99"}, {62.5f, "01:02:50"},
        {-135.47f, "-02:15:47"}, {-0.004f, "00:00:00"}, {-60.0f, "-01:00:00"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(RaceManager::FormatTime(seconds), text) << seconds;
}

TEST(RaceManagerCountdown, DefaultsCountThreeTwoOneThenRelease) {
    RaceTest t;
    t.Build({});
    RaceManager* race = t.race;
    EXPECT_EQ(race->_raceState, RaceState::Racing);

    // Seconds after the first frame at which each number appears, and the release.
    const float begin = Time::time;
    // Holds the first time each number was seen; the count check below keeps later frames from
    // overwriting it.
    std::map<int, float> shownAt;
    float releasedAt = -1.0f;
    bool movedEarly = false;
    // The 9 s limit ends the loop if the release never comes; releasedAt then stays at -1 and
    // fails its check.
    while (Time::time - begin < 9.0f && releasedAt < 0.0f) {
        t.harness.Step();
        if (race->startCountdown && !shownAt.count(race->currentCountdownTime))
            shownAt[race->currentCountdownTime] = Time::time - begin;
        // Looked at after every frame: a racer that is controllable while raceStarted is still
        // false was let go too early.
        for (race::Statistics* s : t.Racers())
            if (!race->raceStarted && s->GetComponent<vehicles::Car_Controller>()->controllable)
                movedEarly = true;
        if (race->raceStarted) releasedAt = Time::time - begin;
    }
    EXPECT_FALSE(movedEarly);
    // The first number comes after 4 s and the rest follow one second apart, with the release
    // taking the place of a zero. The tolerance of 0.05 s is about six frames of 8 ms. A number
    // that never appeared reads as 0 from the map and fails here.
    EXPECT_NEAR(shownAt[3], 4.0f, 0.05f);
    EXPECT_NEAR(shownAt[2], 5.0f, 0.05f);
    EXPECT_NEAR(shownAt[1], 6.0f, 0.05f);
    EXPECT_NEAR(releasedAt, 7.0f, 0.05f);
    EXPECT_FALSE(race->startCountdown);
    for (race::Statistics* s : t.Racers())
        EXPECT_TRUE(s->GetComponent<vehicles::Car_Controller>()->controllable);
}

TEST(RaceManagerCountdown, FromZeroReleasesAfterTheFirstInterval) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r.countdownFrom = 0; });
    std::set<int> shown;
    float begin = Time::time;
    ASSERT_TRUE(t.harness.StepUntil(
        [&] {
            // StepUntil calls the predicate before each frame and once more at the end, so it can
            // also record the numbers seen while the countdown is on.
            if (t.race->startCountdown) shown.insert(t.race->currentCountdownTime);
            return t.race->raceStarted;
        },
        10.0f));
    // With nothing to count, the release falls at the 4 s mark where a default countdown shows its
    // 3.
    EXPECT_NEAR(Time::time - begin, 4.0f, 0.05f);
    // 1 is the count-from plus one that the sequence starts at; no number is ever shown.
    EXPECT_EQ(shown, (std::set<int>{1, 0}));
}

// The countdown leaves a time trial alone: the flying start on the player's vehicle switches to
// `Racing`, and the race starts only at the line (which this track's player never reaches).
TEST(RaceManagerCountdown, TimeTrialHasNoCountdown) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r._raceType = RaceType::TimeTrial; });
    t.harness.StepSeconds(9.0f);
    EXPECT_EQ(t.race->_raceState, RaceState::Racing);
    EXPECT_FALSE(t.race->startCountdown);
    EXPECT_FALSE(t.race->raceStarted);
}

TEST(RaceManagerCountdown, StartingGridHoldsUntilTheCountdownIsCalled) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r.showStartingGrid = true; });
    t.harness.StepSeconds(9.0f);
    EXPECT_EQ(t.race->_raceState, RaceState::StartingGrid);
    // The coroutine runs up to its first wait inside StartCoroutine, so the state is expected to
    // be Racing before any frame is stepped.
    t.race->StartCoroutine(t.race->Countdown(0.0f));
    EXPECT_EQ(t.race->_raceState, RaceState::Racing);
    EXPECT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 5.0f));
}

TEST(RaceManagerPause, IgnoredOnTheGridAndAfterTheFinish) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r.showStartingGrid = true; });
    t.race->PauseRace();
    EXPECT_EQ(t.race->_raceState, RaceState::StartingGrid);
    EXPECT_EQ(Time::timeScale, 1.0f);

    // A race in the Racing state can normally be paused, so here raceCompleted alone has to block
    // the call.
    t.race->SwitchRaceState(RaceState::Racing);
    t.race->raceCompleted = true;
    t.race->PauseRace();
    EXPECT_EQ(t.race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST(RaceManagerPause, ResumingAKnockedOutPauseRacesAgainAndWaitsStall) {
    RaceTest t;
    t.Build({});
    // Resuming does not go back to the state the pause began in: KnockedOut becomes Paused and
    // then Racing.
    t.race->SwitchRaceState(RaceState::KnockedOut);
    t.race->PauseRace();
    EXPECT_EQ(t.race->_raceState, RaceState::Paused);
    EXPECT_EQ(Time::timeScale, 0.0f);

    // The countdown delay stands still while paused.
    const int before = t.race->currentCountdownTime;
    // 1250 frames of 8 ms are 10 s of wall time, enough for the whole 7 s start to pass if its
    // waits ignored the time scale.
    t.harness.Step(125 * 10);
    EXPECT_EQ(t.race->currentCountdownTime, before);
    EXPECT_FALSE(t.race->startCountdown);

    t.race->PauseRace();
    EXPECT_EQ(t.race->_raceState, RaceState::Racing);
    EXPECT_EQ(Time::timeScale, 1.0f);
    // The same start sequence goes on after the pause, so the release comes without another call
    // to Countdown.
    EXPECT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 8.0f));
}

// One row of the mode table: the settings handed to the manager, then the racers, laps and timer
// it must hold after set-up.
struct ModeCase {
    RaceType type;
    int racers;
    int laps;
    bool timeLimit;
    int expectRacers;
    int expectLaps;
    RaceManager::TimerType expectTimer;
};

TEST(RaceManagerSetUp, ModesAdjustTheConfiguration) {
    using Timer = RaceManager::TimerType;
    // Sprint is cut to one lap and Drift to one racer. A knockout takes one lap fewer than it has
    // racers: 5 racers turn 9 laps into 4, and a single racer is raised to 2, which gives 1 lap.
    // Elimination also raises one racer to two but keeps its laps. Elimination and Checkpoints
    // count down, while Drift does so only with a time limit.
    const ModeCase cases[] = {
        {RaceType::Circuit, 3, 5, false, 3, 5, Timer::CountUp},
        {RaceType::Sprint, 3, 5, false, 3, 1, Timer::CountUp},
        {RaceType::LapKnockout, 1, 5, false, 2, 1, Timer::CountUp},
        {RaceType::LapKnockout, 5, 9, false, 5, 4, Timer::CountUp},
        {RaceType::Elimination, 1, 2, false, 2, 2, Timer::CountDown},
        {RaceType::Checkpoints, 2, 2, false, 2, 2, Timer::CountDown},
        {RaceType::Drift, 4, 2, false, 1, 2, Timer::CountUp},
        {RaceType::Drift, 4, 2, true, 1, 2, Timer::CountDown},
    };
    for (const ModeCase& c : cases) {
        // The modes are applied during Build, so each row needs a race of its own.
        RaceTest t;
        // Five slots so that the grid does not clamp the knockout's count first.
        TrackShape shape;
        // On the usual four slots the 5 racers would become 4, and the expected 4 laps would
        // become 3.
        shape.gridSlots = 5;
        t.Build(shape, [&](RaceManager& r) {
            r._raceType = c.type;
            r.totalRacers = c.racers;
            r.totalLaps = c.laps;
            r.timeLimit = c.timeLimit;
        });
        SCOPED_TRACE(RaceTypeName(c.type));
        EXPECT_EQ(t.race->totalLaps, c.expectLaps);
        EXPECT_EQ(t.race->timerType, c.expectTimer);
        EXPECT_EQ(t.race->totalRacers, c.expectRacers);
        // The racers in the scene must agree with the adjusted count, not with the one that was
        // asked for.
        EXPECT_EQ(static_cast<int>(t.Racers().size()), t.race->totalRacers);
        EXPECT_TRUE(t.harness.log().Contains(std::string(RaceTypeName(c.type)) + "==type"));
    }
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r._raceType = RaceType::Sprint; });
    EXPECT_FALSE(t.race->continueAfterFinish);
}

TEST(RaceManagerSetUp, CheckpointRacesTurnEveryCheckpointIntoATimeCheckpoint) {
    RaceTest t;
    TrackShape shape;
    shape.checkpointNodes = {3, 6};
    t.Build(shape, [](RaceManager& r) { r._raceType = RaceType::Checkpoints; });
    for (GameObject* cp : t.checkpoints)
        EXPECT_EQ(cp->GetComponent<race::Checkpoint>()->checkpointType,
                  race::CheckpointType::TimeCheckpoint);
    EXPECT_EQ(t.Player()->checkpoints.size(), 2u);
    // A checkpoint race runs its timer down, so the player begins with time on the lap counter,
    // here 10 s.
    EXPECT_FLOAT_EQ(t.Player()->lapTimeCounter, 10.0f);
}

TEST(RaceManagerSpawning, CountsAndLapsAreClamped) {
    struct Case {
        int racers, laps, expectRacers, expectLaps;
    };
    // The default grid has four slots, so 6 racers become 4, and 0 racers become 1. Laps are held
    // to 1..1000: 0 and -3 give 1, 5000 gives 1000.
    const Case cases[] = {{6, 0, 4, 1}, {0, 5000, 1, 1000}, {2, -3, 2, 1}};
    for (const Case& c : cases) {
        RaceTest t;
        t.Build({}, [&](RaceManager& r) {
            r.totalRacers = c.racers;
            r.totalLaps = c.laps;
        });
        EXPECT_EQ(t.race->totalRacers, c.expectRacers);
        EXPECT_EQ(t.race->totalLaps, c.expectLaps);
        EXPECT_EQ(static_cast<int>(t.Racers().size()), c.expectRacers);
        EXPECT_EQ(t.race->spawnpoints.size(), 4u);
    }
}

// The set must be exactly 1, 2 and 3, so the test fails both when slot 4 is used and when one of
// the others never comes up in thirty seeds. A change in the order or number of random draws
// during set-up can change which ranks these seeds give.
TEST(RaceManagerSpawning, RandomizedPlayerSlotIsNeverTheLast) {
    std::set<int> slots;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        RaceTest t(seed);
        t.Build({});
        // Ranks count from 1 and spawnpoints from 0, hence the rank - 1 below.
        const int rank = t.race->playerStartRank;
        slots.insert(rank);
        // The player stands on its slot.
        Vector3 slot = t.race->spawnpoints[rank - 1]->position();
        EXPECT_LT(Vec3::Distance(t.Player()->transform()->position(), slot), 0.01f);
    }
    EXPECT_EQ(slots, (std::set<int>{1, 2, 3}));
}

TEST(RaceManagerSpawning, OrderFillsSlotsInTemplateOrderAroundThePlayer) {
    RaceTest t;
    // The player is fixed at rank 2, so the three opponent templates have slots 1, 3 and 4 left to
    // fill.
    t.Build({}, [](RaceManager& r) {
        r._aiSpawnType = RaceManager::AISpawnType::Order;
        r._playerSpawnPosition = RaceManager::PlayerSpawnPosition::Selected;
        r.playerStartRank = 2;
        r.assignAiRacerNames = false;
    });
    // Going slot by slot and matching on position gives the names in grid order, whatever order
    // Racers() returns.
    std::vector<std::string> bySlot;
    for (const auto& slot : t.race->spawnpoints)
        for (race::Statistics* s : t.Racers())
            if (Vec3::Distance(s->transform()->position(), slot->position()) < 0.01f)
                bySlot.push_back(s->gameObject()->name);
    EXPECT_EQ(bySlot, (std::vector<std::string>{"A", "TestBike", "B", "C"}));
    // Spawning in order uses up the template list: three templates for three free slots leave
    // nothing.
    EXPECT_TRUE(t.race->opponentCars.empty());
}

TEST(RaceManagerSpawning, TooFewTemplatesAreReusedAtRandom) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) {
        // One template cannot fill three opponent slots in order. Set-up then switches to random
        // picks with duplicates allowed, and the template stays in the list because it is drawn
        // more than once.
        r.opponentCars.resize(1);
        r._aiSpawnType = RaceManager::AISpawnType::Order;
    });
    EXPECT_EQ(t.Racers().size(), 4u);
    EXPECT_EQ(t.race->_aiSpawnType, RaceManager::AISpawnType::Randomized);
    EXPECT_TRUE(t.race->allowDuplicateRacers);
    EXPECT_EQ(t.race->opponentCars.size(), 1u);
}

TEST(RaceManagerSpawning, NoPlayerVehicleStopsWithAMessage) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) { r.playerCar = nullptr; });
    EXPECT_TRUE(t.harness.log().Contains("Please add a player vehicle!"));
    EXPECT_TRUE(t.Racers().empty());
    // Eight seconds go past the 7 s release of a normal start, so the manager must still be on the
    // grid because no countdown was begun.
    t.harness.StepSeconds(8.0f);
    EXPECT_EQ(t.race->_raceState, RaceState::StartingGrid);
    EXPECT_FALSE(t.race->raceStarted);
}

TEST(RaceManagerSpawning, NamesComeFromTheResourceWithoutRepeats) {
    RaceTest t;
    // The text mixes CRLF, a lone CR and LF. Each has to end exactly one line, or an empty or
    // joined name would reach a racer.
    t.WriteNames("Ada\r\nBo\rCy\n");
    t.Build({}, [](RaceManager& r) { r.playerName = "Me"; });
    std::set<std::string> names;
    for (race::Statistics* s : t.Racers()) {
        EXPECT_EQ(s->gameObject()->name.find("(Clone)"), std::string::npos);
        if (s->CompareTag("Player"))
            EXPECT_EQ(s->racerDetails.racerName, "Me");
        else
            names.insert(s->racerDetails.racerName);
    }
    // The set ignores which opponent got which name. With three opponents and three names it is
    // complete only if no name was used twice, and every name handed out has left
    // opponentNamesList.
    EXPECT_EQ(names, (std::set<std::string>{"Ada", "Bo", "Cy"}));
    EXPECT_TRUE(t.race->opponentNamesList.empty());
    // The tracker's target carries the name given at spawn.
    EXPECT_NE(GameObject::Find("Me Progress Tracker"), nullptr);
}

TEST(RaceManagerSpawning, MissingNamesResourceIsReported) {
    RaceTest t;
    t.RemoveNames();
    t.Build({});
    EXPECT_TRUE(t.harness.log().Contains(
        "Names not found! Please add a .txt file named 'RacerNames' with a list of names to "
        "/Resources folder."));
    EXPECT_EQ(t.Racers().size(), 4u);
}

TEST(RaceManagerSpawning, NamesResourceLinesAreKeptAsTheyAre) {
    RaceTest t;
    t.WriteNames("One\n\n Two \r\n");
    // With assignment off no name is taken out, so the list can be compared as it was read. The
    // blank line stays as an empty name, the spaces around Two are kept, and the final line break
    // adds no further entry.
    t.Build({}, [](RaceManager& r) { r.assignAiRacerNames = false; });
    EXPECT_EQ(t.race->opponentNamesList, (std::vector<std::string>{"One", "", " Two "}));
}

TEST(RaceManagerRacers, ReplaceStringRemovesEveryOccurrence) {
    EXPECT_EQ(RaceManager::ReplaceString("Bike(Clone)(Clone)", "(Clone)"), "Bike");
    EXPECT_EQ(RaceManager::ReplaceString("Bike", "(Clone)"), "Bike");
}

TEST(RaceManagerRacers, ChangeLayerMovesPartsButNotTheRoot) {
    RaceTest t;
    t.Build({});
    GameObject* racer = t.Player()->gameObject();
    RaceManager::ChangeLayer(racer->transform(), "IgnoreCollision");
    EXPECT_EQ(racer->layer, 0);
    EXPECT_EQ(racer->transform()->Find("Body")->gameObject()->layer,
              Layers::NameToLayer("IgnoreCollision"));
}

TEST(RaceManagerRacers, GhostCreatedTwiceLeavesOneGhost) {
    RaceTest t;
    t.Build({});
    GameObject* player = t.Player()->gameObject();
    t.race->CreateGhostVehicle(player);
    t.harness.Step();
    t.race->CreateGhostVehicle(player);
    // A frame is stepped after each call, so a ghost replaced by the second one has time to go
    // before the count.
    t.harness.Step();
    int ghosts = 0;
    for (race::Statistics* s : t.Racers())
        if (s->gameObject()->name == "Ghost") {
            // The ghost keeps a Statistics component, so Racers() finds it among the real racers.
            // Its tag, finished flag and layer are what set it apart from a bike still in the
            // race.
            ++ghosts;
            EXPECT_EQ(s->gameObject()->tag, "Untagged");
            EXPECT_TRUE(s->finishedRace);
            EXPECT_EQ(s->transform()->Find("Body")->gameObject()->layer,
                      Layers::NameToLayer("IgnoreCollision"));
        }
    EXPECT_EQ(ghosts, 1);
    EXPECT_EQ(t.race->activeGhostCar->name, "Ghost");
    EXPECT_FALSE(t.Player()->finishedRace);
}

TEST(RaceManagerEnd, NextLevelIsTheOneAfterTheHighestFinished) {
    struct Case {
        int level, stored, expect;
    };
    // Replays and later levels alike open the level after the one finished, never more.
    const Case cases[] = {{39, 39, 40}, {40, 40, 40}, {3, 7, 7},   {0, 0, 1},
                          {2, 0, 3},    {2, 3, 3},    {39, 12, 40}};
    // The stored level is not lowered and stops at 40: finishing 3 with 7 stored leaves 7,
    // finishing 2 with 0 stored gives 3, and finishing 40 leaves 40.
    for (const Case& c : cases) {
        // UnlockNextLevel is static and works on the preferences, so a bare harness with its own
        // store is enough and no race has to be built.
        testing_support::GameHarness h;
        Prefs::SetInt(data::kUnlockedLevel, c.stored);
        RaceManager::UnlockNextLevel(c.level);
        EXPECT_EQ(Prefs::GetInt(data::kUnlockedLevel), c.expect) << c.level;
    }
}

TEST(RaceManagerEnd, EndRaceCompletesThreeSecondsLaterAndEndsTheTutorial) {
    RaceTest t;
    t.Build({});
    t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f);
    garage::LevelSelection::levelNo = 2;
    data::Session::careerRace = true;
    Prefs::SetInt(data::kUnlockedLevel, 2);
    t.race->EndRace(4);
    EXPECT_TRUE(t.race->raceCompleted);
    EXPECT_EQ(Prefs::GetInt(data::kUnlockedLevel), 3) << "any finishing position opens the next";
    garage::LevelSelection::levelNo = 0;
    data::Session::careerRace = false;
    t.harness.StepSeconds(2.9f);
    EXPECT_EQ(t.race->_raceState, RaceState::Racing);
    t.race->PauseRace();  // ignored once finished
    t.harness.StepSeconds(0.2f);
    EXPECT_EQ(t.race->_raceState, RaceState::Complete);
    EXPECT_EQ(Prefs::GetInt(data::kTutorial), 1);
}

TEST(RaceManagerRewards, PaysCurrencyEveryTimeAndUnlocksOnce) {
    RaceTest t;
    t.Build({}, [](RaceManager& r) {
        // Position 1 reads the first entry, so a finishing position is one more than its index.
        // With three entries, positions 0 and 4 both fall outside the list and must pay nothing.
        r.raceRewards = {
            {1500, "BikeXUnlocked", "Track2Unlocked"}, {0, "BikeYUnlocked", ""}, {200, "", ""}};
    });
    Prefs::SetInt(data::kCurrency, 1000);
    t.race->CalculateRaceRewards(1);
    // 1000 in the store plus the reward of 1500.
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 2500);
    EXPECT_EQ(Prefs::GetInt("BikeXUnlocked"), 1);
    EXPECT_EQ(Prefs::GetInt("Track2Unlocked"), 1);
    EXPECT_TRUE(t.harness.log().Contains("Reward Currency : 1500"));
    EXPECT_TRUE(t.harness.log().Contains("Reward Vehicle : BikeXUnlocked"));
    EXPECT_TRUE(t.harness.log().Contains("Reward Track : Track2Unlocked"));

    // Cleared so that the checks below see the second payout alone. The currency is paid again,
    // 2500 + 1500 = 4000, but flags already set to 1 are not reported a second time.
    t.harness.log().Clear();
    t.race->CalculateRaceRewards(1);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 4000);
    EXPECT_FALSE(t.harness.log().Contains("Reward Vehicle"));
    EXPECT_FALSE(t.harness.log().Contains("Reward Track"));

    // Second place: no currency, only the unlock. Fourth and zeroth: nothing.
    t.race->CalculateRaceRewards(2);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 4000);
    EXPECT_EQ(Prefs::GetInt("BikeYUnlocked"), 1);
    // Messages left from second place could match the search for "Reward" below.
    t.harness.log().Clear();
    t.race->CalculateRaceRewards(4);
    t.race->CalculateRaceRewards(0);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 4000);
    EXPECT_FALSE(t.harness.log().Contains("Reward"));
}

TEST(RaceManagerEnd, NextGoesToTheMenuAndMarksTheNextLevel) {
    RaceTest t;
    t.Build({});
    // The flag is static, so it does not depend on this manager living on once the race scene is
    // left.
    t.race->Next();
    EXPECT_TRUE(RaceManager::isNext);
}

TEST(RaceManagerSetUp, MissingSceneContentStopsTheSetUp) {
    testing_support::GameHarness h;
    RaceManager* race = nullptr;
    // The builder runs inside BuildScene and before Awake, so race is set by the time the frames
    // are stepped. The scene holds nothing but the manager, which leaves it without a circuit.
    h.BuildScene("Empty", [&] { race = GameObject::Create("RM")->AddComponent<RaceManager>(); });
    h.Step(10);
    EXPECT_TRUE(h.log().Contains("Please add a WaypointCircuit"));
    // The component still exists but is not published as instance, so its state is read through
    // the pointer kept from the builder.
    EXPECT_FALSE(RaceManager::instance);
    EXPECT_EQ(race->_raceState, RaceState::StartingGrid);
}

TEST(RaceManagerSetUp, ControlsPreferenceSetsTheTouchMode) {
    using vehicles::TouchControlMode;
    const std::pair<int, TouchControlMode> cases[] = {{0, TouchControlMode::TouchScreen},
                                                      {1, TouchControlMode::SteeringWheel},
                                                      {2, TouchControlMode::Gyro},
                                                      {7, TouchControlMode::Joystick}};
    for (const auto& [stored, expect] : cases) {
        RaceTest t;
        // Starting from Joystick means that 0, 1 and 2 each have to change the mode to pass. The
        // stored 7 has to end in Joystick, which is also where it began.
        vehicles::CarPhysicsSettings::Instance().touchControlMode = TouchControlMode::Joystick;
        Prefs::SetInt(data::kControls, stored);
        t.Build({});
        EXPECT_EQ(vehicles::CarPhysicsSettings::Instance().touchControlMode, expect) << stored;
        EXPECT_EQ(Time::targetFrameRate, 125);
    }
}

}  // namespace
}  // namespace race_test

namespace race_test {
namespace {

TEST(RaceManagerSetUp, StoredWheelSetIsFittedHalfASecondIn) {
    RaceTest t;
    // Stands in for the test bike with a car that has the racer components, a physics controller
    // and a single wheel mount. The mount is a child object, so a fitted wheel can be looked up
    // beneath it.
    Resources::RegisterTemplate("PlayerVehicles/Car", [] {
        GameObject* root = GameObject::Create("Car");
        root->tag = "Player";
        root->AddComponent<race::Statistics>();
        root->AddComponent<race::ProgressTracker>();
        auto* car = root->AddComponent<vehicles::CarPhysicsController>();
        GameObject* mount = GameObject::Create("Mount", root->transform());
        car->wheelMounts.emplace_back(mount->transform());
        return root;
    });
    Resources::RegisterTemplate("Wheels/Chrome", [] { return GameObject::Create("Chrome"); });
    auto& settings = vehicles::CarPhysicsSettings::Instance();
    // Set 0 is empty and set 1 holds one wheel, so the stored index 1 selects Chrome. The template
    // must be registered before this Load.
    settings.wheelSets = {{}, {Resources::Load("Wheels/Chrome")}};
    Prefs::SetInt(data::kSelectdRim, 1);
    t.Build({}, [](RaceManager& r) {
        r.playerCar = Resources::Load("PlayerVehicles/Car");
        r.totalRacers = 1;
    });
    auto* car = t.Player()->GetComponent<vehicles::CarPhysicsController>();
    EXPECT_EQ(settings.activePlayerVehicle.Get(), car);
    // 0.4 s is short of the half-second delay and 0.6 s is past it; -1 stands for no set fitted
    // yet.
    t.harness.StepSeconds(0.4f);
    EXPECT_EQ(car->fittedWheelSet, -1);
    t.harness.StepSeconds(0.2f);
    EXPECT_EQ(car->fittedWheelSet, 1);
    // The wheel is an instance of the template, so it carries the (Clone) suffix and hangs under
    // the mount.
    EXPECT_NE(car->wheelMounts[0]->Find("Chrome(Clone)"), nullptr);

    // Release and finish: the car's own control flag follows the race.
    ASSERT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f));
    EXPECT_TRUE(car->canControl);
    // Taking the input away also marks the racer as finished, so both flags are checked.
    t.race->DisableRacerInput(car->gameObject());
    EXPECT_FALSE(car->canControl);
    EXPECT_TRUE(t.Player()->finishedRace);
    // The settings are one shared instance; without the reset, the wheel sets and the active
    // vehicle would carry over into later tests.
    settings.Reset();
}

TEST(RaceManagerSound, PauseSilencesAndResumeRestoresTheStoredVolumeAndMusicFollowsTheStart) {
    RaceTest t;
    // A value other than full volume, so that a resume which merely set the listener to 1 would
    // fail the last check.
    Prefs::SetFloat("MasterVolume", 0.6f);
    audio::SoundManager* sound = nullptr;
    t.Build({}, [&](RaceManager&) {
        sound = GameObject::Create("SoundManager")->AddComponent<audio::SoundManager>();
        sound->musicStart = audio::SoundManager::MusicStart::AfterCountdown;
        sound->backgroundMusic = {audio::SoundLibrary::Get().musicTracks.front()};
    });
    t.harness.Step();
    EXPECT_FALSE(sound->bgmAudio) << "the music waits for the start";
    EXPECT_TRUE(t.harness.StepUntil([&] { return t.race->raceStarted; }, 10.0f));
    t.harness.Step();
    ASSERT_TRUE(sound->bgmAudio);
    EXPECT_TRUE(sound->bgmAudio->isPlaying());

    // Pausing turns the listener down and leaves the source alone, which is why isPlaying stays
    // true at volume 0.
    t.race->PauseRace();
    EXPECT_EQ(0.0f, AudioListener::volume());
    t.harness.Step(10);
    EXPECT_TRUE(sound->bgmAudio->isPlaying()) << "the music plays on silently";
    // The same call toggles the pause, and this second one brings back the 0.6 stored above.
    t.race->PauseRace();
    EXPECT_FLOAT_EQ(0.6f, AudioListener::volume());
}

}  // namespace
}  // namespace race_test
