// The race's moments that ask for ads: the results screen, pause, leaving for the menu and the
// panels that carry `ShowAds`; each calls the ad manager and the race carries on.
#include <gtest/gtest.h>

#include <functional>

#include "ads/ads_fixture.h"
#include "ads/modal_panel.h"
#include "ads/show_ads.h"
#include "content/ads/ad_manager_builder.h"
#include "content/race_assembly.h"
#include "content/race_hud_builder.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"

namespace {

using namespace engine;
using ads::AllAdsSettings;
using race::RaceManager;
using State = RaceManager::RaceState;
using testing_support::AdsFixture;

/// A race scene without a track holding the game's race interface and ad manager; the test
/// sets the race state.
struct RaceAds {
    AdsFixture f;
    Ref<RaceManager> race;
    Ref<hud::RaceUI> ui;
    AllAdsSettings* ads = nullptr;

    RaceAds() {
        SceneManager::Register("AdsRace", [](Scene&) {
            auto* rm = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
            rm->parts = &content::RaceAssembly::Shared();
            auto* rk = GameObject::Create("RankManager")->AddComponent<race::RankManager>();
            rk->SetEnabled(false);
            GameObject* player = GameObject::Create("Player");
            player->tag = "Player";
            player->AddComponent<race::Statistics>()->SetEnabled(false);
            content::BuildRaceInterface(rm);
            content::BuildAdManager();
        });
        ads = f.Start("AdsRace");
        race = FindObjectOfType<RaceManager>();
        RaceManager::instance = race;
        race::RankManager::instance = FindObjectOfType<race::RankManager>();
        ui = FindObjectOfType<hud::RaceUI>();
        f.game.Step();
    }
    /// Every pending load answers, and the frame that delivers them runs.
    void LoadAll() {
        f.service->LoadAllPending();
        f.game.Step();
    }
};

TEST(RaceAdTriggers, TheResultsScreenAsksForAnInterstitialAndHidesTheBanner) {
    RaceAds r;
    r.f.Load(AdFormat::Banner);  // the second banner
    r.ads->RequestBanner();
    r.f.Load(AdFormat::Banner);
    r.ads->ShowBanner();
    ASSERT_TRUE(r.ads->bannerView->isVisible());

    // No interstitial ready: the banner still goes and a request goes out.
    r.race->SwitchRaceState(State::Racing);
    const int before = r.f.service->LoadCount(AdFormat::Interstitial);
    r.race->SwitchRaceState(State::Complete);
    EXPECT_FALSE(r.ads->bannerView->isVisible());
    EXPECT_EQ(r.f.service->LoadCount(AdFormat::Interstitial), before + 1);
    r.f.game.Step(2);
    EXPECT_EQ(r.f.service->onScreen(), nullptr);

    // Leaving a replay switches to Complete again, which asks again; now one is ready.
    r.LoadAll();
    r.race->SwitchRaceState(State::Replay);
    r.race->SwitchRaceState(State::Complete);
    EXPECT_TRUE(r.f.OpensWithin(AdFormat::Interstitial));
    EXPECT_EQ(r.f.service->onScreen()->adUnitId, "leanline/interstitial");
    r.f.service->Close();
    r.f.game.Step();
    EXPECT_TRUE(r.ui->raceCompletePanel->activeInHierarchy()) << "the results stay after the ad";
}

TEST(RaceAdTriggers, EachPauseShowsTheRectangleButNoFullScreenAdCoversThePausedRace) {
    RaceAds r;
    r.LoadAll();
    r.race->SwitchRaceState(State::Racing);
    for (int pause = 1; pause <= 2; ++pause) {
        r.race->PauseRace();
        EXPECT_EQ(r.race->_raceState, State::Paused);
        EXPECT_EQ(Time::timeScale, 0.0f);
        r.f.game.Step(3);
        EXPECT_EQ(r.f.service->onScreen(), nullptr) << "the paused race is still in progress";
        EXPECT_TRUE(r.f.service->IsReady()) << "the service's ad waits for a later moment";
        EXPECT_TRUE(r.ads->RectBannerView->isVisible()) << "the pause screen carries ShowAds";

        r.race->PauseRace();  // resume
        EXPECT_EQ(r.race->_raceState, State::Racing);
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_FALSE(r.ads->RectBannerView->isVisible());
        r.f.game.Step(3);
        EXPECT_EQ(r.f.service->onScreen(), nullptr);
    }
    EXPECT_EQ(r.f.service->serviceAdShows(), 0);
}

TEST(RaceAdTriggers, LeavingWithoutAFadeAsksForAVideoAndTheMenuLoadsAtOnce) {
    for (bool fade : {false, true}) {
        RaceAds r;
        r.ui->fadeOnExit = fade;
        r.ui->menuScene = "AdsPlain";
        r.race->SwitchRaceState(State::Racing);
        r.race->PauseRace();
        const int videos = r.f.service->LoadCount(AdFormat::Rewarded);
        r.ui->Exit();
        EXPECT_EQ(r.f.service->LoadCount(AdFormat::Rewarded), videos + (fade ? 0 : 1)) << fade;
        r.f.game.Step(fade ? 200 : 1);
        EXPECT_EQ(SceneManager::ActiveSceneName(), "AdsPlain") << fade;
    }

    // With a video ready it opens over the menu, not over the race it left.
    RaceAds r;
    r.ui->fadeOnExit = false;
    r.ui->menuScene = "AdsPlain";
    r.LoadAll();
    r.race->SwitchRaceState(State::Racing);
    r.ui->Exit();
    EXPECT_TRUE(r.f.OpensWithin(AdFormat::Rewarded));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "AdsPlain");
}

TEST(RaceAdTriggers, APanelWithShowAdsAsksOnOpenAndTakesTheRectangleDownOnClose) {
    RaceAds r;
    GameObject* panel = GameObject::Create("OffersPanel");
    panel->SetActive(false);
    panel->AddComponent<ads::ShowAds>();

    // Nothing loaded: one request each, nothing shown.
    const int interstitials = r.f.service->LoadCount(AdFormat::Interstitial);
    const int rectangles = r.f.service->LoadCount(AdFormat::MediumRectangle);
    panel->SetActive(true);
    EXPECT_EQ(r.f.service->LoadCount(AdFormat::Interstitial), interstitials + 1);
    EXPECT_EQ(r.f.service->LoadCount(AdFormat::MediumRectangle), rectangles + 1);
    r.f.game.Step(2);
    EXPECT_EQ(r.f.service->onScreen(), nullptr);
    EXPECT_FALSE(r.ads->RectBannerView->isVisible());
    panel->SetActive(false);

    // Loaded, while the race runs: the rectangle shows, the interstitial waits for a pause.
    r.LoadAll();
    r.race->SwitchRaceState(State::Racing);
    panel->SetActive(true);
    EXPECT_TRUE(r.ads->RectBannerView->isVisible());
    r.f.game.Step(3);
    EXPECT_EQ(r.f.service->onScreen(), nullptr);
    panel->SetActive(false);
    EXPECT_FALSE(r.ads->RectBannerView->isVisible());
}

/// Plays `seconds` in frames of 0.1 s, calling `moment` every 5 s; every ad that opens is
/// watched to the end at once. Returns the times at which the game's own ads opened.
std::vector<float> Play(AdsFixture& f, float seconds, const std::function<void()>& moment) {
    std::vector<float> opened;
    int shown = f.service->shownByGame();
    const int frames = static_cast<int>(seconds * 10.0f + 0.5f);
    for (int i = 0; i < frames; ++i) {
        if (i % 50 == 0) moment();
        f.game.Step(1, 0.1f);
        if (f.service->shownByGame() > shown) opened.push_back(Time::unscaledTime);
        shown = f.service->shownByGame();
        if (f.service->onScreen()) f.service->Complete();
    }
    return opened;
}

TEST(AdFrequencyCap, AStretchOfPlayOpensAtMostOneAdOfTheGamesOwnPerTwoMinutesAfterTheFirstRace) {
    RaceAds r;
    AdsFixture& f = r.f;
    f.service->frequencyCap.rules = engine::AdFrequencyCap::Rules{};
    f.service->answer = engine::ScriptedAdService::Answer::Load;
    r.LoadAll();
    f.game.LoadScene("CarMenu");
    f.game.Step();
    AllAdsSettings* ads = r.ads;
    // The back control first: its video is the one that opens when the moments meet.
    auto menuMoments = [ads] {
        ads->MenuBack();
        ads->MenuStarted();
        ads->MenuRefreshed(ads::MenuPage::Settings);
        ads->QuitPanelOpened();
    };

    // A minute in the garage before any race: every moment asks, nothing opens.
    EXPECT_TRUE(Play(f, 60.0f, menuMoments).empty());
    // The player's own video is served and pays once, outside the cap.
    int rewardType = 0;
    ASSERT_TRUE(ads->WatchVideo(rewardType));
    EXPECT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    f.service->Complete();
    f.game.Step(2);
    EXPECT_EQ(f.counter()->completes, 1);
    EXPECT_EQ(f.service->shownByGame(), 0);

    // The first race: nothing covers it while it runs; its results may open the first ad.
    f.game.LoadScene("AdsRace");
    f.game.Step();
    r.race = FindObjectOfType<RaceManager>();
    RaceManager::instance = r.race;
    r.race->SwitchRaceState(State::Racing);
    EXPECT_TRUE(Play(f, 20.0f, [ads] { ads->ShowInterstitial(); }).empty());
    r.race->SwitchRaceState(State::Complete);
    std::vector<float> opened = Play(f, 1.0f, [] {});
    ASSERT_EQ(opened.size(), 1u);
    const float first = opened.front();

    // Five more minutes of garage and results moments: one ad at most per two minutes.
    f.game.LoadScene("CarMenu");
    f.game.Step();
    const int before = f.counter() ? f.counter()->completes : 0;
    opened = Play(f, 300.0f, menuMoments);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_GE(opened[0] - first, 120.0f);
    EXPECT_LT(opened[0] - first, 126.0f) << "the next moment after the wait opens one";
    EXPECT_GE(opened[1] - opened[0], 120.0f);
    // Each of those was the back control's video, watched to the end: each paid once.
    EXPECT_EQ(f.counter()->completes - before, 2);

    // Due again, but a dialog is open: nothing covers it until it closes.
    Play(f, 120.0f, [] {});
    GameObject* dialog = GameObject::Create("QuitPanel");
    dialog->AddComponent<ads::ModalPanel>();
    EXPECT_TRUE(Play(f, 10.0f, menuMoments).empty());
    dialog->SetActive(false);
    EXPECT_EQ(Play(f, 1.0f, menuMoments).size(), 1u);
}

}  // namespace
