// Our ad services: the scripted one of tests and headless runs, and the house ads of the
// window (delays on unscaled time, fill rate, panels, close controls, rewarded videos).
#include <gtest/gtest.h>

#include "engine/ads/house_ad_service.h"
#include "engine/platform/scripted_ad_service.h"
#include "engine/ui/rect_transform.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"

namespace {

using namespace engine;
using testing_support::GameHarness;
using testing_support::InputScript;

/// What a game object saw of its ad, in order.
struct Seen {
    std::vector<std::string> events;
    void Note(const std::string& e) { events.push_back(e); }
};

// The handlers hold seen by reference, so it must outlive the video: the tests declare it first. A
// failed load has no handler here and leaves no entry.
std::unique_ptr<RewardedAd> Video(AdService& s, Seen& seen) {
    auto video = s.CreateRewardedAd("unit/video");
    video->onAdLoaded = [&seen](RewardedAd&) { seen.Note("loaded"); };
    video->onAdOpening = [&seen](RewardedAd&) { seen.Note("opening"); };
    video->onAdFailedToShow = [&seen](RewardedAd&, const std::string& m) {
        seen.Note("fail:" + m);
    };
    video->onUserEarnedReward = [&seen](RewardedAd&, const AdReward&) { seen.Note("reward"); };
    video->onAdClosed = [&seen](RewardedAd&) { seen.Note("closed"); };
    return video;
}

TEST(ScriptedAds, EventsComeAtTheNextFrameNeverInsideTheCall) {
    GameHarness game;
    auto* s = game.engine().AddSystem(std::make_unique<ScriptedAdService>());
    EXPECT_EQ(AdServices::sdk(), s);
    s->answer = ScriptedAdService::Answer::Load;
    Seen seen;
    auto video = Video(*s, seen);
    video->LoadAd(AdRequest{});
    EXPECT_TRUE(seen.events.empty());
    // The load is answered without further help from the test, yet its event waits for this frame.
    game.Step();
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
    video->Show();
    EXPECT_EQ(seen.events.size(), 1u);
    game.Step();
    // The opening has been delivered, so the video is on screen and can be completed. This leaves
    // the reward and the closing for the next frame, in that order.
    s->Complete();
    s->Complete();  // nothing is on screen any more
    game.Step();
    EXPECT_EQ(seen.events, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
    video->Show();  // a shown video is spent
    game.Step();
    EXPECT_EQ(seen.events.back(), "fail:The ad is not loaded");
}

TEST(ScriptedAds, PendingLoadsWaitForTheTestAndGoneAdsStaySilent) {
    GameHarness game;
    auto* s = game.engine().AddSystem(std::make_unique<ScriptedAdService>());
    int loaded = 0, failed = 0;
    std::string message;
    auto banner = s->CreateBannerView("unit/banner", AdSize::Banner, AdPosition::Top);
    banner->onAdLoaded = [&](BannerView&) { ++loaded; };
    banner->onAdFailedToLoad = [&](BannerView&, const std::string& m) {
        ++failed;
        message = m;
    };
    // No answer was set on the service, so the load stays pending through five frames until
    // FailNewest settles it.
    banner->LoadAd(AdRequest{});
    game.Step(5);
    EXPECT_EQ(loaded + failed, 0) << "waits for an answer";
    EXPECT_TRUE(s->FailNewest(AdFormat::Banner, "timeout"));
    game.Step();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(message, "timeout");

    // A view let go of before its answer hears nothing, and the service forgets it.
    banner->LoadAd(AdRequest{});
    // The record belongs to the service and is forgotten with the view, so the pointer may be used
    // only before the reset.
    LocalAd* record = s->Latest(AdFormat::Banner);
    // The answer is given before the view goes, so the next frame meets an event whose receiver is
    // gone and has to drop it.
    s->AnswerLoad(*record, true);
    banner.reset();
    game.Step();
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(s->Latest(AdFormat::Banner), nullptr);

    // An interstitial destroyed from inside its own event is safe.
    auto ad = s->CreateInterstitialAd("unit/inter");
    // Destroy gives up the loaded ad while its handler is still running. The object itself lives
    // on in the test's pointer, so IsLoaded can be called afterwards.
    ad->onAdLoaded = [&](InterstitialAd& sender) {
        sender.Destroy();
        ++loaded;
    };
    ad->LoadAd(AdRequest{});
    s->LoadAllPending();
    game.Step(2);
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(ad->IsLoaded());
}

TEST(ScriptedAds, ClosingByItselfLetsHeadlessRunsGoOn) {
    GameHarness game;
    auto* s = game.engine().AddSystem(std::make_unique<ScriptedAdService>());
    s->answer = ScriptedAdService::Answer::Load;
    s->closeShownAds = true;
    Seen seen;
    auto video = Video(*s, seen);
    video->LoadAd(AdRequest{});
    game.Step();
    video->Show();
    game.Step(3);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"loaded", "opening", "closed"}))
        << "nobody watched it, so it does not pay";
}

/// House ads in a plain scene, answering after 0.3 s, always filling.
struct House {
    GameHarness game;
    HouseAdService* s = nullptr;
    explicit House(float fillRate = 1.0f, unsigned seed = 7) {
        game.BuildScene("HouseAds", [] {});
        HouseAdService::Options o;
        o.cap = AdFrequencyCap::Off();
        o.fillRate = fillRate;
        o.minDelay = o.maxDelay = 0.3f;
        o.seed = seed;
        HouseAdCard card{"SALTMARSH BAY", "A coastal circuit.", Color(0.2f, 0.3f, 0.4f, 1), {}};
        s = game.engine().AddSystem(std::make_unique<HouseAdService>(o, std::vector{card}));
    }
    void Seconds(float seconds) {
        for (float t = 0; t < seconds; t += 0.02f)
            game.Step(1, 0.02f);
    }
};

TEST(HouseAds, LoadsAnswerAfterTheDelayOnUnscaledTimeEvenWhenPaused) {
    House h;
    // No scaled time passes in a paused game, so an answer can only come from the unscaled clock.
    Time::timeScale = 0.0f;
    Seen seen;
    auto video = Video(*h.s, seen);
    video->LoadAd(AdRequest{});
    h.Seconds(0.2f);
    EXPECT_TRUE(seen.events.empty());
    h.Seconds(0.2f);
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
    // timeScale is global and would leave later tests paused. The checks above are EXPECTs, which
    // go on after a failure, so this line is still reached.
    Time::timeScale = 1.0f;
}

TEST(HouseAds, TheFillRateDecidesAndTheSameSeedRepeats) {
    auto outcomes = [](float rate, unsigned seed) {
        // A new service for each call restarts the random sequence from the seed; a reused one
        // would carry on where the last call stopped.
        House h(rate, seed);
        // The ads are kept alive until they are read, because a released one gets no answer.
        std::vector<std::unique_ptr<InterstitialAd>> ads;
        for (int i = 0; i < 40; ++i) {
            ads.push_back(h.s->CreateInterstitialAd("unit/i"));
            ads.back()->LoadAd(AdRequest{});
        }
        h.Seconds(0.4f);
        std::string filled;
        for (const auto& ad : ads)
            filled += ad->IsLoaded() ? '1' : '0';
        return filled;
    };
    EXPECT_EQ(outcomes(1.0f, 3), std::string(40, '1'));
    EXPECT_EQ(outcomes(0.0f, 3), std::string(40, '0'));
    const std::string half = outcomes(0.5f, 3);
    EXPECT_EQ(half, outcomes(0.5f, 3));
    EXPECT_NE(half, outcomes(0.5f, 4));
    // At rate 0.5 about 20 of 40 fill, with a standard deviation near 3.2, so the accepted 9 to 31
    // is a wide band.
    const auto ones = std::count(half.begin(), half.end(), '1');
    EXPECT_GT(ones, 8);
    EXPECT_LT(ones, 32);
}

TEST(HouseAds, BannersSitAtTheirPositionsAtTheirFormatsSizeOnlyWhileShown) {
    struct Case {
        AdPosition position;
        AdSize size;
        // Serves as the expected pivot too: with (1, 0) the panel's own bottom right corner sits
        // in that corner of the canvas and nothing hangs outside.
        Vector2 anchor;
        // Canvas units are twice the usual format sizes: 320 by 50 becomes 640 by 100.
        Vector2 units;
    };
    const Case cases[] = {
        {AdPosition::Top, AdSize::Banner, {0.5f, 1.0f}, {640, 100}},
        {AdPosition::Bottom, AdSize::Banner, {0.5f, 0.0f}, {640, 100}},
        {AdPosition::TopLeft, AdSize::Banner, {0.0f, 1.0f}, {640, 100}},
        {AdPosition::BottomRight, AdSize::Banner, {1.0f, 0.0f}, {640, 100}},
        {AdPosition::Center, AdSize::MediumRectangle, {0.5f, 0.5f}, {600, 500}},
        {AdPosition::TopRight, AdSize::MediumRectangle, {1.0f, 1.0f}, {600, 500}},
    };
    for (const Case& c : cases) {
        House h;
        auto view = h.s->CreateBannerView("unit/b", c.size, c.position);
        // Hidden before loading, so the ad arrives at a time when it must not be drawn.
        view->Hide();
        view->LoadAd(AdRequest{});
        h.Seconds(0.4f);
        ASSERT_TRUE(h.s->canvas() == nullptr || h.s->canvas()->transform()->childCount() == 0)
            << "hidden: not drawn";
        view->Show();
        h.game.Step();
        ASSERT_NE(h.s->canvas(), nullptr);
        ASSERT_EQ(h.s->canvas()->transform()->childCount(), 1);
        auto* rt = h.s->canvas()->transform()->GetChild(0)->GetComponent<ui::RectTransform>();
        EXPECT_EQ(rt->anchorMin, c.anchor);
        EXPECT_EQ(rt->pivot, c.anchor);
        EXPECT_EQ(rt->sizeDelta, c.units);
        view->Destroy();
        h.game.Step(2);
        EXPECT_EQ(h.s->canvas()->transform()->childCount(), 0);
    }
}

TEST(HouseAds, AnInterstitialsCloseControlComesAfterItsCountdown) {
    House h;
    int closed = 0;
    auto ad = h.s->CreateInterstitialAd("unit/i");
    ad->onAdClosed = [&](InterstitialAd&) { ++closed; };
    ad->LoadAd(AdRequest{});
    h.Seconds(0.4f);
    ad->Show();
    h.game.Step();
    h.s->PressClose();  // the control is not there yet
    h.Seconds(1.0f);
    EXPECT_FALSE(h.s->closeControlShown());
    EXPECT_NE(h.s->onScreen(), nullptr);
    // About 3.2 s have then passed since the ad opened, so the countdown has to end somewhere
    // between 1 and 3.2 s.
    h.Seconds(2.2f);
    ASSERT_TRUE(h.s->closeControlShown());
    h.s->PressClose();
    h.game.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(h.s->onScreen(), nullptr);
    h.game.Step();
    EXPECT_EQ(h.s->canvas()->transform()->childCount(), 0);
}

TEST(HouseAds, KeysAndPadButtonsCloseAFullScreenAdOnceItsCloseControlShows) {
    struct Case {
        const char* what;
        KeyCode key;  // Joystick buttons are pressed on a connected pad
        int padButton;
    };
    const Case cases[] = {
        {"Escape", KeyCode::Escape, -1},
        {"Enter", KeyCode::Return, -1},
        {"pad A", KeyCode::None, ControllerButton::A},
        {"pad B", KeyCode::None, ControllerButton::B},
    };
    for (const Case& c : cases) {
        House h;
        InputScript input(h.game);
        const int pad = input.events().ConnectController("Test Pad");
        auto press = [&] {
            if (c.padButton >= 0)
                input.HoldControllerButton(pad, c.padButton, 1);
            else
                input.HoldKey(c.key, 1);
        };
        int closed = 0;
        auto ad = h.s->CreateInterstitialAd("unit/i");
        ad->onAdClosed = [&](InterstitialAd&) { ++closed; };
        ad->LoadAd(AdRequest{});
        h.Seconds(0.4f);
        EXPECT_FALSE(AdServices::GameCovered()) << "not installed: nothing is covered";
        AdServices::Install(h.s, nullptr);
        ad->Show();
        h.game.Step();
        EXPECT_TRUE(AdServices::GameCovered()) << c.what;
        // Before the countdown ends the keys do nothing, as a tap where the X will be.
        press();
        h.game.Step();
        EXPECT_NE(h.s->onScreen(), nullptr) << c.what;
        h.Seconds(3.2f);
        ASSERT_TRUE(h.s->closeControlShown()) << c.what;
        press();
        h.game.Step(2);
        EXPECT_EQ(closed, 1) << c.what;
        EXPECT_EQ(h.s->onScreen(), nullptr) << c.what;
        EXPECT_FALSE(AdServices::GameCovered()) << c.what;
        AdServices::Uninstall(h.s);
    }
}

TEST(HouseAds, ARewardedVideoPaysOnlyWhenWatchedToTheEnd) {
    // The close control is present in both cases. At 2 s the video is left early; at 5.2 s it has
    // run out and pays.
    for (float watch : {2.0f, 5.2f}) {
        House h;
        Seen seen;
        auto video = Video(*h.s, seen);
        video->LoadAd(AdRequest{});
        h.Seconds(0.4f);
        video->Show();
        auto second = h.s->CreateRewardedAd("unit/v2");
        h.Seconds(watch);
        ASSERT_TRUE(h.s->closeControlShown());
        h.s->PressClose();
        // The second press comes before the closing is delivered and must not add another closed
        // event.
        h.s->PressClose();
        h.game.Step(2);
        const bool watched = watch > 5.0f;
        std::vector<std::string> expected = {"loaded", "opening"};
        if (watched) expected.push_back("reward");
        expected.push_back("closed");
        EXPECT_EQ(seen.events, expected) << watch;
    }
}

TEST(HouseAds, OneFullScreenAdAtATime) {
    House h;
    Seen first, second;
    auto a = Video(*h.s, first);
    auto b = Video(*h.s, second);
    a->LoadAd(AdRequest{});
    b->LoadAd(AdRequest{});
    h.Seconds(0.4f);
    // Both are shown before a frame passes, and the earlier call wins the screen.
    a->Show();
    b->Show();
    h.game.Step();
    EXPECT_EQ(second.events.back(), "fail:Another ad is on screen");
    EXPECT_TRUE(b->IsLoaded()) << "still there for later";
}

}  // namespace
