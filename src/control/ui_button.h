#pragma once

#include "engine/core/core.h"
#include "engine/ui/pointer_events.h"

namespace control {

/// What an on-screen driving button does.
enum class ButtonAction {
    Accelerate = 0,
    Brake = 1,
    Handbrake = 2,
    SteerLeft = 3,
    SteerRight = 4,
    Nitro = 5,
    SwitchCamera = 6,
    Respawn = 7,
    Pause = 8
};

/// An on-screen driving button: held by a finger (or the mouse) it ramps its analogue value up,
/// released it ramps it back down.
class UIButton : public engine::Component, public engine::ui::PointerHandler {
    ENGINE_COMPONENT(UIButton)
  public:
    ButtonAction buttonAction = ButtonAction::Accelerate;
    /// Analogue value 0..1.
    float inputValue = 0.0f;
    /// Ramp rate of `inputValue`, per second.
    float inputSensitivity = 1.5f;
    /// A pointer is down on the button.
    bool buttonPressed = false;

    int pointerEvents() const override { return kDown | kUp; }
    void OnPointerDown(const engine::ui::PointerEventData& e) override { buttonPressed = true; }
    void OnPointerUp(const engine::ui::PointerEventData& e) override { buttonPressed = false; }
    void OnDisable() override { buttonPressed = false; }
    void Update() override;
};

}  // namespace control
