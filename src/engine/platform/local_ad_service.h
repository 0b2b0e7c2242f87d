#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/platform/ad_service.h"

namespace engine {

/// One ad that a local service handed out, as the service sees it.
struct LocalAd {
    enum class State { Idle, Loading, Loaded, Failed, Showing, Closed, Destroyed };
    int id = 0;
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    AdPosition position = AdPosition::Bottom;
    State state = State::Idle;
    /// Banners: on screen (loaded and not hidden).
    bool visible = false;
    /// Unscaled time at which the pending load is answered; negative while the answer waits
    /// for someone to give it (`LocalAdService::AnswerLoad`).
    double loadDue = -1.0;
    bool willFill = true;
    std::string failMessage;
    /// Unscaled time at which the full-screen ad opened.
    double shownAt = 0.0;
    /// Set when the second service's ad is this record.
    bool serviceAd = false;
    /// The game's object for this ad; null once the game let it go.
    BannerView* banner = nullptr;
    InterstitialAd* interstitial = nullptr;
    RewardedAd* rewarded = nullptr;

    bool isFullScreen() const {
        return format == AdFormat::Interstitial || format == AdFormat::Rewarded;
    }
};

/// The bookkeeping our own ad services share: the ads handed out and their states, loads
/// answered now or later, one full-screen ad on screen at a time, and events that go out on
/// the main thread at the start of the next frame (never inside the game's own call). It
/// serves both the mobile ad interface and the second service's one full-screen ad.
///
/// A service installs itself as the game's ad services while it lives.
class LocalAdService : public EngineSystem, public AdService, public FullScreenAdService {
  public:
    LocalAdService();
    ~LocalAdService() override;
    LocalAdService(const LocalAdService&) = delete;
    LocalAdService& operator=(const LocalAdService&) = delete;

    // The mobile ad interface.
    void Initialize(std::function<void()> onComplete) override;
    std::unique_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                 AdPosition position) override;
    std::unique_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;
    std::unique_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;

    // The second service.
    void Initialize(const std::string& gameId) override;
    bool IsReady() const override;
    void Show() override;

    /// Delivers the events that are due.
    void PollInput() override;
    bool coversGame() const override;

    /// Every ad handed out, in order (the second service's ad included once it started).
    const std::vector<std::shared_ptr<LocalAd>>& ads() const { return ads_; }
    /// The newest ad of a format (of the mobile interface), or null.
    LocalAd* Latest(AdFormat format) const;
    /// The full-screen ad on screen now, or null.
    LocalAd* onScreen() const { return onScreen_.get(); }
    /// Loads asked for of a format since the service started.
    int LoadCount(AdFormat format) const;
    /// Times the second service's ad opened.
    int serviceAdShows() const { return serviceAdShows_; }

    /// Answers a pending load: the ad loads, or it fails with `message`.
    void AnswerLoad(LocalAd& ad, bool filled, const std::string& message = "No fill");
    /// Closes the full-screen ad on screen. A rewarded video watched to the end pays (once)
    /// before it closes; closed early it only closes.
    void CloseOnScreen(bool watchedToEnd);
    /// The service cannot show the ad it was asked to (for the failed-to-show event).
    void FailToShow(LocalAd& ad, const std::string& message);

    void ReportPlay() override { frequencyCap.NotePlay(); }
    /// The cap on the full-screen ads the game opens by itself (off unless set), shared by
    /// the mobile interface and the second service.
    AdFrequencyCap frequencyCap;
    /// Full-screen ads that went on screen, of a format (the second service's counted as
    /// interstitials), and how many of those the game opened by itself.
    int shownCount(AdFormat format) const { return shown_[static_cast<int>(format)]; }
    int shownByGame() const { return shownByGame_; }

    /// Initialising throws this text when set (a service that cannot start).
    std::string initializeError;

  protected:
    /// Decides how a new load will be answered: set `loadDue` and `willFill`, or leave the
    /// due time negative to answer it later.
    virtual void LoadRequested(LocalAd& ad) = 0;
    /// A full-screen ad has just opened.
    virtual void Opened(LocalAd& ad) {}
    /// After the frame's events went out.
    virtual void AfterEvents() {}
    /// Queues a call for the start of the next frame.
    void Post(std::function<void()> event);
    /// Loads an ad's record again (used for the second service's ad after it closes).
    void Load(const std::shared_ptr<LocalAd>& ad);

  private:
    class Banner;
    class Interstitial;
    class Rewarded;
    std::shared_ptr<LocalAd> NewAd(AdFormat format, const std::string& adUnitId);
    /// Puts a full-screen ad on screen unless the frequency cap holds it back; true if it opened.
    bool Open(const std::shared_ptr<LocalAd>& ad, AdOpener opener);
    std::shared_ptr<LocalAd> Owned(const LocalAd& ad) const;

    /// Cleared when the service goes, so the game's objects it handed out stop calling it.
    std::shared_ptr<LocalAdService*> self_;
    std::vector<std::shared_ptr<LocalAd>> ads_;
    std::shared_ptr<LocalAd> onScreen_;
    std::shared_ptr<LocalAd> serviceAd_;
    std::vector<std::function<void()>> events_;
    int nextId_ = 1;
    /// The frame the last full-screen ad closed on.
    int closedFrame_ = -1;
    int serviceAdShows_ = 0;
    int shown_[4] = {0, 0, 0, 0};
    int shownByGame_ = 0;
    /// Loads asked for, by format.
    int loads_[4] = {0, 0, 0, 0};
};

}  // namespace engine
