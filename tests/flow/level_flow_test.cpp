// The way through the game: the splash's background load, the level selection and its
// unlocking, the race scene's environment chooser and the tutorial switches.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "content/content.h"
#include "content/track/track_scene.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/light.h"
#include "engine/render/render_settings.h"
#include "engine/physics/collider.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_style.h"
#include "garage/level_selection.h"
#include "flow/level_table.h"
#include "flow/load_level.h"
#include "flow/splash_screen.h"
#include "flow/tutorial.h"
#include "garage/menu_manager.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"

namespace {

using namespace engine;
using flow::LevelTable;
using garage::LevelSelection;
using testing_support::GameHarness;

bool Same(const Color& a, const Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct FlowState {
    FlowState() { content::RegisterAll(); }
    ~FlowState() {
        LevelSelection::levelNo = 0;
        garage::MenuManager::daynighttime = 0;
        race::RaceManager::isNext = false;
        data::Session::careerRace = false;
    }
};

TEST(LevelTable, GrowsInDifficultyAndShowsEveryEnvironmentOfEveryTrack) {
    std::set<std::string> tracks;
    std::set<std::pair<std::string, int>> shown;
    // Text other than Easy and Medium ranks as 3. lastRank starts at 0, below the lowest rank, so
    // level 0 passes the comparison, and equal neighbours pass too.
    auto rank = [](const std::string& d) { return d == "Easy" ? 1 : d == "Medium" ? 2 : 3; };
    int lastRank = 0, nights = 0;
    for (int i = 0; i < LevelTable::kLevels; ++i) {
        const flow::LevelInfo& l = LevelTable::Get(i);
        tracks.insert(l.track);
        // The set drops repeats, so its final size counts distinct pairs: 3 tracks with 5
        // environments give 15 however often a pair comes back.
        shown.insert({l.track, l.environment});
        EXPECT_GE(rank(l.difficulty), lastRank)
            << "level " << i << " is easier than the one before";
        lastRank = rank(l.difficulty);
        EXPECT_LE(l.opponents, 5);
        EXPECT_GE(l.laps, 1);
        nights += l.night ? 1 : 0;
        EXPECT_STRNE("TimeTrial", l.mode) << "a time trial never ends, so NEXT RACE never comes";
    }
    EXPECT_EQ(3u, tracks.size());
    EXPECT_EQ(15u, shown.size()) << "each track shows its five environments";
    EXPECT_GT(nights, 10);
    EXPECT_LT(nights, 31);
    // An index past the end yields the same entry as 40. Comparing addresses shows it is the very
    // same entry, not a lookalike.
    EXPECT_EQ(&LevelTable::Get(40), &LevelTable::Get(100));
    EXPECT_GT(LevelTable::RewardCurrency(40, 1), LevelTable::RewardCurrency(0, 1));
    EXPECT_EQ(0, LevelTable::RewardCurrency(5, 4));
}

TEST(LevelSelection, UnlockedLevelsTiersAndThePreselection) {
    struct Case {
        int stored;
        bool hasKey;
        int interactableUpTo;
        int tiers;  // tier buttons made interactable
    };
    const Case cases[] = {
        {0, false, 0, 0}, {16, true, 16, 2}, {8, true, 8, 1}, {40, true, 40, 4}, {77, true, 40, 4}};
    for (const Case& c : cases) {
        FlowState flow;
        GameHarness game;
        data::PlayerData::LoadCurrency();
        if (c.hasKey) Prefs::SetInt(data::kUnlockedLevel, c.stored);
        game.LoadScene("CarMenu");
        game.Step(1);
        auto* ls = FindObjectOfType<LevelSelection>();
        ASSERT_NE(nullptr, ls);
        EXPECT_EQ(c.interactableUpTo, Prefs::GetInt(data::kUnlockedLevel, -1)) << c.stored;
        // Done levels, the next one and those not open yet look apart.
        const ui::UiStyle& style = ui::UiStyle::Default();
        for (int i = 0; i < LevelTable::kLevels; ++i) {
            const Color expected = i < c.interactableUpTo    ? style.good
                                   : i == c.interactableUpTo ? style.accent
                                                             : style.panelLight;
            EXPECT_TRUE(Same(
                expected, ls->levelbtns[static_cast<size_t>(i)]->GetComponent<ui::Image>()->color))
                << "stored " << c.stored << ", level " << i;
        }
        const ui::Button* tiers[] = {ls->BasicBtn.Get(), ls->IntermediateBtn.Get(),
                                     ls->AdvanceBtn.Get(), ls->ExpertBtn.Get()};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(Same(k < c.tiers ? style.panelLight : style.panel,
                             tiers[k]->GetComponent<ui::Image>()->color))
                << c.stored;
        EXPECT_EQ(c.interactableUpTo, LevelSelection::levelNo);
        // The highest level is the career's current one; the track page stays the player's.
        EXPECT_EQ(garage::State::Main, garage::MenuManager::instance->state);
        EXPECT_EQ(0, garage::MenuManager::daynighttime);
        EXPECT_EQ(c.stored == 77 ? 1 : 0, game.log().Count("is out of range"));
        // The selector covers the preselected button.
        EXPECT_EQ(ls->levelbtns[static_cast<size_t>(c.interactableUpTo)]->transform(),
                  ls->selector_Img->transform()->parent());
    }
}

TEST(LevelSelection, NextRaceStartsTheFollowingLevelByItself) {
    struct Case {
        int from, expect;
    };
    for (const Case c : {Case{4, 5}, Case{40, 40}}) {
        FlowState flow;
        GameHarness game;
        data::PlayerData::LoadCurrency();
        Prefs::SetInt(data::kUnlockedLevel, c.expect);
        LevelSelection::levelNo = c.from;
        data::Session::careerRace = true;
        race::RaceManager::isNext = true;
        game.LoadScene("CarMenu");
        EXPECT_FALSE(race::RaceManager::isNext);
        EXPECT_EQ(c.expect, LevelSelection::levelNo);
        EXPECT_EQ(garage::State::Loading, garage::MenuManager::instance->state);
        const flow::LevelInfo& info = LevelTable::Get(c.expect);
        EXPECT_EQ(info.mode, Prefs::GetString(data::kRaceType));
        EXPECT_EQ(info.laps, Prefs::GetInt(data::kLaps));
        EXPECT_EQ(info.opponents, Prefs::GetInt(data::kOpponents));
        ASSERT_TRUE(
            game.StepUntil([&] { return SceneManager::ActiveSceneName() == info.track; }, 30.0f));
        EXPECT_TRUE(game.log().Contains(std::string("Scene: ") + info.track));
    }
}

TEST(LoadLevel, ShowsTheChosenVariantSkyAndWeather) {
    struct Case {
        int level;
        int night;
        const char* scene;
        int variant;  // -1: any of the five
    };
    // Levels 7 and 11 both expect variant 2, so on a level's own track the table decides and not
    // the level number.
    const Case cases[] = {
        {3, 1, "Saltmarsh Bay", 3},  // the table's own variant
        {7, 0, "Saltmarsh Bay", 2},   {11, 0, "Cragholm Pass", 2},
        {3, 0, "Cragholm Pass", 3},    // not that level's track: the level number up to 4
        {12, 0, "Saltmarsh Bay", -1},  // ... else a random one
    };
    for (const Case& c : cases) {
        FlowState flow;
        GameHarness game;
        // Both statics are set before the load because the variant and the sky are checked right
        // after it, without a step.
        LevelSelection::levelNo = c.level;
        garage::MenuManager::daynighttime = c.night;
        game.LoadScene(c.scene);
        auto* chooser = FindObjectOfType<flow::LoadLevel>();
        ASSERT_NE(nullptr, chooser);
        if (c.variant >= 0) {
            EXPECT_EQ(c.variant, chooser->shownVariant) << c.level << c.scene;
        }
        for (size_t i = 0; i < chooser->Levels.size(); ++i)
            EXPECT_EQ(static_cast<int>(i) == chooser->shownVariant,
                      chooser->Levels[i]->activeSelf());
        EXPECT_EQ(c.night != 0, chooser->NightEnv->activeSelf());
        EXPECT_EQ(c.night == 0, chooser->DayEnv->activeSelf());
        EXPECT_EQ(c.night ? chooser->nightSky : chooser->daySky, RenderSettings::skybox);
        const auto& look =
            (c.night ? chooser->nightLooks
                     : chooser->dayLooks)[static_cast<size_t>(chooser->shownVariant)];
        EXPECT_FLOAT_EQ(look.fogDensity, RenderSettings::fogDensity);
    }
}

TEST(LoadLevel, TheFiveVariantsOfATrackLookDifferent) {
    FlowState flow;
    GameHarness game;
    game.LoadScene("Lantern Quarter");
    auto* chooser = FindObjectOfType<flow::LoadLevel>();
    ASSERT_EQ(5u, chooser->dayLooks.size());
    std::set<std::tuple<float, float, float>> weathers;
    for (const auto& l : chooser->dayLooks)
        weathers.insert({l.fogDensity, l.sunEuler.x, l.sunEuler.y});
    EXPECT_EQ(5u, weathers.size());
    // Props differ too: no two variants hold the same number of objects once shown (a
    // variant makes its props when it is first shown).
    std::set<size_t> props;
    for (const auto& v : chooser->Levels) {
        v->SetActive(true);
        props.insert(v->transform()->childCount());
    }
    EXPECT_GE(props.size(), 4u);
}

TEST(LoadLevel, ACareerLevelPaysItsOwnRewardsAndUnlocks) {
    FlowState flow;
    GameHarness game;
    LevelSelection::levelNo = 7;  // the win unlocks the mountain pass
    data::Session::careerRace = true;
    game.LoadScene("Saltmarsh Bay");
    game.Step(2);
    auto& rewards = race::RaceManager::instance->raceRewards;
    ASSERT_EQ(3u, rewards.size());
    EXPECT_EQ(LevelTable::RewardCurrency(7, 1), rewards[0].currency);
    EXPECT_EQ("Cragholm PassUnlocked", rewards[0].trackUnlock);
    EXPECT_TRUE(rewards[1].trackUnlock.empty());
}

/// Loads the garage with `unlocked` levels open and returns its menu.
garage::MenuManager& Garage(GameHarness& game, int unlocked) {
    data::PlayerData::LoadCurrency();
    Prefs::SetInt(data::kUnlockedLevel, unlocked);
    game.LoadScene("CarMenu");
    game.Step(1);
    return *garage::MenuManager::instance;
}

/// Waits for the race scene `track`, then lets the player finish in `place`.
race::RaceManager& RaceAndFinish(GameHarness& game, const std::string& track, int place) {
    EXPECT_TRUE(game.StepUntil([&] { return SceneManager::ActiveSceneName() == track; }, 30.0f));
    game.Step(2);
    race::RaceManager& race = *race::RaceManager::instance;
    race.EndRace(place);
    game.StepSeconds(4.0f);
    return race;
}

TEST(Career, AQuickRaceOnTheCurrentLevelsTrackPaysTheTracksRewardsAndOpensNoLevel) {
    FlowState flow;
    GameHarness game;
    // Level 11 races on the mountain pass and gives the Vortex 600 to its winner.
    Prefs::SetInt("Cragholm PassUnlocked", 1);
    garage::MenuManager& menu = Garage(game, 11);
    for (size_t i = 0; i < menu.menuTracks.size(); ++i)
        if (menu.menuTracks[i].sceneName == LevelTable::Get(11).track)
            menu.trackIndex = static_cast<int>(i);
    menu.ShownTrack()->laps = 1;
    menu.ShownTrack()->aiCount = 0;
    menu.Play();
    EXPECT_FALSE(data::Session::careerRace);
    EXPECT_EQ(1, Prefs::GetInt(data::kLaps));
    EXPECT_EQ(0, Prefs::GetInt(data::kOpponents));
    race::RaceManager& race = RaceAndFinish(game, LevelTable::Get(11).track, 1);
    ASSERT_FALSE(race.raceRewards.empty());
    EXPECT_NE(LevelTable::RewardCurrency(11, 1), race.raceRewards[0].currency);
    EXPECT_TRUE(race.raceRewards[0].vehicleUnlock.empty());
    EXPECT_EQ(0, Prefs::GetInt("Vortex 600Unlocked", 0));
    EXPECT_EQ(11, Prefs::GetInt(data::kUnlockedLevel)) << "a quick race opens no level";
}

TEST(Career, ALevelRacesOnItsOwnSettingsOnALockedTrackAndNextRaceFollowsTheLock) {
    FlowState flow;
    GameHarness game;
    garage::MenuManager& menu = Garage(game, 9);
    ASSERT_EQ(0, Prefs::GetInt("Cragholm PassUnlocked", 0)) << "the pass is not bought";
    const int laps = menu.ShownTrack()->laps;
    auto* grid = FindObjectOfType<LevelSelection>();
    grid->LoadLevel(30);  // not open: it says what opens it and races nothing
    EXPECT_EQ("Level 31 opens when you finish level 30 (next to race: level 10)", grid->hint->text);
    EXPECT_FALSE(data::Session::careerRace);
    EXPECT_EQ(garage::State::Main, menu.state);
    grid->LoadLevel(9);
    const flow::LevelInfo& info = LevelTable::Get(9);
    EXPECT_EQ(9, LevelSelection::levelNo);
    EXPECT_TRUE(data::Session::careerRace);
    EXPECT_EQ(info.mode, Prefs::GetString(data::kRaceType));
    EXPECT_EQ(info.laps, Prefs::GetInt(data::kLaps));
    EXPECT_EQ(info.opponents, Prefs::GetInt(data::kOpponents));
    EXPECT_EQ(info.difficulty, Prefs::GetString(data::kAiDifficulty));
    EXPECT_EQ(laps, menu.ShownTrack()->laps) << "the track page keeps the player's settings";
    race::RaceManager& race = RaceAndFinish(game, info.track, 2);
    ASSERT_EQ(3u, race.raceRewards.size());
    EXPECT_EQ(LevelTable::RewardCurrency(9, 1), race.raceRewards[0].currency);
    EXPECT_EQ(10, Prefs::GetInt(data::kUnlockedLevel));

    // NEXT RACE starts the level just opened; from a level not yet beaten it is the same one.
    race.Next();
    const flow::LevelInfo& next = LevelTable::Get(10);
    EXPECT_TRUE(
        game.StepUntil([&] { return SceneManager::ActiveSceneName() == next.track; }, 30.0f));
    EXPECT_EQ(10, LevelSelection::levelNo);
    EXPECT_EQ(next.mode, Prefs::GetString(data::kRaceType));
    race::RaceManager::instance->Next();
    EXPECT_TRUE(game.StepUntil([] { return SceneManager::ActiveSceneName() == "CarMenu"; }, 5.0f));
    EXPECT_TRUE(
        game.StepUntil([&] { return SceneManager::ActiveSceneName() == next.track; }, 30.0f));
    EXPECT_EQ(10, LevelSelection::levelNo);
}

TEST(Tutorial, ZonesAndFirstPlayObjectsHideOnceARaceIsCompleted) {
    for (int done : {0, 1}) {
        FlowState flow;
        GameHarness game;
        Prefs::SetInt(data::kTutorial, done);
        game.LoadScene("Saltmarsh Bay");
        GameObject* first = GameObject::Create("FirstPlayOnly");
        // Stays inactive while the component is added and the scene takes its first frames. It is
        // switched on later and checked with no step between, so the component has to hide it
        // during activation.
        first->SetActive(false);
        first->AddComponent<flow::EnableFirst>();
        game.Step(2);
        first->SetActive(true);
        // The true argument includes inactive objects; without it the hidden zones of the second
        // round would not be found.
        auto zones = FindObjectsOfType<flow::Tutorial>(true);
        ASSERT_FALSE(zones.empty());
        for (auto* z : zones)
            EXPECT_EQ(done == 0, z->gameObject()->activeSelf());
        EXPECT_EQ(done == 0, first->activeSelf());
    }
}

TEST(Tutorial, RidingIntoAZoneShowsItsHintInSlowMotionUntilDismissed) {
    FlowState flow;
    GameHarness game;
    game.LoadScene("Saltmarsh Bay");
    game.Step(2);
    auto* zone = FindObjectOfType<flow::Tutorial>();
    ASSERT_NE(nullptr, zone);
    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_NE(nullptr, player);
    // The player rides with the on-screen pads: the hint names them, not the keys.
    auto* controls = player->GetComponent<control::PlayerControl>();
    ASSERT_NE(nullptr, controls);
    controls->inputType = control::InputTypes::Mobile;
    controls->mobileSteerType = control::MobileSteerType::TouchSteer;
    zone->OnTriggerEnter(player->GetComponent<Collider>());
    EXPECT_TRUE(zone->TutorialObj->activeSelf());
    EXPECT_EQ(flow::Tutorial::HintText(zone->topic, control::ControlsInUse::TouchPads,
                                       controls->autoAcceleration),
              zone->hintText->text);
    EXPECT_FLOAT_EQ(0.2f, Time::timeScale);
    // Nobody taps it: the hint goes by itself after a few seconds and time runs again.
    ASSERT_TRUE(game.StepUntil([&] { return !zone->TutorialObj->activeSelf(); }, 10.0f));
    EXPECT_FLOAT_EQ(1.0f, Time::timeScale);
    zone->OnTriggerExit(player->GetComponent<Collider>());
    EXPECT_FALSE(zone->gameObject()->activeSelf());

    // Every hint's lines fit its card, whatever controls it names.
    ui::Text* text = zone->hintText.Get();
    const float box = text->GetComponent<ui::RectTransform>()->rect().size.x;
    for (auto controls : {control::ControlsInUse::Keys, control::ControlsInUse::Pad,
                          control::ControlsInUse::TouchPads, control::ControlsInUse::Tilt,
                          control::ControlsInUse::KeysAsTilt})
        for (auto topic : {flow::TutorialTopic::SteerAndThrottle, flow::TutorialTopic::Brake})
            for (bool automatic : {false, true}) {
                std::istringstream lines(flow::Tutorial::HintText(topic, controls, automatic));
                for (std::string line; std::getline(lines, line);) {
                    text->text = line;
                    EXPECT_LE(text->preferredWidth(), box) << line;
                }
            }
}

TEST(Tutorial, HintsNameTheControlsInUse) {
    using control::ControlsInUse;
    using flow::TutorialTopic;
    struct Case {
        ControlsInUse controls;
        bool autoAcceleration;
        const char* steer;
        const char* brake;
    };
    const Case cases[] = {
        {ControlsInUse::Keys, false,
         "Lean into the bends with LEFT and RIGHT.\nHold UP to accelerate.",
         "A slow bend ahead: brake with DOWN\nbefore you turn in."},
        {ControlsInUse::Pad, false,
         "Lean into the bends with the left stick.\nHold RT to accelerate.",
         "A slow bend ahead: brake with LT\nbefore you turn in."},
        {ControlsInUse::TouchPads, false,
         "Lean into the bends with the < and > pads.\nHold GAS to accelerate.",
         "A slow bend ahead: brake with the BRAKE pad\nbefore you turn in."},
        {ControlsInUse::Tilt, true,
         "Lean into the bends with a tilt of the device.\nThe throttle opens by itself.",
         "A slow bend ahead: brake with the BRAKE pad\nbefore you turn in."},
        {ControlsInUse::KeysAsTilt, false,
         "Lean into the bends with LEFT and RIGHT.\nHold GAS to accelerate.",
         "A slow bend ahead: brake with the BRAKE pad\nbefore you turn in."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.steer, flow::Tutorial::HintText(TutorialTopic::SteerAndThrottle, c.controls,
                                                    c.autoAcceleration));
        EXPECT_EQ(c.brake,
                  flow::Tutorial::HintText(TutorialTopic::Brake, c.controls, c.autoAcceleration));
    }
}

TEST(SplashScreen, TheBarFollowsTheGaragesBuildAndTheGarageTakesOverAfterTheSplashsTime) {
    FlowState flow;
    GameHarness game;
    game.LoadScene("Splash");
    auto* splash = FindObjectOfType<flow::SplashScreen>();
    ASSERT_NE(nullptr, splash);
    std::set<float> fills;
    ASSERT_TRUE(game.StepUntil(
        [&] {
            if (splash->Img) fills.insert(splash->Img->fillAmount);
            return splash->Img && splash->Img->fillAmount >= 1.0f;
        },
        3.0f))
        << "the garage is built well before the splash's time";
    EXPECT_GE(fills.size(), 4u) << "the bar moves while the garage builds, frame by frame";
    EXPECT_EQ("Splash", SceneManager::ActiveSceneName());
    game.StepSeconds(splash->delay - Time::time - 0.05f);
    EXPECT_EQ("Splash", SceneManager::ActiveSceneName()) << "the splash stays up for its time";
    ASSERT_TRUE(game.StepUntil([] { return SceneManager::ActiveSceneName() == "CarMenu"; }, 1.0f));
    EXPECT_TRUE(game.log().Contains("Scene: Splash"));
    EXPECT_TRUE(game.log().Contains("Scene: CarMenu"));
}

TEST(Purchase, AKilledWriterNeverKeepsThePaymentWithoutTheItem) {
    GameHarness game;
    const std::string path = game.tempDir() + "/shop.db";
    constexpr int kStart = 1000000, kPrice = 7;
    for (int round = 0; round < 4; ++round) {
        Prefs::Close();
        std::remove(path.c_str());
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs::Open(path);
            data::PlayerData::currency = kStart;
            data::PlayerData::SaveCurrency();
            // Ready once the first purchase is stored, so even a slow build (sanitisers, a
            // loaded machine) has something on disk before the kill comes.
            data::PlayerData::Purchase(kPrice, {"Item0Unlocked"});
            char one = 1;
            (void)!write(ready[1], &one, 1);
            for (int i = 1;; ++i)
                data::PlayerData::Purchase(kPrice, {"Item" + std::to_string(i) + "Unlocked"});
        }
        char got = 0;
        ASSERT_EQ(1, read(ready[0], &got, 1));
        usleep(20000 + 15000 * round);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        ASSERT_TRUE(Prefs::Open(path));
        int owned = 0;
        while (Prefs::HasKey("Item" + std::to_string(owned) + "Unlocked"))
            ++owned;
        EXPECT_GT(owned, 0) << "round " << round;
        EXPECT_EQ(kStart - kPrice * owned, Prefs::GetInt(data::kCurrency)) << "round " << round;
    }
}

}  // namespace
