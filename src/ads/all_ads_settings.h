#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "engine/platform/ad_service.h"
#include "race/race_observer.h"

namespace ads {

/// The pages of the garage menu, as far as the ads care.
enum class MenuPage { Main, VehicleSelect, TrackSelect, Customize, Settings, Loading };

/// The game's one ad manager. It lives on an object of the first scene that holds one,
/// survives every later scene load and is reached through `Instance`; a manager arriving
/// with a later scene removes itself. It keeps six slots of the ad service loaded (three
/// banners, two interstitials, one rewarded video), shows and hides them when the game asks,
/// requests a fresh ad whenever one was asked for but not ready or has just closed, and hands
/// a finished rewarded video's reward to the garage menu (an `AdRewardReceiver` in the
/// "CarMenu" scene).
///
/// Nothing here ever waits for an ad or reports back to the caller: a show request for an ad
/// that is not ready requests a new one and returns. Full-screen ads open at the start of the
/// next frame. One the game opens by itself never covers a race in progress (on the grid,
/// racing or paused) or an open dialog (a `ModalPanel`), and the service's frequency cap may
/// hold it back; a video the player asks for with a watch control is always served, as soon as
/// one has loaded. The banners are off while a race is in progress, so they cover none of its
/// controls; the race's start tells the service that the player has begun to play.
class AllAdsSettings final : public engine::Component, public race::RaceObserver {
    ENGINE_COMPONENT(AllAdsSettings)
  public:
    AllAdsSettings() = default;
    /// A copy shares no slot with the original.
    AllAdsSettings(const AllAdsSettings& other);
    ~AllAdsSettings() override;

    /// The one manager (null until the first one starts).
    static inline engine::Ref<AllAdsSettings> Instance;

    /// Write the ad event messages to the log.
    bool isShowLogs = false;
    /// Replace every ad unit at start by the service's test unit for its format.
    bool isTestAds = false;
    std::string BannerAdUnitId;
    std::string BannerAdUnitIdGP;
    std::string RectBannerAdUnitId;
    std::string interstitialAdUnitId;
    std::string interstitialAdSplashUnitId;
    std::string rewardedAdUnitId;
    engine::AdPosition bannerAdPosition = engine::AdPosition::Bottom;
    engine::AdPosition bannerAdPositionGP = engine::AdPosition::Top;
    engine::AdPosition RectBannerAdPosition = engine::AdPosition::TopRight;
    /// The second ad service's game identifier.
    std::string SERVICE_ID = "leanline-house";

    // The six slots (null until requested, or when no ad service runs).
    std::unique_ptr<engine::BannerView> bannerView;
    std::unique_ptr<engine::BannerView> bannerViewGP;
    std::unique_ptr<engine::BannerView> RectBannerView;
    std::unique_ptr<engine::InterstitialAd> interstitial;
    std::unique_ptr<engine::InterstitialAd> interstitialSplash;
    std::unique_ptr<engine::RewardedAd> rewardedAd;

    /// Set when the slot's banner has loaded, cleared when a load fails.
    bool isBannerAdLoaded = false;
    bool isBannerAdLoadedGP = false;
    bool isRectBannerAdLoaded = false;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Requests.
    void RequestBanner();
    void RequestBannerGP();
    void RequestRectBanner();
    void RequestInterstitial();
    void RequestInterstitialSplash();
    void RequestRewardedAd();

    // Show and hide.
    void ShowBanner();
    void HideBanner();
    void ShowBannerGP();
    void HideBannerGP();
    /// In the scene at build index 2 this also stops game time while the rectangle is up.
    void ShowRectBanner();
    void HideRectBanner();
    void ShowInterstitial();
    void ShowInterstitialSplash();
    void ShowRewardedAd();
    /// A rewarded video the player asked for: shown when loaded, otherwise as soon as one loads
    /// (a failed load asks again), over a dialog too and outside the frequency cap.
    void ShowRewardedAdAsked();
    /// True while a video the player asked for waits for its load.
    bool videoAskedPending() const { return videoAsked_; }
    /// The second service's ad, when it is ready; otherwise nothing.
    void ShowServiceAd();
    /// A pause asks for the second service's ad.
    void OnPausing(race::RaceManager&) override { ShowServiceAd(); }
    /// The race's start reports play to the service; a race in progress has no banner.
    void OnRaceStateChanged(race::RaceManager& race) override;

    // Queries.
    bool isInterstitialLoaded() const;
    bool isInterstitialSplashLoaded() const;
    bool isRewardedAdLoaded() const;

    /// Pays a finished rewarded video: in the "CarMenu" scene the menu's `Complete()`; in any
    /// other scene nothing.
    void GrantReward();

    /// The operating system's API level (0 off Android).
    int GetSDKLevel() const;

    // The moments of the garage menu and the splash that ask for ads; each only calls the
    // show operations above and returns.
    /// The garage menu has started (its last start step).
    void MenuStarted();
    /// The player started a race: the race settings are stored and its scene is loading.
    void RaceLoading();
    /// The quit panel has just opened (quit control, or back on the main page).
    void QuitPanelOpened();
    /// The back control has changed the page and refreshed the menu.
    void MenuBack();
    /// The menu was refreshed on `page`.
    void MenuRefreshed(MenuPage page);
    /// The watch-video control of the not-enough-currency panel: sets `rewardType` to 1 and
    /// asks for a video for the player (`ShowRewardedAdAsked`); false when no service runs.
    bool WatchVideo(int& rewardType);
    /// A close control of the daily-reward panel closed it.
    void DailyRewardClosed();
    /// The splash screen hands over to the menu.
    void SplashFinished();

    // Service events, registered on each new view or ad.
    void OnBannerAdLoaded(engine::BannerView& sender);
    void OnBannerAdFailedToLoad(engine::BannerView& sender, const std::string& message);
    void OnBannerAdLoadedGP(engine::BannerView& sender);
    void OnBannerAdFailedToLoadGP(engine::BannerView& sender, const std::string& message);
    void OnRectBannerAdLoaded(engine::BannerView& sender);
    void OnRectBannerAdFailedToLoad(engine::BannerView& sender, const std::string& message);
    void OnInterstitialAdLoaded(engine::InterstitialAd& sender);
    void OnInterstitialAdFailedToLoad(engine::InterstitialAd& sender, const std::string& message);
    void OnInterstitialAdClosed(engine::InterstitialAd& sender);
    void OnInterstitialSplashAdLoaded(engine::InterstitialAd& sender);
    void OnInterstitialSplashAdFailedToLoad(engine::InterstitialAd& sender,
                                            const std::string& message);
    void OnInterstitialSplashAdClosed(engine::InterstitialAd& sender);
    void onRewardedAdLoaded(engine::RewardedAd& sender);
    void onRewardedAdFailedToLoad(engine::RewardedAd& sender, const std::string& message);
    void onRewardedAdFailedToShow(engine::RewardedAd& sender, const std::string& message);
    void onRewardedAdClosed(engine::RewardedAd& sender);
    void onUserEarnedReward(engine::RewardedAd& sender, const engine::AdReward& reward);

  private:
    enum class FullScreen { None, Interstitial, InterstitialSplash, Rewarded, Service };
    void ApplyDeviceQuality();
    void InitializeServices();
    void RequestBannerSlot(std::unique_ptr<engine::BannerView>& slot, const std::string& unit,
                           engine::AdSize size, engine::AdPosition position,
                           void (AllAdsSettings::*loaded)(engine::BannerView&),
                           void (AllAdsSettings::*failed)(engine::BannerView&, const std::string&));
    void RequestInterstitialSlot(std::unique_ptr<engine::InterstitialAd>& slot,
                                 const std::string& unit, bool splash);
    void QueueFullScreen(FullScreen which, engine::AdOpener opener = engine::AdOpener::Game);
    void OpenQueuedFullScreen();
    void Say(const std::string& message) const;

    /// The full-screen ad asked for and the frame it was asked in; it opens at the start of a
    /// later frame, when the race is not running.
    FullScreen queued_ = FullScreen::None;
    engine::AdOpener queuedOpener_ = engine::AdOpener::Game;
    long queuedFrame_ = 0;
    /// A video the player asked for waits for its load.
    bool videoAsked_ = false;
    /// Views and ads replaced by a new request; kept until the next frame, since the one
    /// replaced may be the one whose event is being handled.
    std::vector<std::shared_ptr<void>> retired_;
    /// The rewarded video last put on screen, and the ones replaced by a new request while
    /// they played: they are kept until they close, so the player's reward still arrives.
    const engine::RewardedAd* shownVideo_ = nullptr;
    std::vector<std::unique_ptr<engine::RewardedAd>> playingVideos_;
    bool started_ = false;
};

}  // namespace ads
