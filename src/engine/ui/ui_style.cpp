#include "engine/ui/ui_style.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/image.h"

namespace engine::ui {

const UiStyle& UiStyle::Default() {
    static const UiStyle style;
    return style;
}

namespace {

// Coverage of a rounded box of half size `half` and corner radius `r` at pixel centre p
// (relative to the box centre), with a one-pixel soft edge.
float RoundedCoverage(Vector2 p, Vector2 half, float r) {
    Vector2 q = glm::abs(p) - (half - Vector2(r));
    float outside = glm::length(glm::max(q, Vector2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f);
    return std::clamp(r - outside + 0.5f, 0.0f, 1.0f);
}

std::shared_ptr<Sprite> MakeSprite(int side, float radius, bool highlight) {
    auto image = std::make_shared<engine::Image>(side, side);
    Vector2 half(side * 0.5f);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            Vector2 p(x + 0.5f - half.x, y + 0.5f - half.y);
            float a = RoundedCoverage(p, half, radius);
            // A faint lighter band near the top edge gives panels a bevelled feel.
            float shade = highlight ? (y < radius * 0.6f ? 1.0f : 0.9f) : 1.0f;
            uint8_t* px = image->Pixel(x, y);
            auto v = static_cast<uint8_t>(std::lround(255.0f * shade));
            px[0] = px[1] = px[2] = v;
            px[3] = static_cast<uint8_t>(std::lround(255.0f * a));
        }
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = image;
    float b = radius + 1.0f;
    sprite->border = Vector4(b, b, b, b);
    return sprite;
}

}  // namespace

std::shared_ptr<Sprite> UiStyle::RoundedSprite() {
    static auto sprite = MakeSprite(64, 18.0f, true);
    return sprite;
}

std::shared_ptr<Sprite> UiStyle::DiscSprite() {
    static auto sprite = MakeSprite(64, 32.0f, false);
    return sprite;
}

}  // namespace engine::ui
