#pragma once

#include <string>

#include "engine/core/core.h"
#include "engine/input/key_code.h"
#include "control/ui_button.h"

namespace control {

/// The keyboard layout: names of configured input axes, and key codes.
struct KeyboardInput {
    std::string verticalAxis = "Vertical";
    std::string horizontalAxis = "Horizontal";
    std::string handbrakeAxis = "Jump";
    engine::KeyCode nitroKey = engine::KeyCode::LeftShift;
    engine::KeyCode respawnKey = engine::KeyCode::Return;
    engine::KeyCode pauseKey = engine::KeyCode::Escape;
    engine::KeyCode switchCamera = engine::KeyCode::V;
    engine::KeyCode cameraLookLEFT = engine::KeyCode::Q;
    engine::KeyCode cameraLookRIGHT = engine::KeyCode::E;
    engine::KeyCode cameraLookBACK = engine::KeyCode::C;
    std::string orbitYaxis = "Mouse Y";
    std::string orbitXaxis = "Mouse X";
};

/// The game-controller layout: names of configured axes and buttons.
struct XboxControllerInput {
    std::string verticalAxis = "RT";
    std::string negativeVerticalAxis = "LT";
    std::string horizontalAxis = "LeftAnalogHorizontal";
    std::string handbrakeButton = "B";
    std::string nitroButton = "A";
    std::string respawnButton = "Y";
    std::string pauseButton = "Start";
    std::string switchCamera = "Back";
    std::string cameraLookLEFT = "LB";
    std::string cameraLookRIGHT = "RB";
    std::string cameraLookBACK = "RightAnalogueClick";
    std::string orbitYaxis = "RightAnalogVertical";
    std::string orbitXaxis = "RightAnalogHorizontal";
};

/// The on-screen driving buttons, handed over by the touch-control manager. `handBrake`,
/// `nitro` and the two steer buttons may be absent.
struct MobileInput {
    engine::Ref<UIButton> accelerate;
    engine::Ref<UIButton> brake;
    engine::Ref<UIButton> handBrake;
    engine::Ref<UIButton> nitro;
    engine::Ref<UIButton> steerRight;
    engine::Ref<UIButton> steerLeft;
};

/// The scene's record of what the player's device axes, buttons, keys and touch buttons mean.
class InputManager : public engine::Component {
    ENGINE_COMPONENT(InputManager)
  public:
    /// The scene's input manager, or null.
    static inline engine::Ref<InputManager> instance;
    /// Keep this object across scene loads.
    bool dontDestroyOnLoad = false;
    KeyboardInput keyboardInput;
    XboxControllerInput xboxControllerInput;
    MobileInput mobileInput;

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace control
