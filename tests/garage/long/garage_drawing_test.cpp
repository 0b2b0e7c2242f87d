// The garage drawn through OpenGL: the main page and the vehicle page, with every other page
// drawn too. Needs a display (Xvfb); skips without one. LEANLINE_SHOTS=dir keeps the frames.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/content.h"
#include "data/player_data.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "garage/menu_manager.h"
#include "harness/frame_capture.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;
using garage::MenuManager;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

TEST(GarageDrawing, MainAndVehiclePagesShowTheStageTheBikeAndTheControls) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = kWidth;
    options.height = kHeight;
    testing_support::GameHarness game(2, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    content::RegisterAll();
    data::PlayerData::LoadCurrency();
    game.LoadScene("CarMenu");
    MenuManager& m = *MenuManager::instance;
    m.autoRotateVehicles = false;
    game.Step(3);
    auto frame = [&](const char* name) {
        game.Step(2);
        Image img;
        EXPECT_TRUE(game.runtime().renderer()->ReadFrame(img));
        if (const char* dir = std::getenv("LEANLINE_SHOTS"))
            SavePng(img, std::string(dir) + "/garage_" + name + ".png");
        return img;
    };
    // Image rows run from the top here (y 0 is the top of the screen).
    Image main = frame("main");
    // The orange RACE button on the right, the bright turntable under the bike, the dark stage
    // wall above it.
    const Vector4 race = testing_support::MeanOf(main, 500, 120, 60, 12);
    EXPECT_GT(race.r, 180.0f);
    EXPECT_GT(race.r, race.b + 80.0f);
    const Vector4 turntable = testing_support::MeanOf(main, 120, 300, 60, 12);
    const Vector4 wall = testing_support::MeanOf(main, 280, 75, 80, 10);
    EXPECT_GT(turntable.r + turntable.g + turntable.b, 2.0f * (wall.r + wall.g + wall.b));
    // The bike stands in the middle: its pixels differ from the turntable beside it.
    const Vector4 bike = testing_support::MeanOf(main, 305, 170, 30, 60);
    EXPECT_GT(std::abs(bike.r - turntable.r) + std::abs(bike.g - turntable.g) +
                  std::abs(bike.b - turntable.b),
              40.0f);

    m.VehicleSelect();
    game.StepSeconds(1.5f);  // the stat bars grow to their values
    Image vehicle = frame("vehicle");
    // The performance card on the left with its orange stat bars, over the dark card.
    const Vector4 card = testing_support::MeanOf(vehicle, 30, 150, 150, 10);
    EXPECT_LT(card.r, 90.0f);
    bool orangeBar = false;
    for (int y = 110; y < 250 && !orangeBar; y += 2) {
        const Vector4 bar = testing_support::MeanOf(vehicle, 30, y, 20, 2);
        orangeBar = bar.r > 170.0f && bar.r > bar.b + 80.0f;
    }
    EXPECT_TRUE(orangeBar) << "no stat bar filled on the vehicle page";
    // The arrows beside the bike and the SELECT button at the bottom right are orange.
    const Vector4 arrow = testing_support::MeanOf(vehicle, 418, 165, 20, 20);
    EXPECT_GT(arrow.r, arrow.b + 80.0f);
    const Vector4 select = testing_support::MeanOf(vehicle, 560, 330, 40, 8);
    EXPECT_GT(select.r, select.b + 80.0f);

    // The other pages, for the eye.
    m.Customize();
    frame("customize");
    m.TrackSelect();
    frame("track");
    m.Settings();
    frame("settings");
    m.Settings();
    m.VehicleSelect();
    m.NextArrow();
    m.Buy();
    frame("prompt");
}

}  // namespace
