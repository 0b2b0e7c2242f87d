#pragma once

#include "engine/core/core.h"

namespace engine::ui {
class Button;
}

namespace hud {

/// Keyboard and game-controller access to the race screens: Escape or Start pauses and
/// resumes; on the screens with controls (grid, pause, fail, results) the arrow keys or the
/// d-pad move the focus between the shown buttons and Enter or A presses the focused one.
/// The replay's controls have keys of their own: Space or X pause, Left or LB run backwards,
/// Right or RB step the speed up (2 and 4 choose one), R or Back restart, C or Y change the
/// camera, Escape or B leave the replay.
/// Sits on the interface canvas; only buttons below its object are reached.
class RaceScreenKeys : public engine::Component {
    ENGINE_COMPONENT(RaceScreenKeys)
  public:
    /// Tint of the focused button's background.
    engine::Color focusColor{1.0f, 0.85f, 0.35f, 1.0f};

    void Update() override;

    /// The focused button, or null when no screen with controls is shown.
    engine::ui::Button* focused() const;
    /// The buttons that can be reached now, in screen order (hierarchy order).
    std::vector<engine::ui::Button*> ReachableButtons() const;

  private:
    /// The replay's own keys; true when one pressed a control.
    bool ReplayKeys();
    void MoveFocus(int step);
    void ApplyFocusLook(engine::ui::Button* now);
    engine::Ref<engine::ui::Button> focused_;
    engine::Ref<engine::ui::Button> tinted_;
    engine::Color tintedColor_{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace hud
