// The garage scene as the game builds it, driven through its buttons and keys.
#include <gtest/gtest.h>

#include <set>

#include "ads/all_ads_settings.h"
#include "app/quick_race.h"
#include "content/content.h"
#include "content/garage_catalog.h"
#include "content/mesh/mesh_objects.h"
#include "content/vehicle/vehicle_templates.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "vehicles/motorbike_controller.h"
#include "engine/platform/scripted_ad_service.h"
#include "engine/core/number_format.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/quality_settings.h"
#include "engine/platform/ad_service.h"
#include "engine/platform/screen.h"
#include "engine/render/image.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "control/player_control.h"
#include "garage/daily_reward.h"
#include "garage/garage_keys.h"
#include "garage/menu_manager.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
#include "replay/ghost_store.h"
#include "replay/ghost_vehicle.h"
#include "replay/vehicle_state.h"

namespace {

using namespace engine;
using data::PlayerData;
using garage::MenuManager;
using garage::State;
using testing_support::GameHarness;
using testing_support::InputScript;

/// The garage, opened on a store prepared by `prepare` (after the first start's reset).
struct Garage {
    // Opens the garage in the order a start needs: content first, then the store, then the scene,
    // with two steps for it to settle.
    explicit Garage(const std::function<void()>& prepare = {}) {
        content::RegisterAll();
        // Loading the currency first gets the first start's reset out of the way; prepared values
        // written before it could be overwritten. Without prepare the scene meets an untouched
        // store and goes through the first start itself.
        if (prepare) {
            PlayerData::LoadCurrency();
            prepare();
        }
        game.LoadScene("CarMenu");
        game.Step(2);
    }
    // Looks the menu up on every call, since loading CarMenu again replaces the instance.
    MenuManager& menu() { return *MenuManager::instance; }
    // False for a missing object as well as for one hidden by itself or by an inactive parent.
    bool Shown(const char* name) {
        GameObject* go = GameObject::Find(name);
        return go && go->activeInHierarchy();
    }
    std::string TextOf(const Ref<ui::Text>& t) { return t ? t->text : ""; }
    // Declared before input, which is built from it: members are initialised in this order and
    // destroyed in reverse.
    GameHarness game;
    InputScript input{game};
};

TEST(GarageMenu, FirstStartGivesTheStartingCurrencyAndOnlyTheFreeBikeAndTrack) {
    Garage g;
    EXPECT_EQ(5000, Prefs::GetInt(data::kCurrency));
    EXPECT_EQ("5,000 Cr", g.TextOf(g.menu().currencyText));
    ASSERT_EQ(6u, g.menu().menuVehicles.size());
    ASSERT_EQ(3u, g.menu().menuTracks.size());
    for (size_t i = 0; i < g.menu().menuVehicles.size(); ++i)
        EXPECT_EQ(i == 0, g.menu().menuVehicles[i].unlocked) << g.menu().menuVehicles[i].name;
    for (size_t i = 0; i < g.menu().menuTracks.size(); ++i)
        EXPECT_EQ(i == 0, g.menu().menuTracks[i].unlocked) << g.menu().menuTracks[i].name;
    EXPECT_TRUE(g.Shown("MainPanel"));
    EXPECT_TRUE(g.game.log().Contains("Scene: CarMenu"));
}

TEST(GarageMenu, PagesArrowsAndBackFollowTheMenuRules) {
    Garage g;
    MenuManager& m = g.menu();
    ASSERT_TRUE(g.input.TapUi("PlayButton"));
    EXPECT_EQ(State::VehicleSelect, m.state);
    EXPECT_TRUE(g.Shown("NextArrow"));
    // Wrapping backwards from the first vehicle shows the last one, a locked car.
    ASSERT_TRUE(g.input.TapUi("PreviousArrow"));
    EXPECT_EQ(5, m.vehicleIndex);
    EXPECT_TRUE(g.Shown("LockImage"));
    EXPECT_TRUE(g.Shown("BuyButton"));
    EXPECT_FALSE(g.Shown("SelectButton"));
    EXPECT_TRUE(m.menuVehicles[5].vehicle->gameObject()->activeSelf());
    EXPECT_FALSE(m.menuVehicles[0].vehicle->gameObject()->activeSelf());
    // From 5 the first press wraps to 0 and the second shows vehicle 1. That one was only looked
    // at, so Back returns to 0.
    ASSERT_TRUE(g.input.TapUi("NextArrow"));
    EXPECT_EQ(0, m.vehicleIndex);
    ASSERT_TRUE(g.input.TapUi("NextArrow"));
    // Back returns to the vehicle last chosen, not the one being looked at.
    ASSERT_TRUE(g.input.TapUi("VehicleBackButton"));
    EXPECT_EQ(State::Main, m.state);
    EXPECT_EQ(0, m.vehicleIndex);

    // Settings pressed twice returns to the page it was opened from.
    m.VehicleSelect();
    ASSERT_TRUE(g.input.TapUi("SettingsButton"));
    EXPECT_EQ(State::Settings, m.state);
    EXPECT_TRUE(g.Shown("SettingsPanel"));
    ASSERT_TRUE(g.input.TapUi("SettingsButton"));
    EXPECT_EQ(State::VehicleSelect, m.state);

    // Escape is the back key; on the main page it opens the quit question.
    g.input.HoldKey(KeyCode::Escape, 1);
    EXPECT_EQ(State::Main, m.state);
    EXPECT_FALSE(g.Shown("QuitPanel"));
    g.input.HoldKey(KeyCode::Escape, 1);
    EXPECT_TRUE(g.Shown("QuitPanel"));
}

TEST(GarageMenu, TrackSettingsStayInTheirRanges) {
    Garage g;
    MenuManager& m = g.menu();
    m.TrackSelect();
    garage::MenuTrack& t = *m.ShownTrack();
    t.laps = 1;
    m.AdjustLaps(-1);
    EXPECT_EQ(1, t.laps);
    t.aiCount = 5;
    ASSERT_TRUE(g.input.TapUi("OPPONENTSMore"));
    EXPECT_EQ(5, t.aiCount);
    EXPECT_EQ("5", g.TextOf(m.opponentsText));
    m.AdjustAiDifficulty(-10);
    EXPECT_EQ(garage::MenuAiDifficulty::Custom, t.aiDifficulty);
    // Paging the tracks wraps; a locked track offers BUY instead of RACE.
    ASSERT_TRUE(g.input.TapUi("PreviousTrack"));
    EXPECT_EQ(2, m.trackIndex);
    EXPECT_TRUE(g.Shown("TrackBuyButton"));
    EXPECT_FALSE(g.Shown("RaceButton"));
}

// Every mode is in the selector, in slot order; drifting only for a vehicle that can drift.
TEST(GarageMenu, TheModeSelectorOffersEveryModeAndDriftOnlyToACar) {
    Garage g;
    MenuManager& m = g.menu();
    ASSERT_FALSE(m.ShownVehicle()->canDrift) << "the first vehicle is a bike";
    m.TrackSelect();
    garage::MenuTrack& t = *m.ShownTrack();
    using T = garage::MenuRaceType;
    const T bikeModes[] = {T::Circuit,     T::Sprint,      T::LapKnockout, T::SpeedTrap,
                           T::Checkpoints, T::Elimination, T::TimeTrial};
    m.AdjustRaceType(-10);
    for (T mode : bikeModes) {
        EXPECT_EQ(mode, t.raceType) << static_cast<int>(mode);
        m.AdjustRaceType(+1);
    }
    EXPECT_EQ(T::TimeTrial, t.raceType) << "no drift race for a bike";
    EXPECT_NE(g.TextOf(m.modeDescription).find("NO LAP KEPT YET"), std::string::npos);

    // A car drifts; back on a bike the drift race falls back to the first mode.
    size_t car = 0;
    while (!m.menuVehicles[car].canDrift)
        ++car;
    m.vehicleIndex = static_cast<int>(car);
    m.AdjustRaceType(+1);
    EXPECT_EQ(T::Drift, t.raceType);
    m.vehicleIndex = 0;
    m.UpdateUI();
    EXPECT_EQ(T::Circuit, t.raceType);
    EXPECT_EQ(1, m.raceTypeIndex);
}

// A time trial on the track page names the best lap kept for the track and vehicle, and is
// ridden alone.
TEST(GarageMenu, ATimeTrialShowsTheKeptLapAndRacesAlone) {
    Garage g;
    replay::GhostStore::directoryOverride = g.game.tempDir() + "/ghosts";
    MenuManager& m = g.menu();
    m.TrackSelect();
    garage::MenuTrack& t = *m.ShownTrack();
    replay::GhostVehicle lap;
    for (int i = 0; i < 10; ++i)
        lap.vehicleStateCache.push_back(replay::VehicleState(Vector3(float(i), 0.5f, 0.0f),
                                                             Quat::identity, Vector3(10, 0, 0),
                                                             Vector3(0.0f), 1.0f, 0, 0, 0));
    ASSERT_TRUE(replay::GhostStore::Save(lap, t.sceneName, m.ShownVehicle()->name, 61.25f));
    m.raceTypeIndex = 6;
    m.AdjustRaceType(+1);
    ASSERT_EQ(garage::MenuRaceType::TimeTrial, t.raceType);
    EXPECT_NE(g.TextOf(m.modeDescription).find("BEST LAP " + race::RaceManager::FormatTime(61.25f)),
              std::string::npos)
        << g.TextOf(m.modeDescription);
    t.aiCount = 4;
    EXPECT_EQ("ALONE", g.TextOf(m.opponentsText));
    m.Play();
    EXPECT_EQ("TimeTrial", Prefs::GetString(data::kRaceType));
    EXPECT_EQ(0, Prefs::GetInt(data::kOpponents));
    replay::GhostStore::directoryOverride.clear();
}

// The banner sits at the bottom middle, 320 x 50 points at two canvas units a point on the ad
// canvas (scaled by height): no control of a page it shows on lies under it, on a wide desktop,
// a phone, a 4:3 or a 5:4 screen.
TEST(GarageMenu, NoControlOfAPageWithTheBannerSitsUnderIt) {
    Garage g;
    MenuManager& m = g.menu();
    const int width = Screen::width, height = Screen::height;
    const engine::AdSizePoints points = engine::PointsOf(engine::AdSize::Banner);
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2400, 1080}, std::pair{1024, 768},
                        std::pair{1280, 1024}}) {
        Screen::width = w;
        Screen::height = h;
        const float scale = static_cast<float>(h) / 1080.0f;
        const float bw = 2.0f * static_cast<float>(points.width) * scale;
        const float bh = 2.0f * static_cast<float>(points.height) * scale;
        const float left = (static_cast<float>(w) - bw) / 2.0f, right = left + bw;
        for (auto page : {State::VehicleSelect, State::TrackSelect, State::Settings}) {
            m.state = page;
            m.UpdateUI();
            g.game.Step();
            for (ui::Selectable* control : FindObjectsOfType<ui::Selectable>()) {
                if (!control->gameObject()->activeInHierarchy()) continue;
                Vector2 c[4];
                control->GetComponent<ui::RectTransform>()->GetScreenCorners(c);
                const bool under = c[0].y < bh && c[2].x > left && c[0].x < right;
                EXPECT_FALSE(under) << control->gameObject()->name << " on page "
                                    << static_cast<int>(page) << " at " << w << "x" << h;
            }
        }
    }
    Screen::width = width;
    Screen::height = height;
}

// The main page's links open their address, or say that this build has none.
TEST(GarageMenu, TheLinksOpenTheirAddressOrSaySoWhenThereIsNone) {
    Garage g;
    MenuManager& m = g.menu();
    EXPECT_TRUE(g.Shown("RateButton") && g.Shown("MoreButton") && g.Shown("PrivacyButton") &&
                g.Shown("ShareButton"));
    m.links = {};
    ASSERT_TRUE(g.input.TapUi("RateButton"));
    EXPECT_TRUE(g.Shown("PromptPanel"));
    EXPECT_EQ("RATE", g.TextOf(m.promptTitle));
    EXPECT_EQ("There is no RATE address in this build of the game.", g.TextOf(m.promptText));
    EXPECT_FALSE(g.Shown("CancelButton"));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_FALSE(g.Shown("PromptPanel"));
    m.links.privacy = "https://leanline.example/privacy";
    ASSERT_TRUE(g.input.TapUi("PrivacyButton"));
    EXPECT_TRUE(g.game.log().Contains("Link PRIVACY: https://leanline.example/privacy"));
    EXPECT_FALSE(g.Shown("PromptPanel"));
}

TEST(GarageMenu, BuyingAVehicleGoesThroughThePromptAndNeverBelowZero) {
    Garage g([] {
        PlayerData::currency = 12000;  // exactly the price of the second bike
        PlayerData::SaveCurrency();
    });
    MenuManager& m = g.menu();
    m.VehicleSelect();
    m.NextArrow();
    ASSERT_EQ("Vortex 600", m.ShownVehicle()->name);
    ASSERT_TRUE(g.input.TapUi("BuyButton"));
    EXPECT_EQ("CONFIRM PURCHASE", g.TextOf(m.promptTitle));
    EXPECT_EQ("Buy the Vortex 600 for 12,000 Cr?\nYou have 12,000 Cr.", g.TextOf(m.promptText));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_EQ(0, PlayerData::currency);
    EXPECT_EQ(0, Prefs::GetInt(data::kCurrency, -1));
    EXPECT_EQ(1, Prefs::GetInt("Vortex 600Unlocked"));
    EXPECT_TRUE(m.ShownVehicle()->unlocked);
    EXPECT_FALSE(g.Shown("PromptPanel"));
    EXPECT_TRUE(g.Shown("SelectButton"));

    // With nothing left the next bike is refused with its name and price, a video on offer,
    // and nothing is taken.
    m.NextArrow();
    ASSERT_TRUE(g.input.TapUi("BuyButton"));
    EXPECT_FALSE(g.Shown("PromptPanel"));
    EXPECT_TRUE(g.Shown("NotEnoughMoneyPanel"));
    EXPECT_TRUE(g.Shown("WatchVideoButton"));
    EXPECT_EQ(0u, g.TextOf(m.notEnoughText)
                      .find("You need " + engine::FormatN0(m.ShownVehicle()->price) +
                            " Cr for the Kestrel 750 and have 0 Cr."));
    ASSERT_TRUE(g.input.TapUi("SkipVideoButton"));
    EXPECT_EQ(0, PlayerData::currency);
    EXPECT_FALSE(m.ShownVehicle()->unlocked);
    EXPECT_FALSE(Prefs::HasKey("Kestrel 750Unlocked"));
}

TEST(GarageMenu, ColourPreviewRevertsAndBuyingTheCartAppliesIt) {
    Garage g;
    MenuManager& m = g.menu();
    m.VehicleSelect();
    ASSERT_TRUE(g.input.TapUi("CustomizeButton"));
    garage::MenuVehicle& bike = *m.ShownVehicle();
    const Color factory = bike.vehicleBody->color();
    ASSERT_TRUE(g.input.TapUi("ColorButton 2"));
    EXPECT_NE(factory, bike.vehicleBody->color());
    EXPECT_EQ(1200, m.incartCr);
    EXPECT_TRUE(g.Shown("CartBuyButton"));
    EXPECT_FALSE(g.Shown("ApplyButton"));
    // Leaving the page cancels the preview.
    ASSERT_TRUE(g.input.TapUi("CustomizeBackButton"));
    EXPECT_EQ(factory, bike.vehicleBody->color());
    EXPECT_EQ(-1, m.selectedColorID);

    m.Customize();
    ASSERT_TRUE(g.input.TapUi("ColorButton 2"));
    ASSERT_TRUE(g.input.TapUi("CartBuyButton"));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_EQ(5000 - 1200, PlayerData::currency);
    EXPECT_EQ(1, Prefs::GetInt("BodyColor2Sparrow 300"));
    EXPECT_EQ(2, Prefs::GetInt("CurrentBodyColor" + bike.name));
    EXPECT_EQ(State::VehicleSelect, m.state);
    const Color bought = bike.vehicleBody->color();
    EXPECT_NE(factory, bought);

    // An owned look costs nothing: APPLY shows and BUY hides; the worn look is framed.
    m.Customize();
    EXPECT_TRUE(g.Shown("ColorButtonChosen 2"));
    EXPECT_FALSE(g.Shown("ColorButtonChosen 0"));
    EXPECT_TRUE(g.Shown("RimButtonChosen 0")) << "the factory rims until others are applied";
    ASSERT_TRUE(g.input.TapUi("ColorButton 2"));
    EXPECT_EQ(0, m.incartCr);
    EXPECT_TRUE(g.Shown("ApplyButton"));
    EXPECT_FALSE(g.Shown("CartBuyButton"));
}

TEST(GarageMenu, WheelSetsAndUpgradesFollowTheShopRules) {
    Garage g;
    MenuManager& m = g.menu();
    m.Customize();
    // Every purchase confirms the same way: the cancel buys nothing, OK buys.
    ASSERT_TRUE(g.input.TapUi("BuyWheels 2"));
    EXPECT_EQ("CONFIRM PURCHASE", g.TextOf(m.promptTitle));
    EXPECT_NE(std::string::npos, g.TextOf(m.promptText).find("wheel set 3 (looks only"));
    ASSERT_TRUE(g.input.TapUi("CancelButton"));
    EXPECT_EQ(5000, PlayerData::currency);
    EXPECT_TRUE(g.Shown("BuyWheels 2"));
    ASSERT_TRUE(g.input.TapUi("BuyWheels 2"));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_TRUE(g.Shown("FitWheels 2"));
    EXPECT_FALSE(g.Shown("BuyWheels 2"));
    EXPECT_EQ(1, Prefs::GetInt("Rims2"));
    EXPECT_EQ(0, Prefs::GetInt(data::kSelectdRim, 0));
    EXPECT_EQ(5000 - 3000, PlayerData::currency);
    ASSERT_TRUE(g.input.TapUi("FitWheels 2"));
    EXPECT_EQ(2, Prefs::GetInt(data::kSelectdRim));
    Transform* model = m.ShownVehicle()->vehicle.Get();
    EXPECT_TRUE(model->GetChild(2)->gameObject()->activeSelf());
    EXPECT_FALSE(model->GetChild(0)->gameObject()->activeSelf());
    // Too dear: the not-enough-money panel names it and nothing is taken.
    ASSERT_TRUE(g.input.TapUi("BuyWheels 4"));
    EXPECT_TRUE(g.Shown("NotEnoughMoneyPanel"));
    EXPECT_NE(std::string::npos, g.TextOf(m.notEnoughText).find("for wheel set 5"));
    EXPECT_EQ(2000, PlayerData::currency);
    // Without a loaded video the video control does nothing.
    m.WatchVideo();
    EXPECT_EQ(0, MenuManager::rewardType);
    ASSERT_TRUE(g.input.TapUi("SkipVideoButton"));

    // Top speed: from 0.95 one step to 1.05 and stored, then no further.
    PlayerData::AddCurrency(200000);
    m.VehicleSelect();
    m.ShownVehicle()->speed = 0.95f;
    const int before = PlayerData::currency;
    ASSERT_TRUE(g.input.TapUi("UpgradeSPEED"));
    EXPECT_NE(std::string::npos, g.TextOf(m.promptText).find("a step of +4% top speed"));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_NEAR(1.05f, m.ShownVehicle()->speed, 1e-4f);
    EXPECT_NEAR(0.1f, Prefs::GetFloat("TopSpeed0"), 1e-4f);
    EXPECT_EQ(before - 95000, PlayerData::currency);
    ASSERT_TRUE(g.input.TapUi("UpgradeSPEED"));
    EXPECT_EQ(before - 95000, PlayerData::currency);
    ASSERT_TRUE(g.input.TapUi("UpgradeBRAKING"));
    ASSERT_TRUE(g.input.TapUi("AcceptButton"));
    EXPECT_NEAR(0.1f, Prefs::GetFloat("Braking0"), 1e-4f);
}

TEST(GarageMenu, UpgradesAreSoldOnlyForOwnedVehicles) {
    Garage g;
    MenuManager& m = g.menu();
    PlayerData::AddCurrency(200000);
    m.VehicleSelect();
    m.PreviousArrow();
    ASSERT_FALSE(m.ShownVehicle()->unlocked);
    const int before = PlayerData::currency;
    const float speed = m.ShownVehicle()->speed;
    EXPECT_FALSE(g.Shown("UpgradeSPEED"));
    EXPECT_FALSE(g.Shown("SPEEDPrice"));
    EXPECT_EQ("Buy the " + m.ShownVehicle()->name + " to upgrade it", g.TextOf(m.upgradeInfo));
    // A call that reaches the shop all the same sells nothing.
    m.UpgradeTopSpeed();
    m.UpgradeBraking();
    EXPECT_EQ(before, PlayerData::currency);
    EXPECT_EQ(speed, m.ShownVehicle()->speed);
    EXPECT_FALSE(Prefs::HasKey("TopSpeed" + std::to_string(m.vehicleIndex)));
    // Back on the owned bike the shop is open again.
    m.NextArrow();
    EXPECT_TRUE(g.Shown("UpgradeSPEED"));
    EXPECT_EQ("", g.TextOf(m.upgradeInfo));
}

TEST(GarageMenu, TheTrackPageAndTheTrackListGiveOneLength) {
    Garage g;
    const std::string list = app::TrackList();
    for (const garage::MenuTrack& t : g.menu().menuTracks)
        EXPECT_NE(std::string::npos, list.find(t.name + "\t" + t.trackLength + "\t"))
            << t.trackLength << "\n"
            << list;
}

// The track page shows the shown track's outline, a picture of its own for each track.
TEST(GarageMenu, TheTrackPageShowsEachTracksOutline) {
    Garage g;
    MenuManager& m = g.menu();
    m.TrackSelect();
    std::set<const engine::Image*> pictures;
    for (size_t i = 0; i < m.menuTracks.size(); ++i) {
        m.trackIndex = static_cast<int>(i);
        m.UpdateUI();
        ASSERT_TRUE(g.Shown("TrackOutline"));
        ASSERT_NE(nullptr, m.trackOutline->sprite);
        EXPECT_EQ(m.menuTracks[i].outline, m.trackOutline->sprite);
        ASSERT_NE(nullptr, m.trackOutline->sprite->texture);
        EXPECT_GT(m.trackOutline->sprite->texture->width, 0);
        pictures.insert(m.trackOutline->sprite->texture.get());
    }
    EXPECT_EQ(m.menuTracks.size(), pictures.size());
    m.VehicleSelect();
    EXPECT_FALSE(g.Shown("TrackOutline"));
}

// The track page's settings are the player's own, per track, and survive a restart; a career
// level leaves them alone.
TEST(GarageMenu, EachTracksSettingsAndTheTimeOfDaySurviveARestart) {
    Garage g;
    MenuManager& m = g.menu();
    m.TrackSelect();
    const int laps = m.menuTracks[0].laps, otherLaps = m.menuTracks[1].laps;
    m.AdjustLaps(+2);
    m.AdjustAiCount(-1);
    m.AdjustAiDifficulty(+1);
    m.AdjustRaceType(+1);
    m.NightTime();
    m.NextArrow();  // another track keeps its own
    m.AdjustLaps(+5);
    g.game.engine().LoadSceneNow("CarMenu");  // the next start of the garage
    g.game.Step(2);
    MenuManager& again = *MenuManager::instance;
    const garage::MenuTrack& t = again.menuTracks[0];
    EXPECT_EQ(laps + 2, t.laps);
    EXPECT_EQ(3, t.aiCount);
    EXPECT_EQ(garage::MenuAiDifficulty::Hard, t.aiDifficulty);
    EXPECT_EQ(garage::MenuRaceType::Sprint, t.raceType);
    EXPECT_EQ(otherLaps + 5, again.menuTracks[1].laps);
    EXPECT_TRUE(again.nightMarker->activeSelf());
    EXPECT_FALSE(again.dayMarker->activeSelf());
    EXPECT_EQ(1, MenuManager::daynighttime);
    MenuManager::daynighttime = 0;
}

// A desktop starts on the keyboard and pad; the choice decides the race's controls unless the
// command line did.
TEST(GarageMenu, ADesktopDefaultsToTheKeysAndTheChoiceReachesTheRace) {
    Garage g;
    MenuManager& m = g.menu();
    EXPECT_TRUE(m.keysToggle->isOn());
    EXPECT_FALSE(m.touchToggle->isOn());
    using control::InputTypes;
    using control::PlayerControl;
    EXPECT_EQ(InputTypes::Desktop, PlayerControl::StartingInputType());
    m.Settings();
    ASSERT_TRUE(g.input.TapUi("TouchToggle"));
    EXPECT_FALSE(m.keysToggle->isOn());
    EXPECT_EQ(InputTypes::Automatic, PlayerControl::StartingInputType());
    PlayerControl::inputTypeFromCommandLine = true;
    EXPECT_EQ(PlayerControl::defaultInputType, PlayerControl::StartingInputType());
    PlayerControl::inputTypeFromCommandLine = false;
    ASSERT_TRUE(g.input.TapUi("KeysToggle"));
    EXPECT_EQ(3, Prefs::GetInt(data::kControls));
    EXPECT_EQ(InputTypes::Desktop, PlayerControl::StartingInputType());
}

// The daily reward: nothing on a new game's first day, then once on each later day, with its
// panel; either close control closes it.
TEST(GarageMenu, TheDailyRewardPaysOnceADayWithItsPanel) {
    garage::DailyReward::dayOverride = 20000;
    Garage g;
    EXPECT_FALSE(g.Shown("DailyRewardPanel"));
    EXPECT_EQ(5000, PlayerData::currency);
    auto restart = [&] {
        g.game.engine().LoadSceneNow("CarMenu");
        g.game.Step(2);
    };
    for (const char* close : {"DailyOkButton", "DailyCloseButton"}) {
        ++*garage::DailyReward::dayOverride;
        const int before = PlayerData::currency;
        restart();
        ASSERT_TRUE(g.Shown("DailyRewardPanel")) << close;
        EXPECT_EQ(before + garage::DailyReward::kAmount, PlayerData::currency);
        EXPECT_EQ(before + garage::DailyReward::kAmount, Prefs::GetInt(data::kCurrency));
        EXPECT_NE(std::string::npos,
                  g.TextOf(MenuManager::instance->dailyRewardText).find("500 Cr"));
        ASSERT_TRUE(g.input.TapUi(close));
        EXPECT_FALSE(g.Shown("DailyRewardPanel"));
        restart();  // the same day: nothing more
        EXPECT_FALSE(g.Shown("DailyRewardPanel"));
        EXPECT_EQ(before + garage::DailyReward::kAmount, PlayerData::currency);
    }
    // A clock set back pays nothing.
    *garage::DailyReward::dayOverride -= 5;
    const int before = PlayerData::currency;
    restart();
    EXPECT_FALSE(g.Shown("DailyRewardPanel"));
    EXPECT_EQ(before, PlayerData::currency);
    garage::DailyReward::dayOverride.reset();
}

TEST(GarageMenu, SettingsAreStoredAppliedAndSurviveARestart) {
    QualitySettings::SetQualityLevel(2);
    {
        Garage g;
        MenuManager& m = g.menu();
        m.Settings();
        m.volumeSlider->SetValue(0.3f);
        m.musicSlider->SetValue(0.4f);
        m.effectsSlider->SetValue(0.6f);
        m.tiltSlider->SetValue(1.5f);
        m.nameField->SetText("Ria");
        m.nameField->onEndEdit.Invoke("Ria");
        m.graphicsDropdown->SetValue(0);
        m.speedUnitDropdown->SetValue(0);
        ASSERT_TRUE(g.input.TapUi("TiltToggle"));
        EXPECT_TRUE(m.tiltToggle->isOn());
        EXPECT_FALSE(m.touchToggle->isOn());
        EXPECT_EQ(ShadowQuality::Disable, QualitySettings::shadows);
        EXPECT_EQ(512, QualitySettings::shadowResolution);
        EXPECT_EQ(1, QualitySettings::globalTextureMipmapLimit);
        g.game.engine().LoadSceneNow("CarMenu");  // the next start of the garage
        g.game.Step(2);
        MenuManager& again = *MenuManager::instance;
        EXPECT_NEAR(0.3f, again.volumeSlider->value(), 1e-5f);
        // The keys the race's pause screen changes too.
        EXPECT_NEAR(0.4f, again.musicSlider->value(), 1e-5f);
        EXPECT_NEAR(0.6f, again.effectsSlider->value(), 1e-5f);
        EXPECT_NEAR(1.5f, again.tiltSlider->value(), 1e-5f);
        EXPECT_NEAR(0.4f, Prefs::GetFloat(data::kMusicVolume), 1e-5f);
        EXPECT_NEAR(0.6f, Prefs::GetFloat(data::kEffectsVolume), 1e-5f);
        EXPECT_NEAR(1.5f, Prefs::GetFloat(data::kTiltSensitivity), 1e-5f);
        EXPECT_EQ("Ria", again.nameField->text());
        EXPECT_EQ(0, again.graphicsDropdown->value());
        EXPECT_EQ(0, again.speedUnitDropdown->value());
        EXPECT_TRUE(again.tiltToggle->isOn());
        EXPECT_EQ(2, Prefs::GetInt(data::kControls));
        EXPECT_EQ("Tilt", Prefs::GetString(data::kMobileControlType));
        EXPECT_EQ("Ria", Prefs::GetString(data::kPlayerName));
    }
    QualitySettings::SetQualityLevel(2);
}

TEST(GarageMenu, AnEditedSaveFallsBackToTheDefaultsWithOneLineEach) {
    Garage g([] {
        Prefs::SetInt(data::kSelectedVehicle, 99);
        Prefs::SetInt("CurrentBodyColorSparrow 300", 42);
        Prefs::SetInt(data::kSelectdRim, 3);  // a wheel set never bought
        Prefs::SetFloat("TopSpeed0", 1e9f);
        Prefs::SetInt(data::kCurrency, -70);
    });
    MenuManager& m = g.menu();
    EXPECT_EQ(0, m.vehicleIndex);
    EXPECT_EQ(1, g.game.log().Count("The stored vehicle 99 does not exist"));
    EXPECT_EQ(1, g.game.log().Count("The stored colour 42 of Sparrow 300 does not exist"));
    EXPECT_EQ(1, g.game.log().Count("The stored wheel set 3 is not owned"));
    EXPECT_EQ(0, Prefs::GetInt(data::kSelectdRim, -1));
    EXPECT_LE(m.ShownVehicle()->speed, 2.0f);
    // Negative stored currency buys nothing.
    m.VehicleSelect();
    m.NextArrow();
    m.Buy();
    EXPECT_TRUE(g.Shown("NotEnoughMoneyPanel"));
    EXPECT_FALSE(g.Shown("PromptPanel"));
}

TEST(GarageMenu, KeyboardAndControllerReachThePagesAndButtons) {
    Garage g;
    MenuManager& m = g.menu();
    auto* keys = FindObjectOfType<garage::GarageKeys>();
    ASSERT_NE(nullptr, keys);
    // Down moves the focus through the main page's controls; Enter presses the focused one.
    std::string seen;
    for (int i = 0; i < 8 && m.state == State::Main; ++i) {
        g.input.HoldKey(KeyCode::DownArrow, 1);
        ASSERT_NE(nullptr, keys->focused());
        if (keys->focused()->gameObject()->name == "PlayButton") {
            g.input.HoldKey(KeyCode::Return, 1);
            break;
        }
        seen += keys->focused()->gameObject()->name + " ";
    }
    ASSERT_EQ(State::VehicleSelect, m.state) << "focus went through: " << seen;
    // Right pages the vehicles; the controller's B is the back key.
    g.input.HoldKey(KeyCode::RightArrow, 1);
    EXPECT_EQ(1, m.vehicleIndex);
    const int pad = g.input.events().ConnectController("Test Pad");
    g.game.Step();
    g.input.HoldControllerButton(pad, ControllerButton::RB, 1);
    EXPECT_EQ(2, m.vehicleIndex);
    g.input.HoldControllerButton(pad, ControllerButton::B, 1);
    EXPECT_EQ(State::Main, m.state);
    // An open panel keeps the focus to itself (a bike too dear: the not-enough panel).
    m.VehicleSelect();
    m.NextArrow();
    m.Buy();
    for (engine::ui::Selectable* s : keys->Reachable())
        EXPECT_TRUE(s->transform()->IsChildOf(m.notEnoughMoneyPanel->transform()))
            << s->gameObject()->name;
}

}  // namespace

namespace {

TEST(GarageAds, TheRewardedVideoPaysCurrencyAndClosesThePanel) {
    content::RegisterAll();
    GameHarness game;
    auto* service = game.engine().AddSystem(std::make_unique<engine::ScriptedAdService>());
    service->answer = engine::ScriptedAdService::Answer::Load;
    data::PlayerData::LoadCurrency();
    game.LoadScene("CarMenu");
    game.Step(3);
    MenuManager& m = *MenuManager::instance;
    ASSERT_TRUE(::ads::AllAdsSettings::Instance);
    m.Customize();
    m.BuyRim(4);  // too dear: the video panel opens
    ASSERT_TRUE(m.notEnoughMoneyPanel->activeSelf());
    ASSERT_TRUE(
        game.StepUntil([] { return ::ads::AllAdsSettings::Instance->isRewardedAdLoaded(); }, 2.0f));
    const int before = PlayerData::currency;
    m.WatchVideo();
    EXPECT_EQ(1, MenuManager::rewardType);
    game.Step(2);
    service->Complete();
    game.Step(2);
    const int paid = PlayerData::currency - before;
    EXPECT_GE(paid, 500);
    EXPECT_LE(paid, 1999);
    EXPECT_EQ(PlayerData::currency, Prefs::GetInt(data::kCurrency));
    EXPECT_FALSE(m.notEnoughMoneyPanel->activeSelf());
    EXPECT_EQ(engine::FormatN0(PlayerData::currency) + " Cr", m.currencyText->text);
}

}  // namespace

namespace {

TEST(GarageMenu, DraggingTheVehicleTurnsItAndSetsTheTurntableDirection) {
    Garage g;
    MenuManager& m = g.menu();
    Transform* model = m.ShownVehicle()->vehicle.Get();
    const Vector2 centre(640, 330);  // the bike stands in the middle of the 1280x720 screen
    auto& ev = g.input.events();
    ev.SetMousePosition(centre);
    ev.PressMouse(0);
    g.game.Step();
    ASSERT_TRUE(m.dragging());
    // Read after the grab, so only the movement of the next frame counts. DeltaAngle takes the
    // short way round: 350 to 25 is 35 degrees, not 325.
    const float yaw = model->eulerAngles().y;
    ev.SetMousePosition(centre + Vector2(-120, 0));
    g.game.Step();
    EXPECT_GT(std::abs(Mathf::DeltaAngle(yaw, model->eulerAngles().y)), 30.0f);
    ev.ReleaseMouse(0);
    g.game.Step();
    EXPECT_FALSE(m.dragging());
    // The pointer was let go at 640 - 120 = 520, left of the centre at 640; that half gives +1.
    EXPECT_EQ(1.0f, m.rotateDir) << "released on the left half";
    // A press beside the vehicle does not grab it.
    ev.SetMousePosition(Vector2(100, 400));
    ev.PressMouse(0);
    g.game.Step();
    EXPECT_FALSE(m.dragging());
    ev.ReleaseMouse(0);
}

// Writes the store as the shop would have left it and loads the race directly, so only the
// handover through the stored keys is tested.
TEST(GarageLoadout, ThePlayersBikeInTheRaceCarriesTheGaragesLooksAndUpgrades) {
    content::RegisterAll();
    GameHarness game;
    data::PlayerData::LoadCurrency();
    Prefs::SetString(data::kPlayerVehicle, "Sparrow 300");
    Prefs::SetInt("CurrentBodyColorSparrow 300", 3);
    Prefs::SetInt("CurrentRimSparrow 300", 2);
    // The set counts as owned only with this key; a selected set without it falls back to 0 in the
    // garage.
    Prefs::SetInt("Rims4", 1);
    Prefs::SetInt(data::kSelectdRim, 4);
    // The upgrade keys end in the vehicle's index, the looks' in its name. One step is 0.1, so 0.2
    // stands for two steps.
    Prefs::SetFloat("TopSpeed0", 0.2f);
    Prefs::SetFloat("Acceleration0", 0.5f);
    Prefs::SetFloat("Braking0", 0.3f);
    Prefs::SetFloat("Handling0", 1e9f);  // an edited save counts as the ten steps the shop sells
    game.LoadScene("Saltmarsh Bay");
    ASSERT_TRUE(game.StepUntil([] { return GameObject::FindWithTag("Player") != nullptr; }, 5.0f));
    game.Step(2);
    GameObject* player = GameObject::FindWithTag("Player");
    auto* bike = player->GetComponent<vehicles::Motorbike_Controller>();
    const auto& stock = content::VehicleModels().front();
    // Each step adds 4% to speed and steering and 8% to engine and brake torque: two speed steps
    // give 1.08 times stock, five engine steps 1.4, three brake steps 1.24.
    EXPECT_NEAR(stock.topSpeed * (1 + 0.04f * 2), bike->topSpeed, 0.01f);
    EXPECT_NEAR(stock.engineTorque * (1 + 0.08f * 5), bike->engineTorque, 0.01f);
    EXPECT_NEAR(stock.brakeTorque * (1 + 0.08f * 3), bike->brakeTorque, 0.01f);
    // The huge stored value is held at ten steps, which gives 1.4 times the stock angle.
    EXPECT_NEAR(stock.maxSteerAngle * (1 + 0.04f * 10), bike->maxSteerAngle, 0.01f);
    EXPECT_NEAR(bike->topSpeed, bike->topspeedCache, 0.01f);
    int rims = 0;
    for (auto* r : player->GetComponentsInChildren<MeshRenderer>()) {
        const std::string& name = r->gameObject()->name;
        if (name == "Fairing") {
            EXPECT_EQ(content::BodyColorOffers()[3].perVehicle[0], r->material()->color());
        }
        if (name == "Rim") {
            ++rims;
            // Colour and shape come from separate choices: rim colour 2 on wheel set 4. Equal
            // vertex counts stand for the same mesh.
            EXPECT_EQ(content::RimOffers()[2].perVehicle[0], r->material()->color());
            EXPECT_EQ(content::ToMesh(content::WheelSetRim(4, false))->vertexCount(),
                      r->GetComponent<MeshFilter>()->mesh()->vertexCount());
        }
    }
    // Guards the loop above, which would check nothing if no part were called Rim.
    EXPECT_EQ(2, rims);
}

}  // namespace
