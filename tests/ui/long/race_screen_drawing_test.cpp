// The race screens drawn over a shipped track through OpenGL: the starting grid, the HUD and
// the pause screen. Needs a display (Xvfb); skips without one. LEANLINE_SHOTS=dir keeps the
// frames.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/content.h"
#include "content/track/track_scene.h"
#include "control/player_control.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "harness/frame_capture.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace {

using namespace engine;
using race::RaceManager;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

TEST(RaceScreenDrawing, GridHudAndPauseOverARealTrack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = kWidth;
    options.height = kHeight;
    testing_support::GameHarness game(4, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    content::RegisterAll();
    control::PlayerControl::autopilot = true;
    game.LoadScene(content::RegisteredTracks().front().name);
    RaceManager::instance->showStartingGrid = true;
    game.Step(3);

    auto frame = [&](const char* name) {
        Image img;
        EXPECT_TRUE(game.runtime().renderer()->ReadFrame(img));
        if (const char* dir = std::getenv("LEANLINE_SHOTS"))
            SavePng(img, std::string(dir) + "/" + name + ".png");
        return img;
    };
    hud::RaceUI& ui = *hud::RaceUI::instance;
    // Clear the scene-start fade at once: this test looks at the panels, not the fade.
    ui.StopAllCoroutines();
    ui.screenFade->color.a = 0.0f;
    game.Step(2);
    ASSERT_EQ(RaceManager::instance->_raceState, RaceManager::RaceState::StartingGrid);
    EXPECT_FALSE(ui.startingGrid[0].name->text.empty());
    Image grid = frame("grid");
    // The grid card fills the middle of the screen in the panel's dark blue.
    const Vector4 middle = testing_support::MeanOf(grid, kWidth / 2 - 20, kHeight / 2 - 4, 40, 8);
    EXPECT_LT(middle.r, 90.0f);
    EXPECT_GT(middle.b, middle.r);

    testing_support::InputScript input(game);
    ASSERT_TRUE(input.TapUi("StartButton"));
    ASSERT_TRUE(game.StepUntil([] { return RaceManager::instance->raceStarted; }, 15.0f));
    game.StepSeconds(1.0f);
    Image hud = frame("hud");
    // The position card at the top left: dark, with the orange position figure.
    const Vector4 card = testing_support::MeanOf(hud, 20, 15, 120, 45);
    EXPECT_GT(card.r, card.b);
    EXPECT_EQ(ui.racingUI.rank->text.rfind("Pos ", 0), 0u);

    input.HoldKey(KeyCode::Escape, 1);
    game.Step(2);
    ASSERT_EQ(RaceManager::instance->_raceState, RaceManager::RaceState::Paused);
    Image pause = frame("pause");
    // The road in the middle is dimmed under the pause screen: darker than while racing.
    const Vector4 before = testing_support::MeanOf(hud, 20, kHeight - 40, 80, 30);
    const Vector4 after = testing_support::MeanOf(pause, 20, kHeight - 40, 80, 30);
    EXPECT_LT(after.r + after.g + after.b, 0.8f * (before.r + before.g + before.b));
    input.HoldKey(KeyCode::Escape, 1);
    EXPECT_EQ(RaceManager::instance->_raceState, RaceManager::RaceState::Racing);
    control::PlayerControl::autopilot = false;
}

}  // namespace
