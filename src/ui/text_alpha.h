#pragma once

#include "engine/core/core.h"

namespace engine::ui {
class Text;
}

namespace hud {

/// Makes the text on its object blink by pulsing its opacity, on unscaled time so that it
/// keeps blinking while the race is paused.
class TextAlpha : public engine::Component {
    ENGINE_COMPONENT(TextAlpha)
  public:
    /// One fade out and in lasts 2 / fadeSpeed seconds.
    float fadeSpeed = 2.0f;
    engine::Ref<engine::ui::Text> text;

    void Start() override;
    void Update() override;

    /// Rises 0→1 over [0, 1], falls back over [1, 2], period 2.
    static float PingPong(float x);
};

}  // namespace hud
