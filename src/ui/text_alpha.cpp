/*
 * Drives the alpha of a Text component from a triangle wave, leaving it unchanged while the
 * component is missing, disabled or empty.
 */
#include "ui/text_alpha.h"

#include <cmath>

#include "engine/ui/text.h"

namespace hud {

using namespace engine;

void TextAlpha::Start() {
    text = GetComponent<engine::ui::Text>();
}

void TextAlpha::Update() {
    engine::ui::Text* t = text.Get();
    if (!t || !t->enabled() || t->text.empty()) return;
    t->color.a = PingPong(Time::unscaledTime * fadeSpeed);
}

float TextAlpha::PingPong(float x) {
    // For x = 3.5 the remainder is 1.5, so the result is 2 - 1.5 = 0.5.
    const float m = std::fmod(std::fabs(x), 2.0f);
    return m <= 1.0f ? m : 2.0f - m;
}

}  // namespace hud
