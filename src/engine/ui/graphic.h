#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/overlay.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Texture;
}

namespace engine::ui {

/// Writes an element's quads into the overlay list, mapping its own space to screen pixels.
class QuadWriter {
  public:
    QuadWriter(OverlayDrawList& list, const ElementFrame& frame, float scale, float screenHeight)
        : list_(list), frame_(frame), scale_(scale), screenHeight_(screenHeight) {}
    /// Local point (element space, y up) to overlay pixels (top-left origin, y down).
    Vector2 ToScreen(Vector2 local) const;
    /// An axis-aligned local rect with image coordinates (v down, uvMin at its top-left).
    void Rect(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& color,
              const engine::Image* image, bool alphaOnly = false);
    /// The same with a GPU texture (a camera's render texture) instead of an image.
    void TextureRect(Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, const Color& color,
                     const engine::Texture* texture);
    /// A triangle in local space (drawn as a quad with a repeated corner).
    void Triangle(const Vector2 p[3], const Vector2 uv[3], const Color& color,
                  const engine::Image* image);
    const ElementFrame& frame() const { return frame_; }
    float scale() const { return scale_; }

  private:
    OverlayDrawList& list_;
    const ElementFrame& frame_;
    float scale_;
    float screenHeight_;
};

/// Something an element draws: an image or a text. It takes the pointer where it is drawn
/// unless `raycastTarget` is off. A disabled graphic is neither drawn nor hit.
class Graphic : public Component {
  public:
    /// RGBA 0..1; alpha 0 hides the graphic but it still takes the pointer.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true;

    /// The colour the graphic is drawn with: `color` times the tint of a control's state.
    Color drawColor() const { return color * tint_; }
    /// Set by controls for their normal, pressed and disabled looks.
    void SetTint(const Color& tint) { tint_ = tint; }
    const Color& tint() const { return tint_; }

    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    /// Appends this graphic's quads.
    virtual void Draw(QuadWriter& out) const = 0;

  private:
    Color tint_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace engine::ui
