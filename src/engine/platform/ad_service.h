#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/ad_frequency_cap.h"

namespace engine {

/// Where a banner sits on the screen.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// The banner formats: the standard banner (320×50 points) and the medium rectangle (300×250).
enum class AdSize { Banner, MediumRectangle };

/// The ad formats a service serves, for its test ad units.
enum class AdFormat { Banner, MediumRectangle, Interstitial, Rewarded };

/// Size of a banner format in points (a point is 1/160 inch; the services scale it to the
/// screen).
struct AdSizePoints {
    int width;
    int height;
};
AdSizePoints PointsOf(AdSize size);

/// An ad request. Empty for now: the game asks for whatever the service serves.
struct AdRequest {};

/// What a finished rewarded ad pays, as the service reports it.
struct AdReward {
    double amount = 0.0;
    std::string type;
};

/// A banner slot of an ad service. Events arrive on the main thread at the start of a frame,
/// never inside the call that caused them. A freshly created view is visible until hidden.
class BannerView {
  public:
    virtual ~BannerView() = default;
    std::function<void(BannerView& sender)> onAdLoaded;
    std::function<void(BannerView& sender, const std::string& message)> onAdFailedToLoad;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    /// Takes the banner off the screen for good; the view sends no more events.
    virtual void Destroy() = 0;
    virtual bool isVisible() const = 0;
    virtual const std::string& adUnitId() const = 0;
};

/// A full-screen ad between screens of the game.
class InterstitialAd {
  public:
    virtual ~InterstitialAd() = default;
    std::function<void(InterstitialAd& sender)> onAdLoaded;
    std::function<void(InterstitialAd& sender, const std::string& message)> onAdFailedToLoad;
    std::function<void(InterstitialAd& sender)> onAdOpening;
    std::function<void(InterstitialAd& sender)> onAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    /// Shows a loaded ad; an ad that is not loaded, or that the network's frequency cap holds
    /// back, is not shown (and stays loaded).
    virtual void Show() = 0;
    /// Takes the ad off the screen if it is up; the ad sends no more events.
    virtual void Destroy() = 0;
    virtual const std::string& adUnitId() const = 0;
};

/// A full-screen video that pays when watched to the end. `onUserEarnedReward` comes before
/// `onAdClosed`, at most once per shown video; a video closed early only closes.
class RewardedAd {
  public:
    virtual ~RewardedAd() = default;
    std::function<void(RewardedAd& sender)> onAdLoaded;
    std::function<void(RewardedAd& sender, const std::string& message)> onAdFailedToLoad;
    std::function<void(RewardedAd& sender, const std::string& message)> onAdFailedToShow;
    std::function<void(RewardedAd& sender)> onAdOpening;
    std::function<void(RewardedAd& sender, const AdReward& reward)> onUserEarnedReward;
    std::function<void(RewardedAd& sender)> onAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    /// Shows a loaded video; otherwise reports `onAdFailedToShow` (also when the network's
    /// frequency cap holds back a video the game opens by itself).
    virtual void Show(AdOpener opener = AdOpener::Game) = 0;
    virtual const std::string& adUnitId() const = 0;
};

/// The mobile advertising service: banners, medium rectangles, interstitials and rewarded
/// videos. The game reaches it through `AdServices::sdk()`; it never knows which one runs.
class AdService {
  public:
    virtual ~AdService() = default;
    /// Starts the service; may throw std::exception when the service cannot start.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;
    virtual std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    /// True while a full-screen ad covers the game, and on the frame it closed: the keys and
    /// buttons pressed then are the ad's, not the game's.
    virtual bool coversGame() const { return false; }
    /// The player has begun a round of play (a race): the frequency cap stops holding back
    /// the full-screen ads the game opens by itself, as a network that waits for engagement.
    virtual void ReportPlay() {}

    /// The published ad unit that always serves test ads of a format.
    static const std::string& TestAdUnitId(AdFormat format);
    /// True for one of the test ad units above.
    static bool IsTestAdUnit(const std::string& adUnitId);
};

/// The second ad service: one full-screen ad, shown only when it is ready.
class FullScreenAdService {
  public:
    virtual ~FullScreenAdService() = default;
    /// May throw std::exception when the service cannot start.
    virtual void Initialize(const std::string& gameId) = 0;
    virtual bool IsReady() const = 0;
    virtual void Show() = 0;
};

/// The ad services the game runs with; none when ads are off. The services are installed by
/// whoever owns them (the application, a test) and removed before they go away.
class AdServices {
  public:
    static AdService* sdk() { return sdk_; }
    static FullScreenAdService* fullScreen() { return fullScreen_; }
    /// True while a full-screen ad covers the game: its keys are not the game's then.
    static bool GameCovered() { return sdk_ && sdk_->coversGame(); }
    static void Install(AdService* sdk, FullScreenAdService* fullScreen) {
        sdk_ = sdk;
        fullScreen_ = fullScreen;
    }
    /// Removes the services if they are still the installed ones.
    static void Uninstall(const AdService* sdk) {
        if (sdk_ == sdk) {
            sdk_ = nullptr;
            fullScreen_ = nullptr;
        }
    }

  private:
    static inline AdService* sdk_ = nullptr;
    static inline FullScreenAdService* fullScreen_ = nullptr;
};

}  // namespace engine
