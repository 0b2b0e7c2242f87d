// The whole way through the game from scripted input: splash, garage, a purchase and a look,
// a race finished by the autopilot, the reward, the next level by itself, and many trips home
// and back without leaking objects.
#include <gtest/gtest.h>

#include "content/content.h"
#include "control/player_control.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "garage/level_selection.h"
#include "flow/level_table.h"
#include "garage/menu_manager.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"
#include "vehicles/motorbike_controller.h"

namespace {

using namespace engine;
using garage::MenuManager;
using race::RaceManager;
using testing_support::GameHarness;
using testing_support::InputScript;

struct Autopilot {
    Autopilot() { control::PlayerControl::autopilot = true; }
    ~Autopilot() {
        control::PlayerControl::autopilot = false;
        garage::LevelSelection::levelNo = 0;
        MenuManager::daynighttime = 0;
        RaceManager::isNext = false;
    }
};

bool InScene(const std::string& name) {
    return SceneManager::ActiveSceneName() == name;
}

// Gives the paint of the first part with that name. A missing part yields fully transparent black,
// so the comparison fails with a readable value rather than on a null pointer.
Color PaintOf(GameObject* vehicle, const std::string& part) {
    for (auto* r : vehicle->GetComponentsInChildren<MeshRenderer>())
        if (r->gameObject()->name == part) return r->material()->color();
    return Color(0, 0, 0, 0);
}

TEST(GarageRaceFlow, BuyABikeAndAColourRaceItAndComeBackForTheNextLevel) {
    content::RegisterAll();
    Autopilot pilot;
    GameHarness game(7);
    InputScript input(game);
    game.LoadScene("Splash");
    ASSERT_TRUE(game.StepUntil([] { return InScene("CarMenu"); }, 20.0f));
    game.Step(2);
    EXPECT_EQ(5000, Prefs::GetInt(data::kCurrency));
    data::PlayerData::AddCurrency(10000);  // earnings of earlier races
    MenuManager& menu = *MenuManager::instance;

    ASSERT_TRUE(input.TapUi("PlayButton"));
    ASSERT_TRUE(input.TapUi("NextArrow"));
    ASSERT_EQ("Vortex 600", menu.ShownVehicle()->name);
    ASSERT_TRUE(input.TapUi("BuyButton"));
    ASSERT_TRUE(input.TapUi("AcceptButton"));
    EXPECT_EQ(15000 - 12000, Prefs::GetInt(data::kCurrency));
    ASSERT_TRUE(input.TapUi("CustomizeButton"));
    ASSERT_TRUE(input.TapUi("ColorButton 1"));
    ASSERT_TRUE(input.TapUi("CartBuyButton"));
    ASSERT_TRUE(input.TapUi("AcceptButton"));
    const int afterShopping = 3000 - 1200;
    EXPECT_EQ(afterShopping, Prefs::GetInt(data::kCurrency));
    const Color red = menu.bodyColors[1].visualUpgrade[1].texture;
    ASSERT_TRUE(input.TapUi("SelectButton"));
    ASSERT_EQ(garage::State::TrackSelect, menu.state);
    EXPECT_EQ(0, garage::LevelSelection::levelNo);
    // The career's first level, on its own settings.
    ASSERT_TRUE(input.TapUi("LevelButton 0"));
    EXPECT_EQ("Vortex 600", Prefs::GetString(data::kPlayerVehicle));
    EXPECT_EQ(flow::LevelTable::Get(0).laps, Prefs::GetInt(data::kLaps));

    const std::string track = flow::LevelTable::Get(0).track;
    ASSERT_TRUE(game.StepUntil([&] { return InScene(track); }, 30.0f));
    ASSERT_TRUE(game.StepUntil([] { return GameObject::FindWithTag("Player") != nullptr; }, 5.0f));
    game.Step(2);
    GameObject* bike = GameObject::FindWithTag("Player");
    EXPECT_EQ("Vortex 600", bike->GetComponent<race::Statistics>()->racerDetails.vehicleName);
    EXPECT_EQ(red, PaintOf(bike, "Fairing")) << "the colour bought in the garage";

    ASSERT_TRUE(game.StepUntil(
        [] {
            return RaceManager::instance &&
                   RaceManager::instance->_raceState == RaceManager::RaceState::Complete;
        },
        600.0f));
    const int rank = bike->GetComponent<race::Statistics>()->rank;
    EXPECT_EQ(afterShopping + flow::LevelTable::RewardCurrency(0, rank),
              Prefs::GetInt(data::kCurrency))
        << "finished " << rank;
    EXPECT_EQ(1, Prefs::GetInt(data::kUnlockedLevel));
    EXPECT_EQ(1, Prefs::GetInt(data::kTutorial));

    // NEXT RACE: back through the garage, which starts level 1 by itself.
    ASSERT_TRUE(input.TapUi("NextButton"));
    ASSERT_TRUE(game.StepUntil([] { return InScene("CarMenu"); }, 5.0f));
    EXPECT_EQ(1, garage::LevelSelection::levelNo);
    const flow::LevelInfo& next = flow::LevelTable::Get(1);
    EXPECT_EQ(next.mode, Prefs::GetString(data::kRaceType));
    EXPECT_EQ("Vortex 600", Prefs::GetString(data::kPlayerVehicle)) << "the chosen bike again";
    ASSERT_TRUE(
        game.StepUntil([&] { return InScene(next.track) && RaceManager::instance; }, 30.0f));
    EXPECT_TRUE(game.log().Contains("Scene: CarMenu"));
}

// Counts live objects at the same point of every return to the garage, three steps after the
// arrival, so the figures can be compared.
TEST(GarageRaceFlow, TenTripsHomeAndBackLeaveNoObjectsBehind) {
    content::RegisterAll();
    Autopilot pilot;
    GameHarness game(3);
    data::PlayerData::LoadCurrency();
    game.LoadScene("CarMenu");
    game.Step(3);
    // One count per trip. The second is the yardstick for the third to the tenth; a single object
    // leaked per trip would already show at the third.
    std::vector<size_t> live;
    for (int trip = 0; trip < 10; ++trip) {
        // Fetched anew on each trip, because every return to the garage builds another menu.
        MenuManager::instance->Play();
        ASSERT_TRUE(game.StepUntil([] { return RaceManager::instance != nullptr; }, 30.0f));
        game.StepSeconds(1.0f);
        ASSERT_TRUE(hud::RaceUI::instance);
        hud::RaceUI::instance->GOTOHOME();
        ASSERT_TRUE(
            game.StepUntil([] { return InScene("CarMenu") && MenuManager::instance; }, 5.0f));
        game.Step(3);
        live.push_back(Object::LiveCount());
    }
    // The first trip may warm caches up; after it every return finds the same garage.
    for (size_t i = 2; i < live.size(); ++i)
        EXPECT_EQ(live[1], live[i]) << "after trip " << i + 1;
}

}  // namespace
