#pragma once

#include <memory>

#include "engine/core/math.h"

namespace engine::ui {

struct Sprite;

/// The game's interface look: colours, fonts and the rounded panel shape every screen uses.
struct UiStyle {
    Color panel{0.07f, 0.09f, 0.13f, 0.88f};
    Color panelLight{0.16f, 0.19f, 0.26f, 0.95f};
    Color accent{0.95f, 0.55f, 0.08f, 1.0f};
    Color accentDark{0.62f, 0.32f, 0.02f, 1.0f};
    Color text{1.0f, 1.0f, 1.0f, 1.0f};
    Color textDim{0.72f, 0.76f, 0.84f, 1.0f};
    Color track{0.03f, 0.04f, 0.06f, 0.9f};
    Color good{0.25f, 0.85f, 0.35f, 1.0f};
    const char* boldFont = "DejaVuSans-Bold.ttf";
    const char* regularFont = "DejaVuSans.ttf";
    /// Font sizes in canvas units (the canvas is 1080 high): legible on a phone held sideways.
    int titleSize = 72;
    int bodySize = 38;
    int smallSize = 30;

    static const UiStyle& Default();
    /// White rounded rectangle with a soft top highlight, sliced so corners keep their radius.
    static std::shared_ptr<Sprite> RoundedSprite();
    /// White disc (slider handles, toggle marks).
    static std::shared_ptr<Sprite> DiscSprite();
};

}  // namespace engine::ui
