#pragma once

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/platform/local_ad_service.h"

namespace engine {

class GameObject;
struct Image;
namespace ui {
class Image;
class Text;
}  // namespace ui

/// What a house ad shows: one of the game's own things (a track, a bike) with a picture.
struct HouseAdCard {
    std::string title;
    std::string line;
    /// The card's background colour.
    Color color{0.1f, 0.12f, 0.18f, 1.0f};
    /// Drawn beside (banners) or above (larger formats) the texts; may be null.
    std::shared_ptr<Image> picture;
};

/// The desktop's ad service: "house ads" for the game's own tracks and bikes. A load is
/// answered after a short network-like delay on unscaled time (so a paused game does not stop
/// it) and sometimes goes unfilled; the ads are drawn in the game window as interface panels:
/// banners at their positions and sizes, full-screen interstitials whose close control
/// appears after a countdown, and rewarded videos that play with a progress bar and pay only
/// when watched to the end. Every ad put on screen is logged as an impression, one line
/// "House ad shown: " and its kind (banner, rectangle, interstitial, rewarded).
class HouseAdService final : public LocalAdService {
  public:
    struct Options {
        /// Share of loads that fill, 0..1.
        float fillRate = 0.9f;
        /// A load is answered after a delay drawn from this range, seconds of unscaled time.
        float minDelay = 0.25f;
        float maxDelay = 0.6f;
        /// Seconds before an interstitial's close control appears.
        float closeCountdown = 3.0f;
        /// Length of a rewarded video, seconds.
        float videoSeconds = 5.0f;
        /// Seconds before a rewarded video can be closed early.
        float videoSkipAfter = 1.0f;
        /// The cap on the full-screen ads the game opens by itself.
        AdFrequencyCap::Rules cap;
        unsigned seed = 1;
    };
    explicit HouseAdService(const Options& options, std::vector<HouseAdCard> cards = {});
    ~HouseAdService() override;

    const Options& options() const { return options_; }
    /// The cards ads are drawn from (a plain card when empty).
    void SetCards(std::vector<HouseAdCard> cards) { cards_ = std::move(cards); }

    /// Seconds the on-screen ad has been up (0 when none).
    float onScreenSeconds() const;
    /// True once the on-screen ad's close control is shown.
    bool closeControlShown() const;
    /// Presses the close control of the on-screen ad, as a tap on it would: nothing while the
    /// control is not shown. A rewarded video pays when it has played to the end. Escape,
    /// Enter, or a pad's A, B or Start press it too once it shows.
    void PressClose();

    /// The interface objects drawn for the ads, for tests (null when nothing is up).
    GameObject* canvas() const;

  protected:
    void LoadRequested(LocalAd& ad) override;
    void AfterEvents() override;

  private:
    struct Drawn {
        Ref<GameObject> root;
        Ref<ui::Text> status;
        Ref<ui::Image> progress;
        Ref<GameObject> close;
    };
    const HouseAdCard& CardFor(const LocalAd& ad) const;
    GameObject* EnsureCanvas();
    void DrawBanner(const LocalAd& ad);
    void DrawFullScreen(const LocalAd& ad);
    void UpdateFullScreen(const LocalAd& ad);

    Options options_;
    std::vector<HouseAdCard> cards_;
    std::mt19937 random_;
    Ref<GameObject> canvas_;
    /// Panels by ad id.
    std::map<int, Drawn> drawn_;
    /// Goes null with the service, so its close control never calls a service that is gone.
    std::shared_ptr<HouseAdService*> alive_;
};

}  // namespace engine
