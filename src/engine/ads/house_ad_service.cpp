#include "engine/ads/house_ad_service.h"

#include <algorithm>
#include <cmath>

#include "engine/core/core.h"
#include "engine/input/input.h"
#include "engine/render/image.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_style.h"

namespace engine {

namespace {

namespace build = ui::build;
using ui::RectTransform;
using ui::UiStyle;

/// Canvas units per point of an ad format. The canvas is 1080 high; at two units a point a
/// medium rectangle takes under half the window's height, as on a tablet.
constexpr float kUnitsPerPoint = 2.0f;
/// Drawn over every interface of the game.
constexpr int kSortingOrder = 1000;

Vector2 AnchorOf(AdPosition position) {
    switch (position) {
        case AdPosition::Top:
            return {0.5f, 1.0f};
        case AdPosition::Bottom:
            return {0.5f, 0.0f};
        case AdPosition::TopLeft:
            return {0.0f, 1.0f};
        case AdPosition::TopRight:
            return {1.0f, 1.0f};
        case AdPosition::BottomLeft:
            return {0.0f, 0.0f};
        case AdPosition::BottomRight:
            return {1.0f, 0.0f};
        case AdPosition::Center:
            break;
    }
    return {0.5f, 0.5f};
}

ui::Image* Picture(Transform* parent, const HouseAdCard& card, Vector2 anchor, Vector2 position,
                   Vector2 size) {
    if (!card.picture || card.picture->width <= 0 || card.picture->height <= 0) return nullptr;
    // The picture keeps its proportions inside the box.
    const float aspect = float(card.picture->width) / float(card.picture->height);
    const float width = std::min(size.x, size.y * aspect);
    size = Vector2(width, width / aspect);
    ui::Image* image = build::Box(parent, "Picture", size, Color(1.0f));
    auto sprite = std::make_shared<ui::Sprite>();
    sprite->texture = card.picture;
    image->sprite = sprite;
    image->raycastTarget = false;
    image->GetComponent<RectTransform>()->Place(anchor, position, size);
    return image;
}

ui::Text* Caption(Transform* parent, const std::string& name, const std::string& text, int size,
                  Vector2 anchor, Vector2 position, Vector2 box, TextAnchor alignment,
                  const Color& color) {
    ui::Text* label = build::Label(parent, name, text, size, box, alignment);
    label->color = color;
    label->GetComponent<RectTransform>()->Place(anchor, position, box);
    return label;
}

/// The small "AD" mark every house ad carries ("TEST AD" on the test units).
void Badge(Transform* parent, bool test, Vector2 anchor, Vector2 position) {
    const UiStyle& style = UiStyle::Default();
    const Vector2 size(test ? 150.0f : 70.0f, 40.0f);
    ui::Image* box = build::Box(parent, "AdBadge", size, style.accent);
    box->raycastTarget = false;
    box->GetComponent<RectTransform>()->Place(anchor, position, size);
    ui::Text* text = build::Label(box->transform(), "Text", test ? "TEST AD" : "AD", 24, size,
                                  TextAnchor::MiddleCenter);
    text->raycastTarget = false;
    text->color = Color(0.05f, 0.05f, 0.08f, 1.0f);
}

const char* KindOf(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::MediumRectangle:
            return "rectangle";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            break;
    }
    return "rewarded";
}

/// One impression, as a network reports it.
void LogShown(const LocalAd& ad) {
    Log::Info(std::string("House ad shown: ") + KindOf(ad.format));
}

bool CloseKeyPressed() {
    for (KeyCode key : {KeyCode::Escape, KeyCode::Return, KeyCode::KeypadEnter,
                        JoystickButton(ControllerButton::A), JoystickButton(ControllerButton::B),
                        JoystickButton(ControllerButton::Start)})
        if (Input::GetKeyDown(key)) return true;
    return false;
}

}  // namespace

HouseAdService::HouseAdService(const Options& options, std::vector<HouseAdCard> cards)
    : options_(options),
      cards_(std::move(cards)),
      random_(options.seed),
      alive_(std::make_shared<HouseAdService*>(this)) {
    frequencyCap.rules = options.cap;
}

HouseAdService::~HouseAdService() {
    *alive_ = nullptr;
    if (Engine::Exists())
        if (GameObject* c = canvas_.Get()) Destroy(c);
}

void HouseAdService::LoadRequested(LocalAd& ad) {
    std::uniform_real_distribution<float> delay(options_.minDelay,
                                                std::max(options_.minDelay, options_.maxDelay));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    ad.loadDue = Time::unscaledTime + delay(random_);
    ad.willFill = unit(random_) < options_.fillRate;
    ad.failMessage = "No fill";
}

const HouseAdCard& HouseAdService::CardFor(const LocalAd& ad) const {
    static const HouseAdCard plain{"Leanline", "Race the bay, the pass and the quarter.",
                                   Color(0.1f, 0.12f, 0.18f, 1.0f), nullptr};
    if (cards_.empty()) return plain;
    return cards_[static_cast<size_t>(ad.id) % cards_.size()];
}

GameObject* HouseAdService::canvas() const {
    return canvas_.Get();
}

GameObject* HouseAdService::EnsureCanvas() {
    if (GameObject* c = canvas_.Get()) return c;
    if (!SceneManager::GetActiveScene()) return nullptr;
    ui::Canvas* c = build::CanvasObject("HouseAds", kSortingOrder);
    DontDestroyOnLoad(c->gameObject());
    canvas_ = c->gameObject();
    return c->gameObject();
}

void HouseAdService::DrawBanner(const LocalAd& ad) {
    GameObject* canvas = EnsureCanvas();
    if (!canvas) return;
    const HouseAdCard& card = CardFor(ad);
    const UiStyle& style = UiStyle::Default();
    const AdSizePoints points =
        PointsOf(ad.format == AdFormat::MediumRectangle ? AdSize::MediumRectangle : AdSize::Banner);
    const Vector2 size(points.width * kUnitsPerPoint, points.height * kUnitsPerPoint);
    ui::Image* panel =
        build::Box(canvas->transform(), "Banner" + std::to_string(ad.id), size, card.color);
    panel->sprite = UiStyle::RoundedSprite();
    panel->type = ui::ImageType::Sliced;
    panel->GetComponent<RectTransform>()->Place(AnchorOf(ad.position), Vector2(0.0f), size);
    // A banner never stands in the way of the game's own controls under it.
    panel->raycastTarget = false;
    Transform* t = panel->transform();
    const bool test = AdService::IsTestAdUnit(ad.adUnitId);
    if (ad.format == AdFormat::MediumRectangle) {
        Picture(t, card, Vector2(0.5f, 1.0f), Vector2(0.0f, -24.0f),
                Vector2(size.x - 48.0f, size.y * 0.58f));
        Caption(t, "Title", card.title, 44, Vector2(0.5f, 0.0f), Vector2(0.0f, 108.0f),
                Vector2(size.x - 48.0f, 60.0f), TextAnchor::MiddleCenter, style.text);
        Caption(t, "Line", card.line, 26, Vector2(0.5f, 0.0f), Vector2(0.0f, 14.0f),
                Vector2(size.x - 60.0f, 92.0f), TextAnchor::UpperCenter, style.textDim);
        Badge(t, test, Vector2(0.0f, 1.0f), Vector2(12.0f, -12.0f));
    } else {
        Picture(t, card, Vector2(0.0f, 0.5f), Vector2(10.0f, 0.0f),
                Vector2(size.y * 1.6f, size.y - 20.0f));
        const float left = size.y * 1.6f + 30.0f;
        Caption(t, "Title", card.title, 34, Vector2(0.0f, 1.0f), Vector2(left, -6.0f),
                Vector2(size.x - left - 100.0f, 44.0f), TextAnchor::MiddleLeft, style.text);
        Caption(t, "Line", card.line, 20, Vector2(0.0f, 0.0f), Vector2(left, 6.0f),
                Vector2(size.x - left - 16.0f, 48.0f), TextAnchor::UpperLeft, style.textDim);
        Badge(t, test, Vector2(1.0f, 1.0f), Vector2(-10.0f, -10.0f));
    }
    drawn_[ad.id] = Drawn{panel->gameObject(), {}, {}, {}};
    LogShown(ad);
}

void HouseAdService::DrawFullScreen(const LocalAd& ad) {
    GameObject* canvas = EnsureCanvas();
    if (!canvas) return;
    const HouseAdCard& card = CardFor(ad);
    const UiStyle& style = UiStyle::Default();
    // The backdrop takes every tap, so nothing of the game underneath is pressed.
    ui::Image* backdrop = build::Box(canvas->transform(), "FullScreenAd" + std::to_string(ad.id),
                                     Vector2(0.0f), Color(0.02f, 0.03f, 0.05f, 0.94f));
    backdrop->GetComponent<RectTransform>()->Stretch();
    Transform* root = backdrop->transform();

    const Vector2 cardSize(1200.0f, 820.0f);
    ui::Image* panel = build::Box(root, "Card", cardSize, card.color);
    panel->sprite = UiStyle::RoundedSprite();
    panel->type = ui::ImageType::Sliced;
    panel->GetComponent<RectTransform>()->Place(Vector2(0.5f), Vector2(0.0f, 20.0f), cardSize);
    Transform* t = panel->transform();
    Picture(t, card, Vector2(0.5f, 1.0f), Vector2(0.0f, -30.0f), Vector2(1140.0f, 470.0f));
    Caption(t, "Title", card.title, style.titleSize, Vector2(0.5f, 0.0f), Vector2(0.0f, 200.0f),
            Vector2(1140.0f, 100.0f), TextAnchor::MiddleCenter, style.text);
    Caption(t, "Line", card.line, style.bodySize, Vector2(0.5f, 0.0f), Vector2(0.0f, 40.0f),
            Vector2(1100.0f, 150.0f), TextAnchor::UpperCenter, style.textDim);

    Badge(root, AdService::IsTestAdUnit(ad.adUnitId), Vector2(0.0f, 1.0f), Vector2(30.0f, -30.0f));
    Drawn drawn;
    drawn.root = backdrop->gameObject();
    drawn.status =
        Caption(root, "Status", "", style.bodySize, Vector2(1.0f, 1.0f), Vector2(-180.0f, -40.0f),
                Vector2(600.0f, 80.0f), TextAnchor::MiddleRight, style.text);
    if (ad.format == AdFormat::Rewarded) {
        ui::Image* bar = build::FillBar(root, "Progress", Vector2(1400.0f, 36.0f), style.accent);
        bar->transform()->parent()->gameObject()->GetComponent<RectTransform>()->Place(
            Vector2(0.5f, 0.0f), Vector2(0.0f, 40.0f), Vector2(1400.0f, 36.0f));
        bar->fillAmount = 0.0f;
        drawn.progress = bar;
    }
    ui::Button* close = build::PushButton(root, "CloseButton", "X", Vector2(110.0f, 110.0f));
    close->GetComponent<RectTransform>()->Place(Vector2(1.0f, 1.0f), Vector2(-30.0f, -25.0f),
                                                Vector2(110.0f, 110.0f));
    close->onClick.AddListener([alive = alive_] {
        if (HouseAdService* service = *alive) service->PressClose();
    });
    close->gameObject()->SetActive(false);
    drawn.close = close->gameObject();
    drawn_[ad.id] = drawn;
    LogShown(ad);
}

float HouseAdService::onScreenSeconds() const {
    const LocalAd* ad = onScreen();
    return ad ? Time::unscaledTime - ad->shownAt : 0.0f;
}

bool HouseAdService::closeControlShown() const {
    const LocalAd* ad = onScreen();
    if (!ad) return false;
    const float limit =
        ad->format == AdFormat::Rewarded ? options_.videoSkipAfter : options_.closeCountdown;
    return onScreenSeconds() >= limit;
}

void HouseAdService::PressClose() {
    const LocalAd* ad = onScreen();
    if (!ad || !closeControlShown()) return;
    const bool watched =
        ad->format == AdFormat::Rewarded && onScreenSeconds() >= options_.videoSeconds;
    CloseOnScreen(watched);
}

void HouseAdService::UpdateFullScreen(const LocalAd& ad) {
    auto it = drawn_.find(ad.id);
    if (it == drawn_.end()) return;
    Drawn& drawn = it->second;
    const float seconds = onScreenSeconds();
    std::string status;
    if (ad.format == AdFormat::Rewarded) {
        const float left = options_.videoSeconds - seconds;
        status = left > 0.0f
                     ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s"
                     : "Reward earned";
        if (ui::Image* bar = drawn.progress.Get())
            bar->fillAmount = std::clamp(seconds / options_.videoSeconds, 0.0f, 1.0f);
    } else {
        const float left = options_.closeCountdown - seconds;
        if (left > 0.0f) status = "Close in " + std::to_string(static_cast<int>(std::ceil(left)));
    }
    if (ui::Text* text = drawn.status.Get()) text->text = status;
    if (GameObject* close = drawn.close.Get())
        if (close->activeSelf() != closeControlShown()) close->SetActive(closeControlShown());
}

void HouseAdService::AfterEvents() {
    if (!Engine::Exists()) return;
    std::map<int, bool> wanted;
    for (const auto& ad : ads()) {
        const bool banner =
            ad->format == AdFormat::Banner || ad->format == AdFormat::MediumRectangle;
        wanted[ad->id] =
            banner ? ad->state == LocalAd::State::Loaded && ad->visible : ad.get() == onScreen();
    }
    for (auto it = drawn_.begin(); it != drawn_.end();) {
        auto w = wanted.find(it->first);
        if (w == wanted.end() || !w->second || !it->second.root) {
            if (GameObject* root = it->second.root.Get()) Destroy(root);
            it = drawn_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& ad : ads()) {
        if (!wanted[ad->id] || drawn_.count(ad->id)) continue;
        if (ad->isFullScreen())
            DrawFullScreen(*ad);
        else
            DrawBanner(*ad);
    }
    if (const LocalAd* ad = onScreen()) {
        UpdateFullScreen(*ad);
        if (CloseKeyPressed()) PressClose();
    }
}

}  // namespace engine
