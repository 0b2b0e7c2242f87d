#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

/// A text element: `text` laid out inside the element's rect ("\n" breaks lines; with `wrap`
/// words move to the next line at the rect's width), in `color` (alpha fades it).
class Text final : public Graphic {
    ENGINE_COMPONENT(Text)
  public:
    Text() { raycastTarget = false; }

    std::string text;
    /// A file in assets/fonts.
    std::string font = "DejaVuSans-Bold.ttf";
    /// Height of a line's em box in canvas units.
    int fontSize = 36;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;

    /// Glyph boxes in the element's own space (y up, origin at the pivot), as drawn at
    /// `pixelScale` screen pixels per canvas unit.
    std::vector<GlyphQuad> LayoutGlyphs(const Rect& rect, float pixelScale = 1.0f) const;
    /// Width of the widest line, canvas units, without wrapping.
    float preferredWidth() const;
    /// The font at the atlas size used for `pixelScale` screen pixels per unit (null when the
    /// font file is unusable).
    std::shared_ptr<Font> FontFor(float pixelScale) const;

    void Draw(QuadWriter& out) const override;

  private:
    mutable std::shared_ptr<Font> cached_;
    mutable std::string cachedName_;
    mutable int cachedSize_ = 0;
    mutable bool reported_ = false;
    /// The widest line of `text` in `font` at each atlas size, -1 until measured; kept while
    /// neither changes.
    mutable std::string measuredText_, measuredFont_;
    mutable std::array<float, 3> measuredWidths_{-1.0f, -1.0f, -1.0f};
};

}  // namespace engine::ui
