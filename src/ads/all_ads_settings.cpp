#include "ads/all_ads_settings.h"

#include <algorithm>
#include <exception>

#include "ads/ad_reward_receiver.h"
#include "ads/modal_panel.h"
#include "engine/platform/system_info.h"
#include "engine/render/quality_settings.h"
#include "race/race_manager.h"

namespace ads {

using engine::AdFormat;
using engine::AdPosition;
using engine::AdReward;
using engine::AdService;
using engine::AdServices;
using engine::AdSize;
using engine::BannerView;
using engine::InterstitialAd;
using engine::RewardedAd;
using engine::SceneManager;

namespace {

/// Texts of the scenes the ads care about.
const char* const kMenuScene = "CarMenu";
const char* const kMainMenuScene = "MainMenu";
/// The scene whose rectangle banner stops game time while it is up.
constexpr int kRectBannerPauseBuildIndex = 2;

// No active scene counts as no match.
bool ActiveSceneIsBuildIndex(int index) {
    engine::Scene* scene = SceneManager::GetActiveScene();
    return scene && scene->buildIndex() == index;
}

using RaceState = race::RaceManager::RaceState;

bool InProgress(RaceState state) {
    return state == RaceState::StartingGrid || state == RaceState::Racing ||
           state == RaceState::Paused;
}

/// A race on the grid, racing or paused: no full-screen ad the game opens may cover it.
bool RaceInProgress() {
    race::RaceManager* race = race::RaceManager::instance.Get();
    return race && InProgress(race->_raceState);
}

}  // namespace

// Copies the configuration only. Ad objects, loaded flags, the queue and started_ are left to
// their initial values, since each ad has a single owner and its callbacks point back to the
// component that requested it.
AllAdsSettings::AllAdsSettings(const AllAdsSettings& other)
    : engine::Component(other),
      isShowLogs(other.isShowLogs),
      isTestAds(other.isTestAds),
      BannerAdUnitId(other.BannerAdUnitId),
      BannerAdUnitIdGP(other.BannerAdUnitIdGP),
      RectBannerAdUnitId(other.RectBannerAdUnitId),
      interstitialAdUnitId(other.interstitialAdUnitId),
      interstitialAdSplashUnitId(other.interstitialAdSplashUnitId),
      rewardedAdUnitId(other.rewardedAdUnitId),
      bannerAdPosition(other.bannerAdPosition),
      bannerAdPositionGP(other.bannerAdPositionGP),
      RectBannerAdPosition(other.RectBannerAdPosition),
      SERVICE_ID(other.SERVICE_ID) {}

AllAdsSettings::~AllAdsSettings() = default;

void AllAdsSettings::Start() {
    // Runs before the duplicate check, so the limits are applied again whenever another copy of
    // this component starts. Repeating it is harmless: it only switches things off or sets fixed
    // values and minimums.
    ApplyDeviceQuality();

    // A later scene may bring its own copy. It removes itself and returns before requesting
    // anything, so the first instance keeps its loaded ads.
    if (AllAdsSettings* current = Instance.Get(); current && current != this) {
        engine::Destroy(gameObject());
        return;
    }
    Instance = this;
    engine::DontDestroyOnLoad(gameObject());
    // Marks the instance that got past the duplicate check; OnDestroy does nothing without it.
    started_ = true;

    // Test ids overwrite the configured ones in this instance, so this must come before the
    // requests below, which read the ids.
    if (isTestAds) {
        BannerAdUnitId = AdService::TestAdUnitId(AdFormat::Banner);
        BannerAdUnitIdGP = AdService::TestAdUnitId(AdFormat::Banner);
        RectBannerAdUnitId = AdService::TestAdUnitId(AdFormat::MediumRectangle);
        interstitialAdUnitId = AdService::TestAdUnitId(AdFormat::Interstitial);
        interstitialAdSplashUnitId = AdService::TestAdUnitId(AdFormat::Interstitial);
        rewardedAdUnitId = AdService::TestAdUnitId(AdFormat::Rewarded);
    }
    InitializeServices();

    RequestRewardedAd();
    RequestBanner();
    RequestBannerGP();
    RequestRectBanner();
    RequestInterstitial();
    RequestInterstitialSplash();
}

void AllAdsSettings::ApplyDeviceQuality() {
    using engine::QualitySettings;
    using engine::ShadowQuality;
    using engine::SystemInfo;
    // A size of 0 or less isn't taken as little memory and leaves the settings alone.
    if (SystemInfo::systemMemorySize > 0 && SystemInfo::systemMemorySize <= 2048) {
        QualitySettings::shadows = ShadowQuality::Disable;
        QualitySettings::globalTextureMipmapLimit = 2;
    }
    if (SystemInfo::isMobilePlatform) {
        // Either reason alone is enough to drop shadows: shader level 50 with API level 20 loses
        // them, shader level 46 with API level 21 keeps what the memory check left.
        if (SystemInfo::graphicsShaderLevel < 46 || GetSDKLevel() <= 20)
            QualitySettings::shadows = ShadowQuality::Disable;
    } else if (SystemInfo::IsSoftwareRenderer(SystemInfo::graphicsDeviceName)) {
        // A desktop drawing on the processor keeps its shadows, in a smaller map: filling
        // and sampling the map is what costs there.
        QualitySettings::shadowResolution = std::min(QualitySettings::shadowResolution, 1024);
    }
}

void AllAdsSettings::InitializeServices() {
    // An exception from a service ends up as a warning in the log, and Start still goes on to its
    // requests.
    try {
        if (AdService* sdk = AdServices::sdk()) sdk->Initialize([] {});
        if (engine::FullScreenAdService* service = AdServices::fullScreen())
            service->Initialize(SERVICE_ID);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Exception Generated") + e.what());
    }
}

void AllAdsSettings::Update() {
    // Ads replaced since the last Update are released here, outside their own callbacks. Clearing
    // before the queue is opened also means that an ad retired while another opens lives until the
    // next Update.
    retired_.clear();
    // A full-screen ad asked for on the way out of a scene opens over the next one.
    if (queued_ != FullScreen::None && engine::Time::frameCount > queuedFrame_ &&
        !engine::Engine::Get().sceneLoadPending())
        OpenQueuedFullScreen();
}

void AllAdsSettings::OnDestroy() {
    // A duplicate removed in Start never requested ads, so it has nothing to destroy.
    if (!started_) return;
    if (bannerView) bannerView->Destroy();
    if (bannerViewGP) bannerViewGP->Destroy();
    if (RectBannerView) RectBannerView->Destroy();
    if (interstitial) interstitial->Destroy();
    if (interstitialSplash) interstitialSplash->Destroy();
}

void AllAdsSettings::Say(const std::string& message) const {
    if (isShowLogs) engine::Log::Info(message);
}

// --- Requests ---------------------------------------------------------------------------------

void AllAdsSettings::RequestBannerSlot(std::unique_ptr<BannerView>& slot, const std::string& unit,
                                       AdSize size, AdPosition position,
                                       void (AllAdsSettings::*loaded)(BannerView&),
                                       void (AllAdsSettings::*failed)(BannerView&,
                                                                      const std::string&)) {
    AdService* sdk = AdServices::sdk();
    if (!sdk) return;
    // The old view is told to destroy itself, but its object moves to retired_: this request may
    // come from one of its own events, and freeing it here would pull it away under the running
    // handler.
    if (slot) {
        slot->Destroy();
        retired_.push_back(std::shared_ptr<BannerView>(std::move(slot)));
    }
    slot = sdk->CreateBannerView(unit, size, position);
    // With no view created the slot stays empty, which the Show and Hide methods check for.
    if (!slot) return;
    // The callbacks hold a Ref, not a bare pointer: an event that arrives after this component is
    // gone finds null and does nothing.
    engine::Ref<AllAdsSettings> self(this);
    // The handlers are set before LoadAd, so a result that arrives during the call isn't missed.
    // The member pointers decide which banner's flag changes.
    slot->onAdLoaded = [self, loaded](BannerView& sender) {
        if (AllAdsSettings* m = self.Get()) (m->*loaded)(sender);
    };
    slot->onAdFailedToLoad = [self, failed](BannerView& sender, const std::string& message) {
        if (AllAdsSettings* m = self.Get()) (m->*failed)(sender, message);
    };
    slot->LoadAd(engine::AdRequest{});
    // A requested banner starts out hidden; a later Show call brings it up.
    slot->Hide();
}

void AllAdsSettings::RequestBanner() {
    RequestBannerSlot(bannerView, BannerAdUnitId, AdSize::Banner, bannerAdPosition,
                      &AllAdsSettings::OnBannerAdLoaded, &AllAdsSettings::OnBannerAdFailedToLoad);
}

void AllAdsSettings::RequestBannerGP() {
    RequestBannerSlot(bannerViewGP, BannerAdUnitIdGP, AdSize::Banner, bannerAdPositionGP,
                      &AllAdsSettings::OnBannerAdLoadedGP,
                      &AllAdsSettings::OnBannerAdFailedToLoadGP);
}

void AllAdsSettings::RequestRectBanner() {
    RequestBannerSlot(RectBannerView, RectBannerAdUnitId, AdSize::MediumRectangle,
                      RectBannerAdPosition, &AllAdsSettings::OnRectBannerAdLoaded,
                      &AllAdsSettings::OnRectBannerAdFailedToLoad);
}

// Serves both interstitials. The splash flag is captured in the handlers, so each ad's events
// reach its own methods and closing one requests that same one again.
void AllAdsSettings::RequestInterstitialSlot(std::unique_ptr<InterstitialAd>& slot,
                                             const std::string& unit, bool splash) {
    AdService* sdk = AdServices::sdk();
    if (!sdk) return;
    if (slot) {
        slot->Destroy();
        retired_.push_back(std::shared_ptr<InterstitialAd>(std::move(slot)));
    }
    slot = sdk->CreateInterstitialAd(unit);
    if (!slot) return;
    engine::Ref<AllAdsSettings> self(this);
    slot->onAdLoaded = [self, splash](InterstitialAd& sender) {
        if (AllAdsSettings* m = self.Get())
            splash ? m->OnInterstitialSplashAdLoaded(sender) : m->OnInterstitialAdLoaded(sender);
    };
    slot->onAdFailedToLoad = [self, splash](InterstitialAd& sender, const std::string& message) {
        if (AllAdsSettings* m = self.Get())
            splash ? m->OnInterstitialSplashAdFailedToLoad(sender, message)
                   : m->OnInterstitialAdFailedToLoad(sender, message);
    };
    slot->onAdClosed = [self, splash](InterstitialAd& sender) {
        if (AllAdsSettings* m = self.Get())
            splash ? m->OnInterstitialSplashAdClosed(sender) : m->OnInterstitialAdClosed(sender);
    };
    slot->LoadAd(engine::AdRequest{});
}

void AllAdsSettings::RequestInterstitial() {
    RequestInterstitialSlot(interstitial, interstitialAdUnitId, false);
}

void AllAdsSettings::RequestInterstitialSplash() {
    RequestInterstitialSlot(interstitialSplash, interstitialAdSplashUnitId, true);
}

// Replaces the current video in one of two ways: one that has been shown moves to playingVideos_
// and keeps its handlers until it closes, one that hasn't goes to retired_. Moving the owner
// doesn't change the object's address, so shownVideo_ stays valid.
void AllAdsSettings::RequestRewardedAd() {
    AdService* sdk = AdServices::sdk();
    if (!sdk) return;
    // The previous video is not destroyed: one still playing pays when it ends.
    if (rewardedAd && rewardedAd.get() == shownVideo_)
        playingVideos_.push_back(std::move(rewardedAd));
    else if (rewardedAd)
        retired_.push_back(std::shared_ptr<RewardedAd>(std::move(rewardedAd)));
    rewardedAd = sdk->CreateRewardedAd(rewardedAdUnitId);
    if (!rewardedAd) return;
    engine::Ref<AllAdsSettings> self(this);
    rewardedAd->onAdLoaded = [self](RewardedAd& sender) {
        if (AllAdsSettings* m = self.Get()) m->onRewardedAdLoaded(sender);
    };
    rewardedAd->onAdFailedToLoad = [self](RewardedAd& sender, const std::string& message) {
        if (AllAdsSettings* m = self.Get()) m->onRewardedAdFailedToLoad(sender, message);
    };
    rewardedAd->onAdFailedToShow = [self](RewardedAd& sender, const std::string& message) {
        if (AllAdsSettings* m = self.Get()) m->onRewardedAdFailedToShow(sender, message);
    };
    // One payment per video, however often the service reports the reward.
    auto paid = std::make_shared<bool>(false);
    // The flag is created per request and shared by copies of this handler. It is set before the
    // payment, so a second report that arrives during the payment is ignored too.
    rewardedAd->onUserEarnedReward = [self, paid](RewardedAd& sender, const AdReward& reward) {
        if (*paid) return;
        *paid = true;
        if (AllAdsSettings* m = self.Get()) m->onUserEarnedReward(sender, reward);
    };
    rewardedAd->onAdClosed = [self](RewardedAd& sender) {
        if (AllAdsSettings* m = self.Get()) m->onRewardedAdClosed(sender);
    };
    rewardedAd->LoadAd(engine::AdRequest{});
}

// --- Show and hide ----------------------------------------------------------------------------

void AllAdsSettings::ShowBanner() {
    // Without a loaded banner this call only starts a new request. In the main menu
    // OnBannerAdLoaded then shows the result; in other scenes it takes another ShowBanner.
    if (!isBannerAdLoaded) {
        RequestBanner();
        return;
    }
    if (bannerView) bannerView->Show();
}

void AllAdsSettings::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AllAdsSettings::ShowBannerGP() {
    if (!bannerViewGP || !isBannerAdLoadedGP)
        RequestBannerGP();
    else
        bannerViewGP->Show();
}

void AllAdsSettings::HideBannerGP() {
    if (bannerViewGP) bannerViewGP->Hide();
}

void AllAdsSettings::ShowRectBanner() {
    if (ActiveSceneIsBuildIndex(kRectBannerPauseBuildIndex)) engine::Time::timeScale = 0.0f;
    if (RectBannerView && isRectBannerAdLoaded)
        RectBannerView->Show();
    else
        RequestRectBanner();
}

void AllAdsSettings::HideRectBanner() {
    if (ActiveSceneIsBuildIndex(kRectBannerPauseBuildIndex)) engine::Time::timeScale = 1.0f;
    if (RectBannerView) RectBannerView->Hide();
}

void AllAdsSettings::QueueFullScreen(FullScreen which, engine::AdOpener opener) {
    // One full-screen ad at a time: the first asked for in a frame opens, unless the player
    // asked for a video, which goes before the game's own.
    if (queued_ != FullScreen::None && opener != engine::AdOpener::Player) return;
    queued_ = which;
    queuedOpener_ = opener;
    queuedFrame_ = engine::Time::frameCount;
}

void AllAdsSettings::OpenQueuedFullScreen() {
    const FullScreen which = queued_;
    const engine::AdOpener opener = queuedOpener_;
    queued_ = FullScreen::None;
    queuedOpener_ = engine::AdOpener::Game;
    if (RaceInProgress() || (opener == engine::AdOpener::Game && ModalPanel::AnyOpen())) {
        Say("Full-screen ad held back: a race or a dialog is open");
        return;
    }
    switch (which) {
        case FullScreen::Interstitial:
            if (isInterstitialLoaded()) interstitial->Show();
            break;
        case FullScreen::InterstitialSplash:
            if (isInterstitialSplashLoaded()) interstitialSplash->Show();
            break;
        case FullScreen::Rewarded:
            if (isRewardedAdLoaded()) {
                shownVideo_ = rewardedAd.get();
                rewardedAd->Show(opener);
            }
            break;
        case FullScreen::Service:
            if (auto* service = AdServices::fullScreen(); service && service->IsReady())
                service->Show();
            break;
        case FullScreen::None:
            break;
    }
}

void AllAdsSettings::ShowInterstitial() {
    // An ad that isn't ready is requested, but the wish to show it is not remembered: its loaded
    // event only writes a log line, so the caller has to ask again. The splash interstitial and
    // the rewarded video work the same way.
    if (isInterstitialLoaded())
        QueueFullScreen(FullScreen::Interstitial);
    else
        RequestInterstitial();
}

void AllAdsSettings::ShowInterstitialSplash() {
    if (isInterstitialSplashLoaded())
        QueueFullScreen(FullScreen::InterstitialSplash);
    else
        RequestInterstitialSplash();
}

void AllAdsSettings::ShowRewardedAd() {
    if (isRewardedAdLoaded())
        QueueFullScreen(FullScreen::Rewarded);
    else
        RequestRewardedAd();
}

void AllAdsSettings::ShowRewardedAdAsked() {
    if (!AdServices::sdk()) return;
    if (isRewardedAdLoaded()) {
        videoAsked_ = false;
        QueueFullScreen(FullScreen::Rewarded, engine::AdOpener::Player);
        return;
    }
    // A load already asked for answers the ask; otherwise one goes out now.
    const bool waiting = videoAsked_;
    videoAsked_ = true;
    if (!waiting) RequestRewardedAd();
}

void AllAdsSettings::OnRaceStateChanged(race::RaceManager& race) {
    if (race._raceState == RaceState::Racing)
        if (AdService* sdk = AdServices::sdk()) sdk->ReportPlay();
    if (InProgress(race._raceState)) {
        videoAsked_ = false;
        HideBanner();
        HideBannerGP();
    }
}

void AllAdsSettings::ShowServiceAd() {
    // This service has no request of its own here, so when it isn't ready the call does nothing.
    if (auto* service = AdServices::fullScreen(); service && service->IsReady())
        QueueFullScreen(FullScreen::Service);
}

bool AllAdsSettings::isInterstitialLoaded() const {
    return interstitial && interstitial->IsLoaded();
}

bool AllAdsSettings::isInterstitialSplashLoaded() const {
    return interstitialSplash && interstitialSplash->IsLoaded();
}

bool AllAdsSettings::isRewardedAdLoaded() const {
    return rewardedAd && rewardedAd->IsLoaded();
}

// --- Reward -----------------------------------------------------------------------------------

void AllAdsSettings::GrantReward() {
    // The scene is compared when the reward arrives, not when the video was started.
    if (SceneManager::ActiveSceneName() == kMenuScene) {
        for (engine::Component* c : SceneManager::GetActiveScene()->components()) {
            // The receiver is a component that also implements the interface, so a dynamic_cast
            // across the two bases finds it. The loop stops at the first one, so two receivers in
            // a scene don't both pay.
            if (auto* receiver = dynamic_cast<AdRewardReceiver*>(c)) {
                receiver->Complete();
                break;
            }
        }
    }
    Say("RewardedAd Reward received");
}

int AllAdsSettings::GetSDKLevel() const {
    return engine::SystemInfo::operatingSystemApiLevel;
}

// --- Moments of the menus ---------------------------------------------------------------------

void AllAdsSettings::MenuStarted() {
    ShowInterstitial();
}

void AllAdsSettings::RaceLoading() {
    ShowInterstitial();
}

void AllAdsSettings::QuitPanelOpened() {
    ShowServiceAd();
}

void AllAdsSettings::MenuBack() {
    ShowRewardedAd();
}

void AllAdsSettings::MenuRefreshed(MenuPage page) {
    // Main and Customize leave the ads as they are: a banner already up isn't hidden by going to
    // those pages.
    switch (page) {
        case MenuPage::VehicleSelect:
        case MenuPage::TrackSelect:
        case MenuPage::Loading:
            ShowBanner();
            break;
        case MenuPage::Settings:
            ShowBanner();
            ShowRewardedAd();
            break;
        case MenuPage::Main:
        case MenuPage::Customize:
            break;
    }
}

bool AllAdsSettings::WatchVideo(int& rewardType) {
    if (!AdServices::sdk()) return false;
    rewardType = 1;
    ShowRewardedAdAsked();
    return true;
}

void AllAdsSettings::DailyRewardClosed() {
    ShowBanner();
}

void AllAdsSettings::SplashFinished() {
    ShowInterstitialSplash();
}

// --- Service events ---------------------------------------------------------------------------

void AllAdsSettings::OnBannerAdLoaded(BannerView&) {
    // Set before ShowBanner, which would otherwise see an unloaded banner and request another one
    // from inside this event.
    isBannerAdLoaded = true;
    if (SceneManager::ActiveSceneName() == kMainMenuScene) ShowBanner();
    Say("BannerAd Loaded event received");
}

void AllAdsSettings::OnBannerAdFailedToLoad(BannerView&, const std::string& message) {
    // With the flag cleared, the next ShowBanner sends a new request; nothing retries by itself.
    isBannerAdLoaded = false;
    Say("BannerAd FailedToReceiveAd event received with message: " + message);
}

void AllAdsSettings::OnBannerAdLoadedGP(BannerView&) {
    // Unlike the main banner, this one isn't shown on loading; it waits for ShowBannerGP.
    isBannerAdLoadedGP = true;
    Say("BannerAdGP Loaded event received");
}

void AllAdsSettings::OnBannerAdFailedToLoadGP(BannerView&, const std::string& message) {
    isBannerAdLoadedGP = false;
    Say("BannerAdGP FailedToReceiveAd event received with message: " + message);
}

void AllAdsSettings::OnRectBannerAdLoaded(BannerView&) {
    isRectBannerAdLoaded = true;
    Say("RectBannerAd Loaded event received");
}

void AllAdsSettings::OnRectBannerAdFailedToLoad(BannerView&, const std::string& message) {
    isRectBannerAdLoaded = false;
    Say("RectBannerAd FailedToReceiveAd event received with message: " + message);
}

void AllAdsSettings::OnInterstitialAdLoaded(InterstitialAd&) {
    // No flag is kept for interstitials: isInterstitialLoaded asks the ad itself.
    Say("InterstitialAd Loaded event");
}

void AllAdsSettings::OnInterstitialAdFailedToLoad(InterstitialAd&, const std::string& message) {
    Say("InterstitialAd FailedToReceiveAd event received with message: " + message);
}

void AllAdsSettings::OnInterstitialAdClosed(InterstitialAd&) {
    // The next ad starts loading as soon as this one closes. The closed ad moves to retired_, so
    // it outlives the handler it is calling.
    RequestInterstitial();
    Say("InterstitialAd Closed event received");
}

void AllAdsSettings::OnInterstitialSplashAdLoaded(InterstitialAd&) {
    Say("InterstitialSplashAd Loaded event");
}

void AllAdsSettings::OnInterstitialSplashAdFailedToLoad(InterstitialAd&,
                                                        const std::string& message) {
    Say("InterstitialSplashAd FailedToReceiveAd event received with message: " + message);
}

void AllAdsSettings::OnInterstitialSplashAdClosed(InterstitialAd&) {
    RequestInterstitialSplash();
    Say("InterstitialSplashAd Closed event received");
}

void AllAdsSettings::onRewardedAdLoaded(RewardedAd&) {
    Say("RewardedAdLoaded event received");
    if (videoAsked_) ShowRewardedAdAsked();
}

void AllAdsSettings::onRewardedAdFailedToLoad(RewardedAd&, const std::string& message) {
    Say("RewardedAdFailedToLoad event received with message: " + message);
    // The player is waiting for a video: ask the network again.
    if (videoAsked_) RequestRewardedAd();
}

void AllAdsSettings::onRewardedAdFailedToShow(RewardedAd&, const std::string& message) {
    Say("RewardedAdFailedToShow event received with message: " + message);
}

void AllAdsSettings::onRewardedAdClosed(RewardedAd& sender) {
    // Must run while shownVideo_ still points to the closed video. If sender is still rewardedAd,
    // the request moves it to playingVideos_, the loop below finds it there and hands it to
    // retired_, and it is freed in the next Update. Clearing shownVideo_ first would send it to
    // retired_ as if it had never been shown.
    RequestRewardedAd();
    if (shownVideo_ == &sender) shownVideo_ = nullptr;
    for (auto it = playingVideos_.begin(); it != playingVideos_.end(); ++it) {
        if (it->get() != &sender) continue;
        retired_.push_back(std::shared_ptr<RewardedAd>(std::move(*it)));
        // Erasing invalidates the iterator, so the loop has to end right after it.
        playingVideos_.erase(it);
        break;
    }
    Say("RewardedAdClosed event received");
}

void AllAdsSettings::onUserEarnedReward(RewardedAd&, const AdReward& reward) {
    // Runs at most once per video, since the handler set in RequestRewardedAd filters repeats. The
    // amount and type reported by the service only go to the log; Complete takes no arguments and
    // decides the payment itself.
    GrantReward();
    Say("RewardedAdRewarded event received for " + engine::Str(reward.amount) + " " + reward.type);
}

}  // namespace ads
