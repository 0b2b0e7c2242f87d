#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine::ui {

std::shared_ptr<Font> Text::FontFor(float pixelScale) const {
    // A few atlas sizes keep glyphs sharp on phones and big screens without one atlas per size.
    float px = static_cast<float>(fontSize) * std::max(pixelScale, 0.1f);
    int atlas = px <= 20.0f ? 24 : px <= 40.0f ? 48 : 96;
    if (cached_ && cachedName_ == font && cachedSize_ == atlas) return cached_;
    cached_ = Font::Load(font, atlas);
    cachedName_ = font;
    cachedSize_ = atlas;
    if (!cached_ && !reported_) {
        reported_ = true;
        Log::Warning(Str("Text \"", gameObject()->name, "\" has no usable font ", font));
    }
    return cached_;
}

std::vector<GlyphQuad> Text::LayoutGlyphs(const Rect& rect, float pixelScale) const {
    std::vector<GlyphQuad> quads;
    auto f = FontFor(pixelScale);
    if (!f || text.empty()) return quads;
    float size = static_cast<float>(fontSize);
    quads = f->Layout(text, size, rect.size, alignment, wrap ? rect.size.x : 0.0f);
    // The font lays out downwards from the top-left; elements are y up from their pivot.
    for (auto& q : quads) {
        Vector2 mn(rect.min.x + q.min.x, rect.max().y - q.max.y);
        Vector2 mx(rect.min.x + q.max.x, rect.max().y - q.min.y);
        q.min = mn;
        q.max = mx;
    }
    return quads;
}

float Text::preferredWidth() const {
    auto f = FontFor(1.0f);
    if (!f) return 0.0f;
    if (measuredText_ != text || measuredFont_ != font) {
        measuredText_ = text;
        measuredFont_ = font;
        measuredWidths_.fill(-1.0f);
    }
    // One measurement per atlas size (24, 48, 96): the width scales with the font size.
    const int px = f->pixelSize();
    float& widest = measuredWidths_[px <= 24 ? 0 : px <= 48 ? 1 : 2];
    if (widest < 0.0f) {
        widest = 0.0f;
        std::string_view rest = text;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            widest = std::max(widest, f->MeasureLine(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    return widest * static_cast<float>(fontSize) / static_cast<float>(px);
}

void Text::Draw(QuadWriter& out) const {
    if (text.empty()) return;
    auto f = FontFor(out.scale());
    if (!f) return;
    const Color c = drawColor();
    for (const auto& q : LayoutGlyphs(out.frame().rect, out.scale())) {
        // Glyph quads are y up here, atlas rows run down: the top edge takes uvMin.y.
        out.Rect(q.min, q.max, q.uvMin, q.uvMax, c, &f->atlas(), true);
    }
}

}  // namespace engine::ui
