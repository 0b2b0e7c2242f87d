#include "engine/platform/local_ad_service.h"

#include <stdexcept>

#include "engine/core/time.h"

namespace engine {

namespace {

using State = LocalAd::State;

/// The game's objects reach their service through this link, which goes null with it.
using Link = std::weak_ptr<LocalAdService*>;

// Null has two causes: the shared link no longer exists, or it still exists but the service's
// destructor has cleared the pointer inside it.
LocalAdService* Resolve(const Link& link) {
    auto strong = link.lock();
    return strong ? *strong : nullptr;
}

}  // namespace

class LocalAdService::Banner final : public BannerView {
  public:
    // The record keeps a plain pointer back to this object, which `Destroy` must clear before the
    // object goes. A new banner starts visible, so it appears as soon as a load fills without a
    // call to `Show`.
    Banner(Link service, std::shared_ptr<LocalAd> ad) : service_(std::move(service)), ad_(ad) {
        ad_->banner = this;
        ad_->visible = true;
    }
    // The game may already have called `Destroy`; a second run only sets the same values again.
    ~Banner() override { Destroy(); }
    void LoadAd(const AdRequest&) override {
        if (auto* s = Resolve(service_); s && ad_->state != State::Destroyed) s->Load(ad_);
    }
    void Show() override {
        if (ad_->state != State::Destroyed) ad_->visible = true;
    }
    void Hide() override { ad_->visible = false; }
    void Destroy() override {
        ad_->visible = false;
        ad_->state = State::Destroyed;
        ad_->banner = nullptr;
    }
    bool isVisible() const override { return ad_->visible; }
    const std::string& adUnitId() const override { return ad_->adUnitId; }

  private:
    Link service_;
    std::shared_ptr<LocalAd> ad_;
};

class LocalAdService::Interstitial final : public InterstitialAd {
  public:
    Interstitial(Link service, std::shared_ptr<LocalAd> ad)
        : service_(std::move(service)), ad_(ad) {
        ad_->interstitial = this;
    }
    ~Interstitial() override { Destroy(); }
    void LoadAd(const AdRequest&) override {
        if (auto* s = Resolve(service_); s && ad_->state != State::Destroyed) s->Load(ad_);
    }
    bool IsLoaded() const override { return ad_->state == State::Loaded; }
    void Show() override {
        auto* s = Resolve(service_);
        if (s && IsLoaded() && !s->onScreen_) s->Open(ad_, AdOpener::Game);
    }
    void Destroy() override {
        if (auto* s = Resolve(service_); s && s->onScreen_ == ad_) s->onScreen_.reset();
        ad_->state = State::Destroyed;
        ad_->interstitial = nullptr;
    }
    const std::string& adUnitId() const override { return ad_->adUnitId; }

  private:
    Link service_;
    std::shared_ptr<LocalAd> ad_;
};

class LocalAdService::Rewarded final : public RewardedAd {
  public:
    Rewarded(Link service, std::shared_ptr<LocalAd> ad) : service_(std::move(service)), ad_(ad) {
        ad_->rewarded = this;
    }
    // A video the game lets go of while it plays keeps playing; it just reports to no one.
    ~Rewarded() override { ad_->rewarded = nullptr; }
    void LoadAd(const AdRequest&) override {
        if (auto* s = Resolve(service_)) s->Load(ad_);
    }
    bool IsLoaded() const override { return ad_->state == State::Loaded; }
    void Show(AdOpener opener) override {
        auto* s = Resolve(service_);
        if (!s) return;
        if (!IsLoaded())
            s->FailToShow(*ad_, "The ad is not loaded");
        else if (s->onScreen_)
            s->FailToShow(*ad_, "Another ad is on screen");
        else if (!s->Open(ad_, opener))
            s->FailToShow(*ad_, "Frequency cap reached");
    }
    const std::string& adUnitId() const override { return ad_->adUnitId; }

  private:
    Link service_;
    std::shared_ptr<LocalAd> ad_;
};

// One object is installed in both roles, as the mobile ad interface and as the second service.
LocalAdService::LocalAdService() : self_(std::make_shared<LocalAdService*>(this)) {
    AdServices::Install(this, this);
}

LocalAdService::~LocalAdService() {
    AdServices::Uninstall(this);
    *self_ = nullptr;
}

void LocalAdService::Initialize(std::function<void()> onComplete) {
    if (!initializeError.empty()) throw std::runtime_error(initializeError);
    // The completion call is queued, so it runs from `PollInput` and not inside the caller's own
    // call. A set `initializeError` throws straight away instead.
    if (onComplete) Post(std::move(onComplete));
}

void LocalAdService::Initialize(const std::string& gameId) {
    if (!initializeError.empty()) throw std::runtime_error(initializeError);
    // Only the first start has an effect; later calls are ignored even with another game id.
    if (serviceAd_) return;
    serviceAd_ = NewAd(AdFormat::Interstitial, "service/" + gameId);
    // Must be set before `Load`, which leaves this ad out of the per-format counts. The record has
    // no game object attached, so its load and close events reach no handler.
    serviceAd_->serviceAd = true;
    Load(serviceAd_);
}

bool LocalAdService::IsReady() const {
    return serviceAd_ && serviceAd_->state == State::Loaded;
}

void LocalAdService::Show() {
    if (IsReady() && !onScreen_) Open(serviceAd_, AdOpener::Game);
}

// Ids start at 1 and are not reused, so an id can stand for one ad even after its record is
// dropped.
std::shared_ptr<LocalAd> LocalAdService::NewAd(AdFormat format, const std::string& adUnitId) {
    auto ad = std::make_shared<LocalAd>();
    ad->id = nextId_++;
    ad->format = format;
    ad->adUnitId = adUnitId;
    ads_.push_back(ad);
    return ad;
}

std::unique_ptr<BannerView> LocalAdService::CreateBannerView(const std::string& adUnitId,
                                                             AdSize size, AdPosition position) {
    auto ad = NewAd(size == AdSize::MediumRectangle ? AdFormat::MediumRectangle : AdFormat::Banner,
                    adUnitId);
    ad->position = position;
    return std::make_unique<Banner>(self_, ad);
}

std::unique_ptr<InterstitialAd> LocalAdService::CreateInterstitialAd(const std::string& adUnitId) {
    return std::make_unique<Interstitial>(self_, NewAd(AdFormat::Interstitial, adUnitId));
}

std::unique_ptr<RewardedAd> LocalAdService::CreateRewardedAd(const std::string& adUnitId) {
    return std::make_unique<Rewarded>(self_, NewAd(AdFormat::Rewarded, adUnitId));
}

LocalAd* LocalAdService::Latest(AdFormat format) const {
    for (auto it = ads_.rbegin(); it != ads_.rend(); ++it)
        if ((*it)->format == format && !(*it)->serviceAd) return it->get();
    return nullptr;
}

int LocalAdService::LoadCount(AdFormat format) const {
    return loads_[static_cast<int>(format)];
}

// Turns a plain reference into the owning pointer, so that a queued event can watch the record's
// lifetime. A record not in the list gives null, and an event built on it does nothing.
std::shared_ptr<LocalAd> LocalAdService::Owned(const LocalAd& ad) const {
    for (const auto& owned : ads_)
        if (owned.get() == &ad) return owned;
    return nullptr;
}

// The defaults are set before `LoadRequested`, which may override them. If it leaves `loadDue`
// negative, the load stays pending until someone calls `AnswerLoad`.
void LocalAdService::Load(const std::shared_ptr<LocalAd>& ad) {
    ad->state = State::Loading;
    ad->loadDue = -1.0f;
    ad->willFill = true;
    // The format's numeric value is the index, so `loads_` needs a slot for every `AdFormat` value
    // that can be loaded.
    if (!ad->serviceAd) ++loads_[static_cast<int>(ad->format)];
    LoadRequested(*ad);
}

void LocalAdService::Post(std::function<void()> event) {
    events_.push_back(std::move(event));
}

void LocalAdService::AnswerLoad(LocalAd& ad, bool filled, const std::string& message) {
    // Only a pending load can be answered, so a second answer, or one for an ad destroyed
    // meanwhile, has no effect.
    if (ad.state != State::Loading) return;
    ad.state = filled ? State::Loaded : State::Failed;
    std::weak_ptr<LocalAd> keep = Owned(ad);
    // The game's object is looked up when the event runs, not when it is queued, so one released
    // in between is not called.
    Post([keep, filled, message] {
        auto ad = keep.lock();
        if (!ad) return;
        if (BannerView* b = ad->banner) {
            // Just one of the two branches can apply, and `filled` is tested first. The object is
            // therefore not touched again after its handler, which may have destroyed it.
            if (filled && b->onAdLoaded) b->onAdLoaded(*b);
            if (!filled && b->onAdFailedToLoad) b->onAdFailedToLoad(*b, message);
        } else if (InterstitialAd* i = ad->interstitial) {
            if (filled && i->onAdLoaded) i->onAdLoaded(*i);
            if (!filled && i->onAdFailedToLoad) i->onAdFailedToLoad(*i, message);
        } else if (RewardedAd* r = ad->rewarded) {
            if (filled && r->onAdLoaded) r->onAdLoaded(*r);
            if (!filled && r->onAdFailedToLoad) r->onAdFailedToLoad(*r, message);
        }
    });
    // The second service keeps trying to have its ad ready.
    if (!filled && ad.serviceAd) Load(serviceAd_);
}

bool LocalAdService::Open(const std::shared_ptr<LocalAd>& ad, AdOpener opener) {
    const double now = Time::unscaledTime;
    if (!frequencyCap.Allows(opener, now)) return false;
    frequencyCap.NoteShown(opener, now);
    ++shown_[static_cast<int>(ad->format)];
    if (opener == AdOpener::Game) ++shownByGame_;
    onScreen_ = ad;
    ad->state = State::Showing;
    ad->shownAt = Time::unscaledTime;
    if (ad->serviceAd) ++serviceAdShows_;
    std::weak_ptr<LocalAd> keep = ad;
    Post([keep] {
        auto ad = keep.lock();
        if (!ad) return;
        if (InterstitialAd* i = ad->interstitial; i && i->onAdOpening) i->onAdOpening(*i);
        if (RewardedAd* r = ad->rewarded; r && r->onAdOpening) r->onAdOpening(*r);
    });
    Opened(*ad);
    return true;
}

void LocalAdService::CloseOnScreen(bool watchedToEnd) {
    std::shared_ptr<LocalAd> ad = std::move(onScreen_);
    onScreen_.reset();
    if (!ad) return;
    closedFrame_ = Time::frameCount;
    ad->state = State::Closed;
    const bool pays = watchedToEnd && ad->format == AdFormat::Rewarded;
    std::weak_ptr<LocalAd> keep = ad;
    Post([keep, pays] {
        auto ad = keep.lock();
        if (!ad) return;
        if (RewardedAd* r = ad->rewarded) {
            if (pays && r->onUserEarnedReward) r->onUserEarnedReward(*r, AdReward{1.0, "video"});
            // The reward handler may have let go of the video.
            if (RewardedAd* still = ad->rewarded; still && still->onAdClosed)
                still->onAdClosed(*still);
        } else if (InterstitialAd* i = ad->interstitial; i && i->onAdClosed) {
            i->onAdClosed(*i);
        }
    });
    if (ad->serviceAd) Load(serviceAd_);
}

// Leaves the ad's state as it is, so a loaded video refused because another ad was up can still be
// shown later.
void LocalAdService::FailToShow(LocalAd& ad, const std::string& message) {
    std::weak_ptr<LocalAd> keep = Owned(ad);
    Post([keep, message] {
        auto ad = keep.lock();
        if (!ad) return;
        if (RewardedAd* r = ad->rewarded; r && r->onAdFailedToShow)
            r->onAdFailedToShow(*r, message);
    });
}

bool LocalAdService::coversGame() const {
    return onScreen_ || closedFrame_ == Time::frameCount;
}

void LocalAdService::PollInput() {
    const double now = Time::unscaledTime;
    for (size_t i = 0; i < ads_.size(); ++i) {
        LocalAd& ad = *ads_[i];
        if (ad.state == State::Loading && ad.loadDue >= 0.0f && now >= ad.loadDue)
            AnswerLoad(ad, ad.willFill, ad.failMessage.empty() ? "No fill" : ad.failMessage);
    }
    // Events posted while these go out wait for the next frame.
    std::vector<std::function<void()>> due;
    due.swap(events_);
    for (auto& event : due)
        event();
    // Ads the game let go of are forgotten, unless one is still on screen.
    std::erase_if(ads_, [this](const std::shared_ptr<LocalAd>& ad) {
        return ad.use_count() == 1 && ad != onScreen_ && ad != serviceAd_;
    });
    AfterEvents();
}

}  // namespace engine
