#pragma once

#include <memory>

#include "engine/render/image.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

/// A picture or a part of one, for interface images. `border` (left, bottom, right, top, in
/// picture pixels) marks the edges a sliced image keeps unstretched.
struct Sprite {
    std::shared_ptr<engine::Image> texture;
    /// Region of the picture, in image coordinates (0,0 top-left, 1,1 bottom-right).
    Vector2 uvMin{0.0f};
    Vector2 uvMax{1.0f};
    Vector4 border{0.0f};
    /// Canvas units one picture pixel of the border takes when sliced.
    float borderScale = 1.0f;
    Vector2 pixelSize() const;
};

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Where a fill starts. Horizontal: Left, Right; Vertical: Bottom, Top; radial: Bottom, Right,
/// Top, Left (the `fillOrigin` values 0..3).
namespace FillOrigin {
inline constexpr int Left = 0, Right = 1;
inline constexpr int Bottom = 0, Top = 1;
inline constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace FillOrigin

/// A coloured rectangle, or a sprite tinted by the colour. Filled images show only
/// `fillAmount` (0..1) of themselves: a bar growing from one edge, or a clock-hand sweep.
class Image final : public Graphic {
    ENGINE_COMPONENT(Image)
  public:
    /// Null: a plain rectangle in `color`.
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    /// 0..1; values outside are drawn clamped.
    float fillAmount = 1.0f;
    /// Radial fills sweep clockwise (else anticlockwise) from their origin.
    bool fillClockwise = true;

    void Draw(QuadWriter& out) const override;
};

}  // namespace engine::ui
