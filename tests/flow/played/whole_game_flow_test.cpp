// The whole game played as a player plays it, in a real OpenGL window with the house ads drawn
// as the desktop game draws them (banners, interstitials, rewarded videos): splash, garage, a
// race left from the pause screen, a race ridden to the results, its replay, the next race,
// home and quit. Each full-screen ad is sat through and closed as a player would. Runs in every
// build CI makes, the sanitizer ones included; needs a display (Xvfb) and skips without one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/ads/house_ad_cards.h"
#include "content/content.h"
#include "control/player_control.h"
#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/ads/house_ad_service.h"
#include "engine/platform/prefs.h"
#include "garage/level_selection.h"
#include "garage/menu_manager.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
#include "race/race_manager.h"
#include "replay/replay_manager.h"

namespace {

using namespace engine;
using garage::MenuManager;
using race::RaceManager;
using testing_support::GameHarness;
using testing_support::InputScript;

bool InScene(const std::string& name) {
    return SceneManager::ActiveSceneName() == name;
}

bool RaceIn(RaceManager::RaceState state) {
    return RaceManager::instance && RaceManager::instance->_raceState == state;
}

/// The game runs at 30 frames a second, as on a modest machine: each frame is drawn.
constexpr float kFrame = 1.0f / 30.0f;

/// The player at the screen: sits through every full-screen ad to its end and closes it, then
/// taps what they came for.
class Player {
  public:
    Player(GameHarness& game, HouseAdService& ads) : game_(game), ads_(ads), input_(game) {}

    /// Watches the ad on the screen, if any, to its end (a video pays then) and closes it;
    /// returns how many were closed.
    int CloseAds() {
        int closed = 0;
        game_.Step(2);
        while (ads_.closeControlShown() || ads_.onScreenSeconds() > 0.0f) {
            const float watch = ads_.options().videoSeconds + 0.1f;
            for (int i = 0; i < 400 && ads_.onScreenSeconds() < watch; ++i)
                game_.Step(1, kFrame);
            ads_.PressClose();
            game_.Step(2);
            if (++closed > 4) break;
        }
        return closed;
    }
    /// Looks at the screen for a moment (ads answer their loads meanwhile), closing any ad.
    void Look(float seconds = 1.0f) {
        WaitFor([] { return false; }, seconds);
        adsSeen += CloseAds();
    }
    bool Tap(const std::string& control) {
        adsSeen += CloseAds();
        return input_.TapUi(control);
    }
    void Key(KeyCode key) {
        adsSeen += CloseAds();
        input_.HoldKey(key, 1);
    }
    void Ride(KeyCode key, float seconds) {
        input_.events().Press(key);
        const double end = Time::time + seconds;
        while (Time::time < end)
            game_.Step(1, kFrame);
        input_.events().Release(key);
        game_.Step();
    }
    /// Plays frames until `pred` holds (closing the ads that come up) or `seconds` pass.
    bool WaitFor(const std::function<bool()>& pred, float seconds) {
        const double end = Time::unscaledTime + seconds;
        for (;;) {
            if (ads_.closeControlShown()) adsSeen += CloseAds();
            if (pred()) return true;
            if (Time::unscaledTime >= end) return false;
            game_.Step(1, kFrame);
        }
    }
    /// Banners drawn under the house-ad canvas right now.
    int Banners() const {
        int n = 0;
        if (GameObject* canvas = ads_.canvas())
            for (Transform* c : canvas->transform()->children())
                if (c->gameObject()->activeSelf() && c->gameObject()->name.rfind("Banner", 0) == 0)
                    ++n;
        return n;
    }

    int adsSeen = 0;

  private:
    GameHarness& game_;
    HouseAdService& ads_;
    InputScript input_;
};

struct GameStateBack {
    ~GameStateBack() { control::PlayerControl::autopilot = false; }
};

TEST(WholeGame, SplashGarageRacesResultsReplayNextRaceHomeAndQuitWithHouseAds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = 480;  // small frames: the sanitizer build draws every one of them
    options.height = 270;
    GameHarness game(11, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    content::RegisterAll();
    GameStateBack restore;
    HouseAdService::Options adOptions;  // as the desktop game has them
    adOptions.seed = 11;
    auto* house = game.engine().AddSystem(
        std::make_unique<HouseAdService>(adOptions, content::HouseAdCards()));
    Player player(game, *house);

    game.LoadScene("Splash");
    ASSERT_TRUE(player.WaitFor([] { return InScene("CarMenu") && MenuManager::instance; }, 30.0f));
    const int startCurrency = Prefs::GetInt(data::kCurrency);

    // First race: chosen in the garage, ridden a little, left from the pause screen.
    player.Look();
    ASSERT_TRUE(player.Tap("PlayButton"));
    EXPECT_GE(player.Banners(), 1) << "the garage shows a banner";
    ASSERT_TRUE(player.Tap("SelectButton"));
    ASSERT_TRUE(player.Tap("RaceButton"));
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Racing); }, 60.0f));
    player.Ride(KeyCode::UpArrow, 3.0f);
    player.Key(KeyCode::Escape);
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Paused); }, 5.0f));
    ASSERT_TRUE(player.Tap("ExitButton"));
    ASSERT_TRUE(player.WaitFor([] { return InScene("CarMenu") && MenuManager::instance; }, 30.0f));
    player.Look();

    // Second race, ridden by the autopilot to the results.
    ASSERT_TRUE(player.Tap("PlayButton"));
    ASSERT_TRUE(player.Tap("SelectButton"));
    // A quick race of the player's own: one lap and fewer opponents are enough here.
    const int laps = MenuManager::instance->ShownTrack()->laps;
    for (int lap = laps; lap > 1; --lap)
        ASSERT_TRUE(player.Tap("LAPSLess"));
    ASSERT_TRUE(player.Tap("OPPONENTSLess"));
    ASSERT_TRUE(player.Tap("RaceButton"));
    EXPECT_EQ(1, Prefs::GetInt(data::kLaps));
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Racing); }, 60.0f));
    control::PlayerControl::autopilot = true;
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Complete); }, 600.0f));
    control::PlayerControl::autopilot = false;
    const std::string firstTrack = SceneManager::ActiveSceneName();
    EXPECT_GT(Prefs::GetInt(data::kCurrency), startCurrency) << "the race paid its reward";

    // Its replay, watched for a while and left back to the results.
    ASSERT_TRUE(player.Tap("ViewReplayButton"));
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Replay); }, 5.0f));
    player.WaitFor([] { return false; }, 3.0f);
    EXPECT_GT(replay::ReplayManager::instance->CurrentFrame, 2);
    ASSERT_TRUE(player.Tap("ReplayExitButton"));
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Complete); }, 5.0f));

    // NEXT RACE: through the garage, which starts the career's current level by itself (a quick
    // race opens none).
    ASSERT_TRUE(player.Tap("NextButton"));
    ASSERT_TRUE(player.WaitFor([] { return InScene("CarMenu"); }, 30.0f));
    ASSERT_TRUE(player.WaitFor(
        [&] { return !InScene("CarMenu") && RaceIn(RaceManager::RaceState::Racing); }, 60.0f));
    EXPECT_EQ(0, garage::LevelSelection::levelNo);
    EXPECT_EQ(0, Prefs::GetInt(data::kUnlockedLevel));
    player.Ride(KeyCode::UpArrow, 2.0f);

    // Home from the pause screen, and quit from the garage.
    player.Key(KeyCode::Escape);
    ASSERT_TRUE(player.WaitFor([] { return RaceIn(RaceManager::RaceState::Paused); }, 5.0f));
    ASSERT_TRUE(player.Tap("ExitButton"));
    ASSERT_TRUE(player.WaitFor([] { return InScene("CarMenu") && MenuManager::instance; }, 30.0f));
    player.Look();
    ASSERT_TRUE(player.Tap("QuitButton"));
    ASSERT_TRUE(player.Tap("QuitYesButton"));
    game.Step(2);
    EXPECT_FALSE(game.engine().KeepRunning());

    // The ads' frequency cap: at least the one after the first race, then at most one per two
    // minutes of play.
    EXPECT_GE(player.adsSeen, 1) << "full-screen ads were shown and closed on the way";
    EXPECT_LE(player.adsSeen, 1 + static_cast<int>(Time::unscaledTime / 120.0))
        << "after " << Time::unscaledTime << " s";
    EXPECT_EQ(0, game.log().Count(" stopped on ")) << "no hook failed";
    EXPECT_NE("", firstTrack);
}

}  // namespace
