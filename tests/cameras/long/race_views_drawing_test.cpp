// The race cameras on a shipped track, drawn through OpenGL. They need a display (Xvfb) and
// skip without one; set LEANLINE_SHOTS=dir to keep the pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cameras/camera_manager.h"
#include "cameras/player_camera.h"
#include "control/player_control.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"
#include "harness/game_harness.h"

namespace cameras_test {
namespace {

using namespace engine;

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Region {
    int x0, y0, x1, y1;  // pixels, rows from the top
};

/// Pixels in the region close to `rgb` (0..255 each).
int CountNear(const Image& img, Region r, int red, int green, int blue, int tolerance = 40) {
    int n = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t* p = img.Pixel(x, y);
            if (std::abs(p[0] - red) < tolerance && std::abs(p[1] - green) < tolerance &&
                std::abs(p[2] - blue) < tolerance)
                ++n;
        }
    return n;
}

/// Mean absolute difference of two frames, 0..255.
double Difference(const Image& a, const Image& b) {
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(a.rgba[i] - b.rgba[i]);
    return sum / static_cast<double>(a.rgba.size());
}

TEST(RaceViewsDrawing, ChaseViewPointsCinematicAndMinimapOnAShippedTrack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = kWidth;
    options.height = kHeight;
    testing_support::GameHarness game(3, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    control::PlayerControl::autopilot = true;
    game.LoadScene("Saltmarsh Bay");
    game.StepSeconds(13.0f);

    auto* manager = cameras::CameraManager::instance.Get();
    ASSERT_NE(manager, nullptr);
    auto* view = manager->playerCamera->GetComponent<cameras::PlayerCamera>();
    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_TRUE(view && player);
    const float speed = Vec3::Magnitude(player->GetComponent<Rigidbody>()->velocity());
    EXPECT_GT(speed, 15.0f) << "the player should be at speed";
    ASSERT_EQ(view->fixedCamPosition.size(), 2u);

    auto shot = [&](const char* name) {
        game.Step(2);
        Image img;
        EXPECT_TRUE(game.runtime().renderer()->ReadFrame(img));
        if (const char* dir = std::getenv("LEANLINE_SHOTS"))
            SavePng(img, std::string(dir) + "/" + name + ".png");
        return img;
    };
    const Image chase = shot("chase");
    view->SwitchCameras();
    const Image tank = shot("tank_view");
    view->SwitchCameras();
    const Image helmet = shot("helmet_view");
    view->SwitchCameras();
    manager->ActivateCinematicCamera();
    const Image cinematic = shot("cinematic");

    // The minimap sits in the bottom-left corner with the player's yellow dot in its middle.
    const int side = kHeight * 300 / 1080;
    const int margin = kHeight * 24 / 1080;
    const Region corner{margin, kHeight - margin - side, margin + side, kHeight - margin};
    const Region middle{(corner.x0 + corner.x1) / 2 - 6, (corner.y0 + corner.y1) / 2 - 6,
                        (corner.x0 + corner.x1) / 2 + 6, (corner.y0 + corner.y1) / 2 + 6};
    EXPECT_GT(CountNear(chase, middle, 255, 199, 26), 10);
    // Each view shows something else.
    EXPECT_GT(Difference(chase, tank), 8.0);
    EXPECT_GT(Difference(tank, helmet), 4.0);
    EXPECT_GT(Difference(chase, cinematic), 8.0);
    control::PlayerControl::autopilot = false;
}

}  // namespace
}  // namespace cameras_test
