// The ad manager on the scripted ad service: its start, slots, requests, shows, events and
// log lines, the reward it hands to the garage, and the quality it lowers on weak devices.
#include <gtest/gtest.h>

#include "ads/ads_fixture.h"
#include "engine/platform/system_info.h"
#include "engine/render/quality_settings.h"
#include "race/race_manager.h"

namespace {

using namespace engine;
using ads::AllAdsSettings;
using testing_support::AdsFixture;
using State = LocalAd::State;

// Lists each ad's format and unit in the order the service received them, leaving out the second
// service's ad because it fills none of the manager's own slots.
std::vector<std::pair<AdFormat, std::string>> Requested(const ScriptedAdService& service) {
    std::vector<std::pair<AdFormat, std::string>> out;
    for (const auto& ad : service.ads())
        if (!ad->serviceAd) out.emplace_back(ad->format, ad->adUnitId);
    return out;
}

// Compares whole lines because a substring search would miscount: "BannerAd FailedToReceiveAd"
// also occurs inside "RectBannerAd FailedToReceiveAd".
int ExactLines(const LogCapture& log, const std::string& text) {
    int n = 0;
    for (const LogLine& line : log.lines())
        n += line.text == text;
    return n;
}

TEST(AdManager, StartRequestsTheSixSlotsInOrderWithFreshBannersHidden) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("AdsPlain");
    ASSERT_NE(ads, nullptr);
    // The order matters beyond this test. The second banner follows the main one and the splash
    // interstitial comes last, so right after a start the newest pending load of those formats
    // belongs to those slots. Other tests request a slot again before they answer it for this
    // reason.
    const std::vector<std::pair<AdFormat, std::string>> expected = {
        {AdFormat::Rewarded, "leanline/rewarded"},
        {AdFormat::Banner, "leanline/banner-main"},
        {AdFormat::Banner, "leanline/banner-second"},
        {AdFormat::MediumRectangle, "leanline/rectangle"},
        {AdFormat::Interstitial, "leanline/interstitial"},
        {AdFormat::Interstitial, "leanline/interstitial-splash"}};
    EXPECT_EQ(Requested(*f.service), expected);
    // Covers the second service's ad as well as the six slots: nothing may be loaded or visible
    // until the test answers.
    for (const auto& ad : f.service->ads()) {
        EXPECT_EQ(ad->state, State::Loading) << ad->adUnitId;
        EXPECT_FALSE(ad->visible) << ad->adUnitId;
    }
    // The second service started first, with the game's identifier.
    EXPECT_TRUE(f.service->ads().front()->serviceAd);
    EXPECT_EQ(f.service->ads().front()->adUnitId, "service/leanline-house");
    // Living in the persistent scene is what lets the manager, and the ads it holds, outlast the
    // scene that built it.
    EXPECT_EQ(ads->gameObject()->scene(), f.game.engine().persistentScene());
}

TEST(AdManager, TestAdsReplaceEveryUnitByTheServicesTestUnit) {
    AdsFixture f;
    // The flag has to be set before the manager starts, because the unit names are chosen when the
    // first requests go out during that frame.
    f.Start("AdsPlain", [](AllAdsSettings& m) { m.isTestAds = true; });
    for (const auto& [format, unit] : Requested(*f.service)) {
        EXPECT_TRUE(AdService::IsTestAdUnit(unit)) << unit;
        EXPECT_EQ(unit, AdService::TestAdUnitId(format));
    }
}

TEST(AdManager, AServiceThatCannotStartIsLoggedAndTheRequestsStillGoOut) {
    AdsFixture f;
    f.service->initializeError = "no network";
    f.Start("AdsPlain");
    // The error text follows the prefix with no space between them, so the expected line runs the
    // two together.
    EXPECT_TRUE(f.game.log().Contains("Exception Generatedno network"));
    EXPECT_EQ(Requested(*f.service).size(), 6u);
}

// "CarMenu" builds a second manager of its own. The older one must keep `Instance`, and the number
// of ads known to the service must not grow, which shows that the newcomer left before requesting
// anything.
TEST(AdManager, SurvivesSceneLoadsAndADuplicateRemovesItselfWithoutRequests) {
    AdsFixture f;
    AllAdsSettings* first = f.Start("AdsPlain");
    const size_t requests = f.service->ads().size();
    AllAdsSettings* after = f.Start("CarMenu");
    f.game.Step();
    EXPECT_EQ(after, first);
    EXPECT_EQ(FindObjectsOfType<AllAdsSettings>().size(), 1u);
    EXPECT_EQ(f.service->ads().size(), requests);
}

TEST(AdManager, BannerShowsOnlyOnceLoadedAndAFailedLoadClearsItsFlag) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("AdsPlain");
    LocalAd* first = f.service->Latest(AdFormat::Banner);  // the second banner, requested last
    ads->ShowBanner();  // not loaded: a new request for the main banner, nothing shown
    EXPECT_FALSE(ads->isBannerAdLoaded);
    // Two banner loads come from the start (main and second) and the third from the show that
    // found nothing loaded.
    EXPECT_EQ(f.service->LoadCount(AdFormat::Banner), 3);
    EXPECT_NE(f.service->Latest(AdFormat::Banner), first);

    // Answers the request the show just made, which is now the newest banner, and not the second
    // banner still pending from the start.
    f.Load(AdFormat::Banner);
    EXPECT_TRUE(ads->isBannerAdLoaded);
    EXPECT_FALSE(ads->bannerView->isVisible()) << "outside \"MainMenu\" a loaded banner waits";
    ads->ShowBanner();
    EXPECT_TRUE(ads->bannerView->isVisible());
    ads->HideBanner();
    EXPECT_FALSE(ads->bannerView->isVisible());

    // Asks again so that a load is pending to fail. The flag was true from the earlier load and
    // has to end up false.
    ads->RequestBanner();
    ASSERT_TRUE(f.service->FailNewest(AdFormat::Banner, "timeout"));
    f.game.Step();
    EXPECT_FALSE(ads->isBannerAdLoaded);
}

TEST(AdManager, BannerSlotsFollowTheirOwnFlags) {
    // Pointers to members let one test body run against three slots. Each slot has its own
    // request, show and hide methods, loaded flag and view, so a method wired to another slot's
    // flag or view fails under the name of its row.
    struct Case {
        const char* name;
        void (AllAdsSettings::*request)();
        void (AllAdsSettings::*show)();
        void (AllAdsSettings::*hide)();
        bool AllAdsSettings::*loaded;
        std::unique_ptr<BannerView> AllAdsSettings::*view;
        AdFormat format;
    };
    const Case cases[] = {
        {"main", &AllAdsSettings::RequestBanner, &AllAdsSettings::ShowBanner,
         &AllAdsSettings::HideBanner, &AllAdsSettings::isBannerAdLoaded,
         &AllAdsSettings::bannerView, AdFormat::Banner},
        {"second", &AllAdsSettings::RequestBannerGP, &AllAdsSettings::ShowBannerGP,
         &AllAdsSettings::HideBannerGP, &AllAdsSettings::isBannerAdLoadedGP,
         &AllAdsSettings::bannerViewGP, AdFormat::Banner},
        {"rectangle", &AllAdsSettings::RequestRectBanner, &AllAdsSettings::ShowRectBanner,
         &AllAdsSettings::HideRectBanner, &AllAdsSettings::isRectBannerAdLoaded,
         &AllAdsSettings::RectBannerView, AdFormat::MediumRectangle},
    };
    for (const Case& c : cases) {
        AdsFixture f;
        AllAdsSettings* ads = f.Start("AdsPlain");
        (ads->*c.request)();
        // The request just made is the newest of its format. Without it, the "main" row would load
        // the second banner, which the start requested later than the main one.
        f.Load(c.format);
        EXPECT_TRUE(ads->*c.loaded) << c.name;
        // Remembers the address after the load, so the check following the show can tell a reused
        // view from a replacement.
        BannerView* view = (ads->*c.view).get();
        EXPECT_FALSE(view->isVisible()) << c.name;
        (ads->*c.show)();
        EXPECT_TRUE(view->isVisible()) << c.name;
        EXPECT_EQ((ads->*c.view).get(), view)
            << c.name << ": a loaded banner is not requested again";
        (ads->*c.hide)();
        EXPECT_FALSE(view->isVisible()) << c.name;
        // A failed load clears the flag, and the next show asks again.
        (ads->*c.request)();
        ASSERT_TRUE(f.service->FailNewest(c.format, "no fill")) << c.name;
        f.game.Step();
        EXPECT_FALSE(ads->*c.loaded) << c.name;
        // Counted after the failure, so the rise of one comes from the show alone: with the flag
        // cleared, it requests and does not display.
        const int loads = f.service->LoadCount(c.format);
        (ads->*c.show)();
        EXPECT_EQ(f.service->LoadCount(c.format), loads + 1) << c.name;
    }
}

TEST(AdManager, ABannerLoadedInTheMainMenuShowsItself) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("MainMenu");
    // Makes the main banner the newest pending load; after the start alone that would be the
    // second banner, and `bannerView` would stay unloaded.
    ads->RequestBanner();
    f.Load(AdFormat::Banner);
    EXPECT_TRUE(ads->bannerView->isVisible());
}

TEST(AdManager, TwoQuickInterstitialShowsSendTwoRequestsAndTheSecondReplacesTheFirst) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("AdsPlain");
    // The start has already requested two interstitials, the normal and the splash one, so only
    // the difference is meaningful.
    const int before = f.service->LoadCount(AdFormat::Interstitial);
    ads->ShowInterstitial();
    // Kept so the test can follow this ad after its slot has moved on; the service's record is
    // still readable once its state is Destroyed.
    LocalAd* first = f.service->Latest(AdFormat::Interstitial);
    ads->ShowInterstitial();
    EXPECT_EQ(f.service->LoadCount(AdFormat::Interstitial), before + 2);
    EXPECT_EQ(first->state, State::Destroyed);
    // The destroyed one never reports back, even when its answer comes.
    f.service->AnswerLoad(*first, true);
    f.game.Step();
    EXPECT_FALSE(ads->isInterstitialLoaded());
}

TEST(AdManager, ClosedFullScreenAdsAreRequestedAgainAndTheLogFollowsIsShowLogs) {
    // Runs the same sequence with logging on and off. Requests and displays must not depend on the
    // flag; only the presence of the log lines does.
    for (bool logs : {true, false}) {
        AdsFixture f;
        AllAdsSettings* ads =
            f.Start("AdsPlain", [logs](AllAdsSettings& m) { m.isShowLogs = logs; });
        f.service->LoadAllPending();
        f.game.Step();
        ASSERT_TRUE(ads->isInterstitialLoaded());
        ads->ShowInterstitial();
        ASSERT_TRUE(f.OpensWithin(AdFormat::Interstitial));
        // Taken while the ad is on screen, so the extra load counted afterwards can only stem from
        // closing it.
        const int interstitials = f.service->LoadCount(AdFormat::Interstitial);
        f.service->Close();
        f.game.Step();
        EXPECT_EQ(f.service->LoadCount(AdFormat::Interstitial), interstitials + 1);
        EXPECT_FALSE(ads->isInterstitialLoaded()) << "the next one is on its way";

        ads->ShowRewardedAd();
        ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
        const int videos = f.service->LoadCount(AdFormat::Rewarded);
        // Leaves the video unfinished. The slot must be refilled after an abandoned video just as
        // after a watched one.
        f.service->Abandon();
        f.game.Step();
        EXPECT_EQ(f.service->LoadCount(AdFormat::Rewarded), videos + 1);

        const char* lines[] = {"RewardedAdLoaded event received", "BannerAd Loaded event received",
                               "InterstitialAd Loaded event",
                               "InterstitialAd Closed event received",
                               "RewardedAdClosed event received"};
        for (const char* line : lines)
            EXPECT_EQ(f.game.log().Contains(line), logs) << line;
    }
}

TEST(AdManager, FailureMessagesCarryTheServicesText) {
    AdsFixture f;
    // Set before the start so that each of the six requests fails by itself, giving one message
    // per slot without the test answering any load.
    f.service->answer = ScriptedAdService::Answer::Fail;
    f.service->failMessage = "Network error";
    f.Start("AdsPlain", [](AllAdsSettings& m) { m.isShowLogs = true; });
    f.game.Step();
    const char* lines[] = {
        "BannerAd FailedToReceiveAd event received with message: Network error",
        "BannerAdGP FailedToReceiveAd event received with message: Network error",
        "RectBannerAd FailedToReceiveAd event received with message: Network error",
        "InterstitialAd FailedToReceiveAd event received with message: Network error",
        "InterstitialSplashAd FailedToReceiveAd event received with message: Network error",
        "RewardedAdFailedToLoad event received with message: Network error"};
    for (const char* line : lines)
        EXPECT_EQ(ExactLines(f.game.log(), line), 1) << line;
}

// Follows the payment count through three cases: a watched video takes it from 0 to 1, a reward
// reported twice takes it from 1 to 2 and not 3, and an abandoned video leaves it at 2.
TEST(AdManager, ARewardedVideoPaysTheMenuOnceWhenWatchedAndNeverWhenAbandoned) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("CarMenu", [](AllAdsSettings& m) { m.isShowLogs = true; });
    // Lets later requests load on their own, so a replacement is ready after each close. The loads
    // already waiting from the start are answered by the next call.
    f.service->answer = ScriptedAdService::Answer::Load;
    f.service->LoadAllPending();
    f.game.Step();

    // Completed, then closed a second time: one payment.
    ads->ShowRewardedAd();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    f.service->Complete();
    f.service->Complete();
    f.service->Close();
    f.game.Step(3);
    EXPECT_EQ(f.counter()->completes, 1);
    EXPECT_TRUE(f.game.log().Contains("RewardedAdRewarded event received for 1 video"));
    EXPECT_EQ(f.game.log().Count("RewardedAd Reward received"), 1);

    // A service that reports one video's reward twice still pays once.
    ASSERT_TRUE(ads->isRewardedAdLoaded());
    // The replacement requested after the close. Its reward callback is invoked directly, without
    // showing the video, to imitate a service that repeats its report; the amount of 5 has no
    // bearing on the single payment.
    RewardedAd* video = ads->rewardedAd.get();
    video->onUserEarnedReward(*video, AdReward{5.0, "coins"});
    video->onUserEarnedReward(*video, AdReward{5.0, "coins"});
    EXPECT_EQ(f.counter()->completes, 2);

    // Abandoned: closed, requested again, nothing paid.
    ads->ShowRewardedAd();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    f.service->Abandon();
    f.game.Step(2);
    EXPECT_EQ(f.counter()->completes, 2);
    EXPECT_TRUE(ads->isRewardedAdLoaded());
}

// The receiver of the reward belongs to a scene, while the manager outlives it. The payment must
// therefore find whichever counter exists when the video ends, and do nothing when there is none.
TEST(AdManager, AVideoFinishedOutsideTheMenuPaysNothing) {
    AdsFixture f;
    // This pointer stays usable through the scene changes below, because the first manager
    // persists and the later ones remove themselves.
    AllAdsSettings* ads = f.Start("CarMenu");
    f.Start("AdsPlain");
    f.service->LoadAllPending();
    f.game.Step();
    ads->ShowRewardedAd();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    f.service->Complete();
    f.game.Step();
    EXPECT_EQ(f.counter(), nullptr);  // the menu is gone; nothing to pay and no crash
    // Back in the menu, the next video pays there.
    f.Start("CarMenu");
    // Answers the request that refilled the slot after the previous video, so there is something
    // to show again.
    f.service->LoadAllPending();
    f.game.Step();
    ads->ShowRewardedAd();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    f.service->Complete();
    f.game.Step();
    EXPECT_EQ(f.counter()->completes, 1);
}

// The slot holds a different video by the time the first one ends, so the payment has to follow
// the video being played and not the slot's current content.
TEST(AdManager, AVideoReplacedWhilePlayingStillPaysWhenItEnds) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("CarMenu");
    f.service->LoadAllPending();
    f.game.Step();
    ads->ShowRewardedAd();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    ads->ShowRewardedAd();  // the shown one is no longer loaded: a new request replaces it
    f.game.Step();
    f.service->Complete();
    f.game.Step();
    EXPECT_EQ(f.counter()->completes, 1);
}

TEST(AdManager, NoFullScreenAdOpensWhileTheRaceRuns) {
    AdsFixture f;
    AllAdsSettings* ads = f.Start("AdsPlain");
    f.service->LoadAllPending();
    f.game.Step();
    // A race controller standing in a state set by the test (inactive, so it runs nothing).
    GameObject* go = GameObject::Create("RaceManager");
    go->SetActive(false);
    auto* race = go->AddComponent<race::RaceManager>();
    race::RaceManager::instance = race;
    race->_raceState = race::RaceManager::RaceState::Racing;

    ads->ShowInterstitial();
    ads->ShowServiceAd();
    f.game.Step(3);
    EXPECT_EQ(f.service->onScreen(), nullptr);
    EXPECT_TRUE(ads->isInterstitialLoaded()) << "kept for a moment it may open";

    // On the grid or paused (time stopped) the race is still in progress; at its results the
    // same call opens it.
    for (auto state :
         {race::RaceManager::RaceState::StartingGrid, race::RaceManager::RaceState::Paused}) {
        race->_raceState = state;
        Time::timeScale = 0.0f;
        ads->ShowInterstitial();
        f.game.Step(3);
        EXPECT_EQ(f.service->onScreen(), nullptr) << static_cast<int>(state);
    }
    Time::timeScale = 1.0f;
    race->_raceState = race::RaceManager::RaceState::Complete;
    ads->ShowInterstitial();
    EXPECT_TRUE(f.OpensWithin(AdFormat::Interstitial));
}

TEST(AdManager, TheRectangleStopsTimeOnlyInTheSceneAtBuildIndexTwo) {
    for (bool indexTwo : {true, false}) {
        AdsFixture f;
        AllAdsSettings* ads = f.Start(indexTwo ? AdsFixture::IndexTwoScene() : "AdsPlain");
        // Guards the setup: the first pass must really stand at build index 2 and the second, in
        // "AdsPlain", must not.
        ASSERT_EQ(SceneManager::GetActiveScene()->buildIndex() == 2, indexTwo);
        Time::timeScale = 1.0f;
        ads->ShowRectBanner();  // not loaded: only a request, yet time stops
        // At index 2 the scale goes from 1 to 0 on show and back to 1 on hide; elsewhere it stays
        // at 1 throughout.
        EXPECT_EQ(Time::timeScale, indexTwo ? 0.0f : 1.0f);
        ads->HideRectBanner();
        EXPECT_EQ(Time::timeScale, 1.0f);
        Time::timeScale = 1.0f;
    }
}

TEST(AdManager, MenuMomentsAskForTheirAds) {
    struct Case {
        ads::MenuPage page;
        int bannerRequests;
        int videoRequests;
    };
    // Nothing is loaded, so every show becomes a request that can be counted.
    const Case cases[] = {{ads::MenuPage::Main, 0, 0},        {ads::MenuPage::VehicleSelect, 1, 0},
                          {ads::MenuPage::TrackSelect, 1, 0}, {ads::MenuPage::Customize, 0, 0},
                          {ads::MenuPage::Settings, 1, 1},    {ads::MenuPage::Loading, 1, 0}};
    for (const Case& c : cases) {
        AdsFixture f;
        AllAdsSettings* ads = f.Start("CarMenu");
        const int banners = f.service->LoadCount(AdFormat::Banner);
        const int videos = f.service->LoadCount(AdFormat::Rewarded);
        ads->MenuRefreshed(c.page);
        EXPECT_EQ(f.service->LoadCount(AdFormat::Banner) - banners, c.bannerRequests)
            << static_cast<int>(c.page);
        EXPECT_EQ(f.service->LoadCount(AdFormat::Rewarded) - videos, c.videoRequests)
            << static_cast<int>(c.page);
    }

    AdsFixture f;
    AllAdsSettings* ads = f.Start("CarMenu");
    int rewardType = 0;
    const int videos = f.service->LoadCount(AdFormat::Rewarded);
    ads->MenuBack();  // every press of back asks for a video
    ads->MenuBack();
    EXPECT_EQ(f.service->LoadCount(AdFormat::Rewarded), videos + 2);
    // Watching with no video loaded asks for one and plays it once it has loaded.
    EXPECT_TRUE(ads->WatchVideo(rewardType));
    EXPECT_EQ(rewardType, 1);
    EXPECT_TRUE(ads->videoAskedPending());
    f.game.Step(2);
    EXPECT_EQ(f.service->onScreen(), nullptr);
    f.Load(AdFormat::Rewarded);
    EXPECT_TRUE(f.OpensWithin(AdFormat::Rewarded));
    EXPECT_FALSE(ads->videoAskedPending());
    f.service->Abandon();
    f.game.Step();

    // The quit panel asks for the second service's ad; the splash for its own interstitial.
    f.service->LoadAllPending();
    f.game.Step();
    ads->QuitPanelOpened();
    f.game.Step(2);
    EXPECT_EQ(f.service->serviceAdShows(), 1);
    f.service->Close();
    f.game.Step();
    ads->SplashFinished();
    ASSERT_TRUE(f.OpensWithin(AdFormat::Interstitial));
    EXPECT_EQ(f.service->onScreen()->adUnitId, "leanline/interstitial-splash");
}

TEST(AdManager, WithoutAnAdServiceEveryCallIsHarmless) {
    // Uses the bare harness because the fixture would add the scripted service, and this test
    // needs an engine without one.
    testing_support::GameHarness game;
    SceneManager::Register("AdsPlain", [](Scene&) {
        GameObject::Create("AdsManager")->AddComponent<AllAdsSettings>();
    });
    game.LoadScene("AdsPlain");
    game.Step();
    AllAdsSettings* ads = AllAdsSettings::Instance.Get();
    ASSERT_NE(ads, nullptr);
    // None of the calls may crash, and the slots must still report nothing loaded after the frames
    // that follow.
    ads->ShowBanner();
    ads->ShowRectBanner();
    ads->HideRectBanner();
    ads->ShowInterstitial();
    ads->ShowRewardedAd();
    ads->ShowServiceAd();
    int rewardType = 0;
    EXPECT_FALSE(ads->WatchVideo(rewardType));
    game.Step(2);
    EXPECT_FALSE(ads->isInterstitialLoaded() || ads->isRewardedAdLoaded());
}

TEST(AdManager, WeakDevicesGetLowerQualityAtStart) {
    // One device per row, followed by the quality expected after the start. At 2048 MB shadows go
    // off and the texture limit becomes 2, while 2049 MB changes nothing, and a size of 0 counts
    // as unknown, not as weak. A software renderer only halves the shadow resolution, from 2048 to
    // 1024. Shader and API levels count on phones alone: desktop rows keep their shadows with API
    // level 0, whereas a phone loses them at shader level 45 or API level 20.
    struct Case {
        const char* name;
        int memory;
        const char* renderer;
        bool mobile;
        int shaderLevel;
        int apiLevel;
        bool shadows;
        int textureLimit;
        int shadowResolution;
    };
    const Case cases[] = {
        {"2 GB", 2048, "AMD Radeon", false, 46, 0, false, 2, 2048},
        {"just over 2 GB", 2049, "AMD Radeon", false, 46, 0, true, 0, 2048},
        {"memory unknown", 0, "AMD Radeon", false, 46, 0, true, 0, 2048},
        {"software renderer", 16000, "llvmpipe (LLVM 15.0.6, 256 bits)", false, 46, 0, true, 0,
         1024},
        {"phone, old shaders", 4096, "Adreno", true, 45, 30, false, 0, 2048},
        {"phone, API 20", 4096, "Adreno", true, 46, 20, false, 0, 2048},
        {"phone, API 21", 4096, "Adreno", true, 46, 21, true, 0, 2048},
    };
    for (const Case& c : cases) {
        AdsFixture f;
        // Each row starts from the same quality level and texture limit, because a previous row
        // may have lowered them. The device values must also be in place before the start, when
        // the manager reads them.
        QualitySettings::SetQualityLevel(2);
        QualitySettings::globalTextureMipmapLimit = 0;
        SystemInfo::systemMemorySize = c.memory;
        SystemInfo::graphicsDeviceName = c.renderer;
        SystemInfo::isMobilePlatform = c.mobile;
        SystemInfo::graphicsShaderLevel = c.shaderLevel;
        SystemInfo::operatingSystemApiLevel = c.apiLevel;
        f.Start("AdsPlain");
        EXPECT_EQ(QualitySettings::shadows != ShadowQuality::Disable, c.shadows) << c.name;
        EXPECT_EQ(QualitySettings::globalTextureMipmapLimit, c.textureLimit) << c.name;
        EXPECT_EQ(QualitySettings::shadowResolution, c.shadowResolution) << c.name;
    }
    // These values are static and outlive the fixture; a device still marked as a phone would
    // alter the quality in a later test that starts a manager.
    SystemInfo::isMobilePlatform = false;
    SystemInfo::operatingSystemApiLevel = 0;
    SystemInfo::graphicsDeviceName.clear();
    QualitySettings::SetQualityLevel(2);
    QualitySettings::globalTextureMipmapLimit = 0;
}

}  // namespace
