#pragma once

#include <vector>

#include "engine/core/core.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/ui_event.h"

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
/// released it ramps it back down. Several fingers may hold it at once; it stays pressed until
/// the last of them lets go, wherever that finger is by then.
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
    /// A press and release on the button (respawn, camera and pause buttons act on it).
    engine::ui::UiEvent<> onClick;

    int pointerEvents() const override { return kDown | kUp | kClick; }
    void OnPointerDown(const engine::ui::PointerEventData& e) override;
    void OnPointerUp(const engine::ui::PointerEventData& e) override;
    void OnPointerClick(const engine::ui::PointerEventData& e) override { onClick.Invoke(); }
    void OnDisable() override { Release(); }
    void Update() override;

    /// Lets go of every pointer at once (the panel hides, the game pauses).
    void Release();

  private:
    /// Pointers holding the button now.
    std::vector<int> pointers_;
};

}  // namespace control
