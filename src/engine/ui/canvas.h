#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/render/overlay.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

class Graphic;

/// The root of an interface: lays its elements out on a virtual screen scaled from a reference
/// resolution and draws them over the 3D view. With the defaults (1920×1080, matched by
/// height) the canvas is always 1080 units high, and as wide as the screen's aspect allows.
class Canvas final : public Component, public OverlaySource {
    ENGINE_COMPONENT(Canvas)
  public:
    Canvas() = default;
    Canvas(const Canvas& other);
    ~Canvas() override;

    Vector2 referenceResolution{1920.0f, 1080.0f};
    /// 0 scales by width, 1 by height, between blends the two (logarithmically).
    float matchWidthOrHeight = 1.0f;
    /// Scale so that the whole reference area stays on screen: as `matchWidthOrHeight` says on
    /// screens at least as wide as the reference, by width on narrower ones (whose controls
    /// would otherwise crowd into each other and into a banner's strip).
    bool keepReferenceArea = false;
    /// Canvases with a higher order draw on top and get the pointer first.
    int sortingOrder = 0;

    /// Screen pixels per canvas unit for the current screen size.
    float scaleFactor() const;
    /// Size of the canvas in its units.
    Vector2 size() const;
    ElementFrame rootFrame() const;
    /// Screen pixels the canvas is laid out for (the running screen unless overridden).
    Vector2 screenSize() const;
    /// Lays the canvas out for a fixed screen size instead of the running one (tests, captures).
    void OverrideScreenSize(Vector2 pixels) { screenOverride_ = pixels; }

    void OnEnable() override;
    void OnDisable() override;

    void BuildOverlay(OverlayDrawList& list) override;
    int overlayOrder() const override { return sortingOrder; }

    /// The topmost graphic that takes the pointer at a screen point (pixels, bottom-left
    /// origin), or null.
    Graphic* Raycast(Vector2 screen) const;

    /// Canvases that are enabled now, in the order they were enabled.
    static const std::vector<Canvas*>& active();

  private:
    Vector2 screenOverride_{0.0f};
    bool registered_ = false;
};

}  // namespace engine::ui
