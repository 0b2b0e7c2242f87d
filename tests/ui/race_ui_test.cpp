// The race interface: panels by state, the HUD layouts, gauges, info messages and tables.
#include <gtest/gtest.h>

#include <cmath>

#include "control/drift_point_controller.h"
#include "data/pref_keys.h"
#include "engine/core/number_format.h"
#include "engine/platform/prefs.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "ui/race_ui_fixture.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/motorbike_controller.h"

namespace {

using namespace engine;
using race::RaceManager;
using State = RaceManager::RaceState;
using Type = RaceManager::RaceType;
using testing_support::RaceUiFixture;
using RacingUI = hud::RacingUI;
using DriftingUI = hud::DriftingUI;

// Walks one interface through six states in a row, so each step also proves that the panel of the
// state before is hidden again.
TEST(RaceUiPanels, EachStateShowsItsPanelSet) {
    RaceUiFixture f(Type::Circuit);
    hud::RaceUI& ui = *f.ui;
    // The flags name the panels expected on screen, and each row below sets exactly one of them.
    struct Case {
        State state;
        bool grid, race, pause, fail, complete, replay;
    };
    const Case cases[] = {
        {State::StartingGrid, true, false, false, false, false, false},
        {State::Racing, false, true, false, false, false, false},
        {State::Paused, false, false, true, false, false, false},
        {State::Complete, false, false, false, false, true, false},
        {State::KnockedOut, false, false, false, true, false, false},
        {State::Replay, false, false, false, false, false, true},
    };
    // A plain object takes the place of the touch controls. It is attached after the scene is
    // built, so the state switches below are what hides it.
    GameObject* controls = GameObject::Create("TouchControls");
    ui.ControllersUI = controls;
    for (const Case& c : cases) {
        // No frame is stepped between the switch and the checks, so the panels have to change
        // within the switch itself.
        f.SetState(c.state);
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(RaceUiFixture::Shown(ui.startingGridPanel), c.grid);
        EXPECT_EQ(RaceUiFixture::Shown(ui.racePanel), c.race);
        EXPECT_EQ(RaceUiFixture::Shown(ui.pausePanel), c.pause);
        EXPECT_EQ(RaceUiFixture::Shown(ui.failRacePanel), c.fail);
        EXPECT_EQ(RaceUiFixture::Shown(ui.raceCompletePanel), c.complete);
        EXPECT_EQ(RaceUiFixture::Shown(ui.replayPanel), c.replay);
    }
    // The table ends with Replay, so this checks the state the loop left behind.
    EXPECT_FALSE(controls->activeSelf());
    // The results table belongs to every mode but drift.
    EXPECT_TRUE(ui.raceResultsPanel->activeSelf());
    EXPECT_FALSE(ui.driftResultsPanel->activeSelf());
    EXPECT_FALSE(ui.driftUI.driftPanel->activeSelf());
}

TEST(RaceUiLayouts, DefaultTextsWithAndWithoutStoredBest) {
    // Six racers with the player at index 1 start in index order, which gives the player rank 2
    // and the text "Pos 2/6".
    RaceUiFixture f(Type::Circuit, 6, 1);
    f.SetState(State::Racing);
    race::Statistics& me = *f.player;
    me.lap = 1;
    me.currentLapTime = "00:12:34";
    me.totalRaceTime = "00:20:00";
    f.game.Step();
    const RacingUI& hud = f.ui->racingUI;
    EXPECT_EQ(RaceUiFixture::TextOf(hud.rank), "Pos 2/6");
    EXPECT_EQ(RaceUiFixture::TextOf(hud.lap), "Lap 1/3");
    EXPECT_EQ(RaceUiFixture::TextOf(hud.currentLapTime), "Current 00:12:34");
    EXPECT_EQ(RaceUiFixture::TextOf(hud.totalTime), "Total 00:20:00");
    // No previous lap and no stored best time exist yet, so both lines show dashes rather than an
    // empty value.
    EXPECT_EQ(RaceUiFixture::TextOf(hud.previousLapTime), "Last --:--:--");
    EXPECT_EQ(RaceUiFixture::TextOf(hud.bestLapTime), "Best --:--:--");

    me.prevLapTime = "01:01:50";
    // The key is the best time prefix followed by the scene name, and "UiTrack" is the name the
    // fixture gives its scene. The value is stored while the race runs, so the next frame has to
    // read it without the interface being rebuilt.
    Prefs::SetString(std::string(data::kBestTime) + "UiTrack", "00:59:12");
    f.game.Step();
    EXPECT_EQ(RaceUiFixture::TextOf(hud.previousLapTime), "Last 01:01:50");
    EXPECT_EQ(RaceUiFixture::TextOf(hud.bestLapTime), "Best 00:59:12");
}

TEST(RaceUiLayouts, CheckpointEliminationTimeTrialAndDrift) {
    {
        RaceUiFixture f(Type::Checkpoints);
        // Five checkpoints over the default three laps give the 15 in "CP 2/15". The count runs
        // over the whole race, not over one lap.
        f.player->checkpoints.resize(5);
        f.player->checkpoint = 2;
        f.player->currentLapTime = "00:08:00";
        f.game.Step();
        const RacingUI& hud = f.ui->racingUI;
        EXPECT_EQ(RaceUiFixture::TextOf(hud.lap), "CP 2/15");
        EXPECT_EQ(RaceUiFixture::TextOf(hud.currentLapTime), "Time : 00:08:00");
        EXPECT_EQ(RaceUiFixture::TextOf(hud.previousLapTime), "");
        EXPECT_EQ(RaceUiFixture::TextOf(hud.totalTime), "");
        // The two lines in use stand together at the top of a card fitted to them.
        auto y = [](const Ref<engine::ui::Text>& t) {
            return t->GetComponent<engine::ui::RectTransform>()->anchoredPosition.y;
        };
        // With y pointing up, a difference of -50 puts the best time exactly one 50-unit line
        // below the current time, with no gap left by the unused lines.
        EXPECT_FLOAT_EQ(y(hud.bestLapTime) - y(hud.currentLapTime), -50.0f);
        auto* card = hud.currentLapTime->GetComponent<engine::ui::RectTransform>()->parentRect();
        EXPECT_LT(card->sizeDelta.y, 140.0f);
        // The lower line's y is negative, so its negation is the distance down to it. Another 50
        // units leave room for the line itself inside the card.
        EXPECT_GE(card->rect().size.y, -y(hud.bestLapTime) + 50.0f);
    }
    {
        RaceUiFixture f(Type::Elimination);
        // The countdown is kept in seconds and shown as minutes, seconds and fractions, so 30.0
        // reads "00:30:00". It takes the place of the current lap time in this mode.
        f.race->eliminationCounter = 30.0f;
        f.game.Step();
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.currentLapTime), "Time : 00:30:00");
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.rank), "Pos 1/4");
    }
    {
        RaceUiFixture f(Type::TimeTrial, 1);
        // Lap 4 is beyond the three laps of a circuit race, and the text has no total, since a
        // time trial has no last lap to count towards.
        f.player->lap = 4;
        f.game.Step();
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.lap), "Lap 4");
    }
    {
        RaceUiFixture f(Type::Drift, 1);
        // The drift scorer is found with the player; bikes switch it off, the figures stay.
        auto* drift = f.player->gameObject()->AddComponent<control::DriftPointController>();
        // The fixture's own steps found the player before the scorer was added. Clearing the
        // reference makes the next frame search again and pick up both.
        f.ui->player = nullptr;
        f.game.Step();
        EXPECT_EQ(f.ui->driftpointcontroller.Get(), drift);
        EXPECT_TRUE(f.ui->driftUI.driftPanel->activeSelf());
        EXPECT_TRUE(f.ui->driftResultsPanel->activeSelf());
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->driftUI.goldPoints), "10,000");
        f.player->lap = 1;
        f.player->currentLapTime = "00:05:00";
        drift->totalDriftPoints = 12345.0f;
        // A multiplier of 1 changes nothing and no drift is under way, so both of these texts are
        // expected to be empty while the total is shown.
        drift->driftMultiplier = 1;
        f.game.Step();
        const DriftingUI& d = f.ui->driftUI;
        EXPECT_EQ(RaceUiFixture::TextOf(d.totalDriftPoints), "12,345 Pts");
        EXPECT_EQ(RaceUiFixture::TextOf(d.currentDriftPoints), "");
        EXPECT_EQ(RaceUiFixture::TextOf(d.driftMultiplier), "");
        // The position card shows the medal the points earn.
        struct Medal {
            int rank;
            const char* text;
        };
        // The rank is written straight to the racer, without touching the standings, so the card
        // must take the medal from the player's own statistics. Rank 4 stands for a place beyond
        // the three medals.
        for (Medal m :
             {Medal{1, "Gold"}, Medal{2, "Silver"}, Medal{3, "Bronze"}, Medal{4, "No medal"}}) {
            f.player->rank = m.rank;
            f.game.Step();
            EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.rank), m.text);
        }
        EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.currentLapTime), "Time 00:05:00");
        // Info messages show under the drift panel, clear of the points and the targets, and
        // the targets have a backing strip behind them (canvas units, y up).
        {
            // Corner 1 lies on the upper edge of the rectangle and corner 0 on the lower one.
            // Canvas corners make elements with different parents comparable.
            auto top = [](const engine::ui::RectTransform* rt) {
                Vector2 c[4];
                rt->GetCanvasCorners(c);
                return c[1].y;
            };
            auto bottom = [](const engine::ui::RectTransform* rt) {
                Vector2 c[4];
                rt->GetCanvasCorners(c);
                return c[0].y;
            };
            using engine::ui::RectTransform;
            auto* info = f.ui->racingUI.raceInfo->GetComponent<RectTransform>();
            auto* points = d.totalDriftPoints->GetComponent<RectTransform>();
            auto* status = d.driftStatus->GetComponent<RectTransform>();
            auto* gold = d.goldPoints->GetComponent<RectTransform>();
            // With y up, "below" means that the top of the message is no higher than the bottom of
            // the other element. Touching edges are allowed.
            EXPECT_LE(top(info), bottom(gold));
            EXPECT_LE(top(info), bottom(points));
            EXPECT_LE(top(info), bottom(status));
            Transform* strip = d.driftPanel->transform()->Find("MedalTargets");
            ASSERT_NE(strip, nullptr);
            auto* back = strip->GetComponent<RectTransform>();
            EXPECT_LE(bottom(back), bottom(gold));
            EXPECT_GE(top(back), top(gold));
        }
        drift->driftMultiplier = 2;
        // The fraction shows that points are rounded to whole numbers: 1500.4 reads "+ 1,500 Pts".
        drift->currentDriftPoints = 1500.4f;
        f.game.Step();
        EXPECT_EQ(RaceUiFixture::TextOf(d.driftMultiplier), "x 2");
        EXPECT_EQ(RaceUiFixture::TextOf(d.currentDriftPoints), "+ 1,500 Pts");
    }
}

/// Steps until the info text changes; returns the game seconds it took.
float SecondsUntilInfoChanges(RaceUiFixture& f, float maxSeconds) {
    // The text is taken before the first step, so the message must already be showing when this is
    // called. If it does not change, the result is about maxSeconds, which callers choose well
    // above the time they expect so that the check fails.
    const std::string before = RaceUiFixture::TextOf(f.ui->racingUI.raceInfo);
    // Game time is measured, not the number of frames, so the result can be compared directly with
    // the display times.
    const float start = Time::time;
    f.game.StepUntil([&] { return RaceUiFixture::TextOf(f.ui->racingUI.raceInfo) != before; },
                     maxSeconds);
    return Time::time - start;
}

// The first message appears at once with its own time and colour. The others wait, and the one
// added last is taken first. Waiting messages lose their own settings: the 5 seconds and the green
// given below turn into 2 seconds and white.
TEST(RaceUiMessages, QueuedMessagesShowNewestFirstInWhiteForTwoSeconds) {
    RaceUiFixture f(Type::Circuit);
    f.SetState(State::Racing);
    hud::RaceUI& ui = *f.ui;
    const Color green(0, 1, 0, 1);
    ui.ShowRaceInfo("first", 1.0f, green);
    ui.ShowRaceInfo("second", 5.0f, green);
    ui.ShowRaceInfo("third", 5.0f, green);
    // The pointer is kept for the whole test, as the same text object shows one message after
    // another.
    engine::ui::Text* info = ui.racingUI.raceInfo.Get();
    EXPECT_EQ(info->text, "first");
    EXPECT_EQ(info->color.g, 1.0f);
    EXPECT_EQ(info->color.r, 0.0f);
    // Shown 1 s, then fading 0.5 s.
    EXPECT_NEAR(SecondsUntilInfoChanges(f, 5.0f), 1.5f, 0.05f);
    // The wait ends on the frame where the old text goes, so one more frame is stepped before the
    // next message is read.
    f.game.Step();
    EXPECT_EQ(info->text, "third");
    EXPECT_EQ(info->color.r, 1.0f);
    // Two seconds shown plus the half second of fading. The 5 seconds passed with the message
    // would give 5.5 and reach the limit of the wait.
    EXPECT_NEAR(SecondsUntilInfoChanges(f, 5.0f), 2.5f, 0.05f);
    f.game.Step();
    EXPECT_EQ(info->text, "second");
    EXPECT_NEAR(SecondsUntilInfoChanges(f, 5.0f), 2.5f, 0.05f);
    // Each message leaves the queue when it is shown, so none is repeated.
    EXPECT_TRUE(ui.raceInfos.empty());
}

TEST(RaceUiMessages, ZeroTimeStillFadesAndPauseFreezes) {
    RaceUiFixture f(Type::Circuit);
    f.SetState(State::Racing);
    f.ui->ShowRaceInfo("flash", 0.0f, Color(1, 1, 1, 1));
    // A time of 0 skips the full display but not the fade, which leaves 0.5 seconds rather than a
    // message that vanishes at once or stays.
    EXPECT_NEAR(SecondsUntilInfoChanges(f, 3.0f), 0.5f, 0.05f);

    f.ui->ShowRaceInfo("Final Lap!", 2.0f, Color(1, 1, 1, 1));
    f.game.StepSeconds(1.0f);
    // The same call pauses and resumes, so the state is asserted next. If the pause had not taken
    // hold, the frames that follow would simply run the message out.
    f.ui->PauseResume();
    ASSERT_EQ(f.race->_raceState, State::Paused);
    f.game.Step(500);  // four seconds of frames at time scale 0
    EXPECT_EQ(RaceUiFixture::TextOf(f.ui->racingUI.raceInfo), "Final Lap!");
    f.ui->PauseResume();
    // One of the two seconds was used before the pause, so one second and the half second of
    // fading remain. A clock that ran on during the pause would have cleared the text already.
    EXPECT_NEAR(SecondsUntilInfoChanges(f, 3.0f), 1.5f, 0.05f);
}

TEST(RaceUiGauges, BikeSpeedGearNeedleAndNitro) {
    RaceUiFixture f(Type::Circuit);
    // The bike is added after the fixture has stepped, so the interface has to find a vehicle that
    // joins the player later.
    auto* bike = f.player->gameObject()->AddComponent<vehicles::Motorbike_Controller>();
    bike->SetEnabled(false);  // its figures are set by hand here
    bike->_speedUnit = vehicles::SpeedUnit::KPH;
    bike->enableNitro = true;
    bike->currentSpeed = 87.0f;
    bike->currentGear = 3;
    bike->nitroCapacity = 0.4f;
    f.game.Step();
    const hud::VehicleUI& v = f.ui->vehicleUI;
    EXPECT_EQ(v.currentSpeed->text, "87 km/h");
    EXPECT_EQ(v.currentGear->text, "3");
    EXPECT_FLOAT_EQ(v.nitroBar->fillAmount, 0.4f);
    // The gauge is switched through the parent of the bar, so that is the object to check for
    // visibility.
    EXPECT_TRUE(v.nitroBar->gameObject()->ParentObject()->activeSelf());

    struct Case {
        float speed, angle;
    };
    // The two ends of the dial and one point between them. A straight line from -20 at 0 to 220 at
    // 300 would give 68 at 110, so the expected 82 shows that the needle does not follow a plain
    // proportion of 300.
    for (const Case c : {Case{0.0f, -20.0f}, Case{300.0f, 220.0f}, Case{110.0f, 82.0f}}) {
        bike->currentSpeed = c.speed;
        f.game.Step();
        EXPECT_NEAR(f.ui->vehicleUI.needleRotation, c.angle, 1e-3f) << c.speed;
        // The needle turns the other way round the dial (clockwise as the speed rises).
        const float z = v.needle->transform()->localEulerAngles().z;
        // Compares the angles modulo 360, since the engine may report -82 as 278. Adding 720 keeps
        // the argument positive, because fmod keeps the sign of its input: 278 + 82 + 720 = 1080,
        // which leaves 0.
        EXPECT_NEAR(std::fmod(z - (-c.angle) + 720.0f, 360.0f), 0.0f, 1e-2f) << c.speed;
    }
}

// Every speed a player reads is in the one unit of the settings, whatever unit the vehicle
// counts in; km/h unless mph is stored.
TEST(RaceUiGauges, OneSpeedUnitForEveryVehicle) {
    struct Case {
        vehicles::SpeedUnit vehicleUnit;
        float vehicleSpeed;
        int stored;  // -1: nothing stored
        const char* shown;
    };
    using U = vehicles::SpeedUnit;
    // Stored 0 means mph and 1 means km/h, while an unknown value such as 7 falls back to km/h. 60
    // mph is 96.6 km/h and reads 97, and 87 km/h is 54.06 mph and reads 54. Where both units agree
    // the figure passes through unchanged.
    const Case cases[] = {{U::KPH, 87.0f, -1, "87 km/h"}, {U::MPH, 60.0f, -1, "97 km/h"},
                          {U::KPH, 87.0f, 0, "54 mph"},   {U::MPH, 60.0f, 0, "60 mph"},
                          {U::MPH, 60.0f, 1, "97 km/h"},  {U::KPH, 87.0f, 7, "87 km/h"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        RaceUiFixture f(Type::Circuit);
        // Written after the fixture has already stepped, so the setting must take effect on a
        // running interface. The rows with -1 skip this and test the default.
        if (c.stored >= 0) Prefs::SetInt(data::kSpeedUnit, c.stored);
        auto* bike = f.player->gameObject()->AddComponent<vehicles::Motorbike_Controller>();
        bike->SetEnabled(false);
        bike->_speedUnit = c.vehicleUnit;
        bike->currentSpeed = c.vehicleSpeed;
        f.game.Step();
        EXPECT_EQ(f.ui->vehicleUI.currentSpeed->text, c.shown);
    }
}

// A vehicle without nitro shows no nitro gauge (rather than a full one it cannot use).
TEST(RaceUiGauges, NoNitroGaugeWithoutNitro) {
    struct Case {
        bool physicsCar, bikeNitro;
        bool shown;
    };
    // The physics car and the bike with nitro switched off must both hide the gauge. The last row
    // shows that it does appear when there is nitro to use.
    for (Case c : {Case{true, false, false}, Case{false, false, false}, Case{false, true, true}}) {
        RaceUiFixture f(Type::Drift, 1);
        GameObject* vehicle = f.player->gameObject();
        if (c.physicsCar) {
            vehicle->AddComponent<vehicles::CarPhysicsController>();
        } else {
            auto* bike = vehicle->AddComponent<vehicles::Motorbike_Controller>();
            bike->SetEnabled(false);
            bike->enableNitro = c.bikeNitro;
        }
        f.game.Step();
        // The gauge's frame holds the bar and its caption.
        GameObject* gauge = f.ui->vehicleUI.nitroBar->gameObject()->ParentObject();
        EXPECT_EQ(gauge->activeSelf(), c.shown);
        // The caption sits in the same frame as the bar, so hiding the frame hides both and leaves
        // no label without a gauge.
        EXPECT_NE(gauge->transform()->Find("NitroCaption"), nullptr);
    }
}

TEST(RaceUiTables, ResultsRowsShowTimeStatusAndMissingLap) {
    RaceUiFixture f(Type::Circuit, 4);
    auto& r = f.racers;
    r[0]->finishedRace = true;
    r[0]->totalRaceTime = "02:10:00";
    r[0]->bestLapTime = "00:41:10";
    r[1]->finishedRace = true;
    r[1]->knockedOut = true;  // out after finishing: the status wins over the time
    r[1]->totalRaceTime = "02:20:00";
    r[0]->finishTime = 130.0f;
    r[3]->finishedRace = true;
    r[3]->finishTime = 192.25f;
    f.SetOrder({0, 1, 3, 2});
    f.race->raceRewards = {{1500, "", ""}, {800, "", ""}, {400, "", ""}};
    f.SetState(State::Complete);
    f.game.Step();
    const auto& rows = f.ui->raceResults;
    // The gaps to the winner and the prizes of the places held: none for the winner's gap,
    // nor for a racer out of the race or still running.
    struct Row {
        const char* gap;
        const char* prize;
    };
    const Row expected[] = {{"", "1,500 Cr"}, {"", ""}, {"+1:02.25", "400 Cr"}, {"", ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].gap->text, expected[i].gap) << i;
        EXPECT_EQ(rows[i].prize->text, expected[i].prize) << i;
    }
    EXPECT_EQ(rows[0].prize->color, Color(0, 1, 0, 1)) << "the player's row is marked";
    EXPECT_EQ(rows[2].prize->color, Color(1, 1, 1, 1));
    f.SetOrder({0, 1, 2, 3});
    f.game.Step();
    EXPECT_EQ(rows[0].position->text, "1");
    EXPECT_EQ(rows[0].name->text, "You");
    EXPECT_EQ(rows[0].totalTime->text, "02:10:00");
    EXPECT_EQ(rows[0].bestLapTime->text, "00:41:10");
    EXPECT_EQ(rows[0].vehicleName->text, "Bike 0");
    EXPECT_EQ(rows[1].totalTime->text, "Knocked Out");
    EXPECT_EQ(rows[2].totalTime->text, "Running...");
    EXPECT_EQ(rows[2].bestLapTime->text, "--:--:--");
    EXPECT_EQ(rows[4].name->text, "");  // more rows than racers
    // Only the four racers have a row on the screen.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].position->gameObject()->ParentObject()->activeSelf(), i < 4) << i;
}

TEST(RaceUiTables, SixRacersFourRowsListTheBestFourWithThePlayerGreen) {
    RaceUiFixture f(Type::Circuit, 6, 0);
    auto& rows = f.ui->racingUI.inRaceStandings;
    // Makes the table shorter than the field of six. The interface was set up for the old number
    // of rows, so it is cleared and refreshed before the race starts.
    rows.resize(4);
    f.ui->ClearUI();
    f.ui->RefreshInRaceStandings();
    f.SetState(State::Racing);
    // Racer 3 leads and the player, racer 0, is second. Slot 3 holds racer 2, so the last visible
    // row reads "Rider 2".
    f.SetOrder({3, 0, 1, 2, 4, 5});
    f.game.Step();
    const Color green(0, 1, 0, 1), white(1, 1, 1, 1);
    EXPECT_EQ(rows[0].name->text, "Rider 3");
    EXPECT_EQ(rows[1].name->text, "You");
    EXPECT_EQ(rows[3].name->text, "Rider 2");
    EXPECT_EQ(rows[1].position->text, "2");
    EXPECT_EQ(rows[1].name->color, green);
    EXPECT_EQ(rows[1].position->color, green);
    EXPECT_EQ(rows[0].name->color, white);
    for (auto& row : rows)
        EXPECT_TRUE(row.position->gameObject()->ParentObject()->activeInHierarchy());

    // Row 1 was green a moment ago, so this also checks that a row gets its white back when the
    // player leaves it.
    f.SetOrder({1, 2, 3, 4, 0, 5});  // player fifth: off the table, nobody green
    f.game.Step();
    for (auto& row : rows) {
        EXPECT_NE(row.name->text, "You");
        EXPECT_EQ(row.name->color, white);
    }
}

TEST(RaceUiTables, SingleRacerKeepsStandingsHidden) {
    RaceUiFixture f(Type::TimeTrial, 1);
    // Refreshes directly, so that the rows are seen to stay hidden even when the table is asked to
    // update.
    f.ui->RefreshInRaceStandings();
    for (auto& row : f.ui->racingUI.inRaceStandings)
        EXPECT_FALSE(row.position->gameObject()->ParentObject()->activeSelf());
}

// The speed-trap sum follows the name in the game's speed unit, and a long entry shrinks to
// fit its row instead of running out of it.
TEST(RaceUiTables, SpeedTrapNamesCarryTheSumAndFitTheirRow) {
    RaceUiFixture f(Type::SpeedTrap, 2);
    f.racers[1]->racerDetails.racerName = "Maximilian Oberhauser-Lindqvist";
    // Records go into the standings entries, and the fixture has already placed the racers in
    // index order: entry 0 is the player and entry 1 the long name.
    f.ranks->racerRanks[0].speedRecord = 312.0f;
    f.ranks->racerRanks[1].speedRecord = 2287.5f;
    f.SetState(State::Racing);
    f.game.Step();
    const auto& rows = f.ui->racingUI.inRaceStandings;
    EXPECT_EQ(rows[0].name->text, "You  312 km/h");
    // Too long even at the smallest size: the name gives way, the speed stays whole.
    const std::string cut = rows[1].name->text;
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // shortened entry still begins with the name.
    EXPECT_EQ(cut.rfind("Maximilian", 0), 0u) << cut;
    // The shortened name ends in a dot, followed by two spaces and the full speed. 2287.5 is
    // rounded up to 2288.
    EXPECT_NE(cut.find(".  2288 km/h"), std::string::npos) << cut;
    for (int i = 0; i < 2; ++i) {
        engine::ui::Text* name = rows[static_cast<size_t>(i)].name.Get();
        const float box = name->GetComponent<engine::ui::RectTransform>()->rect().size.x;
        // One unit of slack absorbs rounding in the text measurement.
        EXPECT_LE(name->preferredWidth(), box + 1.0f) << i;
        // 18 is the smallest size the fitting may use. Below that it shortens the text instead of
        // shrinking it further.
        EXPECT_GE(name->fontSize, 18);
    }
    EXPECT_EQ(rows[0].name->fontSize, 30) << "a short entry keeps its size";

    // Results too.
    f.SetState(State::Complete);
    f.game.Step();
    engine::ui::Text* result = f.ui->raceResults[1].name.Get();
    EXPECT_LE(result->preferredWidth(),
              result->GetComponent<engine::ui::RectTransform>()->rect().size.x + 1.0f);
}

TEST(RaceUiTables, FailAndRewardTexts) {
    RaceUiFixture f(Type::Circuit);
    f.ui->SetRewardText("1,500", "", "");
    f.ui->SetRewardText("", "Hornet", "");
    EXPECT_EQ(f.ui->rewardTexts.rewardCurrency->text, "You won : 1,500 Cr");
    f.ui->SetRewardText("800", "", "", 2);
    EXPECT_EQ(f.ui->rewardTexts.rewardCurrency->text, "You won : 800 Cr for 2nd place");
    EXPECT_EQ(f.ui->rewardTexts.rewardVehicle->text, "You Unlocked : Hornet");
    EXPECT_EQ(f.ui->rewardTexts.rewardTrack->text, "");
    f.ui->SetFailRace("TIMED OUT", "You ran out of time.");
    EXPECT_EQ(f.ui->failTitle->text, "TIMED OUT");
    EXPECT_EQ(f.ui->failReason->text, "You ran out of time.");
}

TEST(RaceUiTables, GapsAndPlacesReadAsTheRaceClocks) {
    const std::pair<double, const char*> gaps[] = {
        {0.0, "+0.00"},     {2.5, "+2.50"},      {2.35, "+2.35"}, {59.999, "+59.99"},
        {60.0, "+1:00.00"}, {62.25, "+1:02.25"}, {-1.0, "+0.00"}, {NAN, "+0.00"},
    };
    for (const auto& [seconds, text] : gaps)
        EXPECT_EQ(engine::FormatGap(seconds), text) << seconds;
    const std::pair<int, const char*> places[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},
                                                  {4, "4th"},   {11, "11th"}, {12, "12th"},
                                                  {13, "13th"}, {21, "21st"}, {102, "102nd"}};
    for (const auto& [place, text] : places)
        EXPECT_EQ(engine::FormatPlace(place), text) << place;
}

}  // namespace

// A fit is remembered by what it depends on: the same entry in the same box comes out the same
// however often it is fitted, and another entry or a narrower box is fitted afresh.
TEST(RaceUiTables, FittingFollowsTheEntryAndTheBox) {
    RaceUiFixture f(Type::Circuit, 2);
    engine::ui::Text* name = f.ui->racingUI.inRaceStandings[0].name.Get();
    ASSERT_NE(name, nullptr);
    auto* rt = name->GetComponent<engine::ui::RectTransform>();
    struct Case {
        std::string entry;
        float width;
        int size;  ///< expected size, 0: any below the largest
        bool cut;  ///< expected to be shortened
    };
    const std::string longName = "Maximilian Oberhauser-Lindqvist";
    // The long name comes back at 400 units after being cut at 120, and must be whole again. The
    // short name then returns to size 30. A remembered fit that ignored the entry or the width
    // would carry the wrong size or the cut text over.
    const Case cases[] = {
        {"Ada", 400.0f, 30, false},   {longName, 2000.0f, 30, false}, {longName, 400.0f, 0, false},
        {longName, 120.0f, 18, true}, {longName, 400.0f, 0, false},   {"Ada", 400.0f, 30, false},
        {longName, 120.0f, 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry + " in " + std::to_string(c.width));
        // Only the width changes, and the height of the row is kept.
        rt->sizeDelta = Vector2(c.width, rt->sizeDelta.y);
        // The first round fits afresh after the change of entry or width, and the second repeats
        // the same input, where a remembered result may be used. Both must pass the same checks.
        for (int again = 0; again < 2; ++again) {
            // The full entry is put back each time because fitting may shorten the text in place.
            // Without this the second round would start from the cut version.
            name->text = c.entry;
            hud::RaceUI::FitText(name, 30, 18);
            const float box = rt->rect().size.x;
            ASSERT_FLOAT_EQ(box, c.width) << "the row's box is set by its size";
            // Size 0 covers widths where the entry fits somewhere below 30. The exact size depends
            // on the font's measurements, so only the upper limit is checked.
            if (c.size)
                EXPECT_EQ(name->fontSize, c.size);
            else
                EXPECT_LT(name->fontSize, 30);
            EXPECT_EQ(name->text != c.entry, c.cut) << name->text;
            EXPECT_LE(name->preferredWidth(), box + 1.0f);
        }
    }
}
