// House ads drawn through OpenGL over a shipped track: a banner, the pause screen's service ad
// and rectangle, the results' interstitial and a rewarded video with its bar. Needs a display
// (Xvfb); skips without one. LEANLINE_SHOTS=dir keeps the frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ads/all_ads_settings.h"
#include "content/ads/house_ad_cards.h"
#include "content/content.h"
#include "content/track/track_scene.h"
#include "engine/ads/house_ad_service.h"
#include "engine/ui/image.h"
#include "harness/frame_capture.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "ui/race_ui.h"

namespace {

using namespace engine;
using race::RaceManager;

constexpr int kWidth = 960;
constexpr int kHeight = 540;

float Brightness(const Vector4& c) {
    return c.r + c.g + c.b;
}

TEST(AdDrawing, BannerServiceAdRectangleInterstitialAndRewardedVideoOverARace) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = kWidth;
    options.height = kHeight;
    testing_support::GameHarness game(5, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    content::RegisterAll();
    HouseAdService::Options o;
    o.cap = AdFrequencyCap::Off();
    o.fillRate = 1.0f;
    auto* house =
        game.engine().AddSystem(std::make_unique<HouseAdService>(o, content::HouseAdCards()));
    game.LoadScene(content::RegisteredTracks().front().name);
    game.Step(3);
    hud::RaceUI& ui = *hud::RaceUI::instance;
    ui.StopAllCoroutines();
    ui.screenFade->color.a = 0.0f;
    ads::AllAdsSettings* ads = ads::AllAdsSettings::Instance.Get();
    ASSERT_NE(ads, nullptr);
    auto seconds = [&](float s) {
        for (float t = 0; t < s; t += 0.05f)
            game.Step(1, 0.05f);
    };
    seconds(0.8f);  // every slot has its answer
    ASSERT_TRUE(ads->isBannerAdLoaded && ads->isRectBannerAdLoaded);
    ASSERT_TRUE(ads->isInterstitialLoaded() && ads->isRewardedAdLoaded());

    auto frame = [&](const char* name) {
        Image img = testing_support::CaptureFrame(game, name);
        EXPECT_GT(img.width, 0) << name;
        return img;
    };

    // The main banner at the bottom centre: 640 × 100 canvas units, 320 × 50 pixels here.
    const Image before = frame("race");
    ads->ShowBanner();
    game.Step(2);
    const Image banner = frame("banner");
    const Vector4 was = testing_support::MeanOf(before, kWidth / 2 - 150, kHeight - 45, 60, 40);
    const Vector4 now = testing_support::MeanOf(banner, kWidth / 2 - 150, kHeight - 45, 60, 40);
    EXPECT_GT(std::abs(Brightness(now) - Brightness(was)), 40.0f) << "the banner covers the road";
    // Outside the banner the race shows as before.
    EXPECT_NEAR(Brightness(testing_support::MeanOf(banner, 10, kHeight - 45, 60, 40)),
                Brightness(testing_support::MeanOf(before, 10, kHeight - 45, 60, 40)), 30.0f);

    // Pause: no full-screen ad covers the paused race; the rectangle shows beside its card.
    RaceManager::instance->SwitchRaceState(RaceManager::RaceState::Racing);
    RaceManager::instance->PauseRace();
    game.Step(2);
    EXPECT_EQ(house->onScreen(), nullptr);
    const Image rect = frame("pause_rectangle");
    // The rectangle at the top right: 600 × 500 units, 300 × 250 pixels.
    const Vector4 corner = testing_support::MeanOf(rect, kWidth - 280, 200, 40, 30);
    const Vector4 left = testing_support::MeanOf(rect, 20, 200, 40, 30);
    EXPECT_GT(std::abs(Brightness(corner) - Brightness(left)), 20.0f);
    RaceManager::instance->PauseRace();

    // The results: an interstitial with its countdown, then its close control.
    RaceManager::instance->SwitchRaceState(RaceManager::RaceState::Complete);
    game.Step(2);
    ASSERT_NE(house->onScreen(), nullptr);
    EXPECT_EQ(house->onScreen()->format, AdFormat::Interstitial);
    const Image interstitial = frame("interstitial");
    EXPECT_LT(Brightness(testing_support::MeanOf(interstitial, 5, kHeight / 2, 40, 40)), 90.0f)
        << "a dark backdrop";
    seconds(3.2f);  // unscaled time: the close control comes after its countdown
    frame("interstitial_close");
    house->PressClose();
    game.Step(2);

    // A rewarded video half way: the bar at the bottom is orange on its left, dark on its right.
    ads->ShowRewardedAd();
    game.Step(2);
    ASSERT_NE(house->onScreen(), nullptr);
    seconds(2.5f);
    const Image video = frame("rewarded");
    // The bar: 1400 × 36 units centred 40 units above the bottom, 700 × 18 pixels.
    const int barY = kHeight - 20 - 9;
    const Vector4 done = testing_support::MeanOf(video, kWidth / 2 - 300, barY - 3, 60, 6);
    const Vector4 todo = testing_support::MeanOf(video, kWidth / 2 + 240, barY - 3, 60, 6);
    EXPECT_GT(done.r, 150.0f);
    EXPECT_GT(done.r, done.b + 60.0f);
    EXPECT_LT(Brightness(todo), 150.0f);
    seconds(2.8f);
    frame("rewarded_done");
    house->PressClose();
    game.Step(2);
    EXPECT_EQ(house->onScreen(), nullptr);
}

}  // namespace

namespace {

TEST(AdDrawing, ABannerOverTheGarage) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display to draw on";
    content::RegisterAll();
    if (!SceneManager::IsRegistered("CarMenu")) GTEST_SKIP() << "this build has no garage";
    RuntimeOptions options;
    options.offscreenDrawing = true;
    options.width = kWidth;
    options.height = kHeight;
    testing_support::GameHarness game(6, options);
    if (!game.runtime().ok()) GTEST_SKIP() << "no OpenGL context: " << game.runtime().error();
    HouseAdService::Options o;
    o.cap = AdFrequencyCap::Off();
    o.fillRate = 1.0f;
    auto* house =
        game.engine().AddSystem(std::make_unique<HouseAdService>(o, content::HouseAdCards()));
    game.LoadScene("CarMenu");
    for (int i = 0; i < 40; ++i)
        game.Step(1, 0.05f);
    ads::AllAdsSettings* ads = ads::AllAdsSettings::Instance.Get();
    ASSERT_NE(ads, nullptr);
    if (house->onScreen()) {  // the menu's start interstitial
        for (int i = 0; i < 70; ++i)
            game.Step(1, 0.05f);
        house->PressClose();
        game.Step(2);
    }
    ads->HideBanner();
    game.Step(2);
    const Image before = testing_support::CaptureFrame(game, "garage");
    ads->ShowBanner();
    game.Step(2);
    const Image banner = testing_support::CaptureFrame(game, "garage_banner");
    ASSERT_GT(banner.width, 0);
    const float was =
        Brightness(testing_support::MeanOf(before, kWidth / 2 - 150, kHeight - 45, 60, 40));
    const float now =
        Brightness(testing_support::MeanOf(banner, kWidth / 2 - 150, kHeight - 45, 60, 40));
    EXPECT_GT(std::abs(now - was), 20.0f) << "the banner sits at the bottom of the garage";
}

}  // namespace
