#pragma once

#include <string>
#include <vector>

#include "engine/input/key_code.h"

namespace engine {

/// What drives an entry of the axis table.
enum class AxisType {
    /// Keys or buttons: a positive and a negative one, with gravity and sensitivity smoothing.
    KeyOrMouseButton,
    /// Mouse movement in pixels times sensitivity (axis 0 x, 1 y, 2 scroll wheel).
    MouseMovement,
    /// A stick or trigger of the first connected controller (`ControllerAxis`), or a
    /// combined trigger axis (`kTriggersAxis`).
    JoystickAxis
};

/// Right trigger minus left trigger, -1..1: a combined throttle/brake axis.
inline constexpr int kTriggersAxis = 100;

/// One entry of the named axis table. Several entries may share a name (keyboard and
/// controller); the axis then reads the entry with the largest magnitude, and a button is held
/// when any entry's button is.
struct InputAxis {
    std::string name;
    AxisType type = AxisType::KeyOrMouseButton;
    KeyCode negativeButton = KeyCode::None;
    KeyCode positiveButton = KeyCode::None;
    KeyCode altNegativeButton = KeyCode::None;
    KeyCode altPositiveButton = KeyCode::None;
    /// Units per second the value falls back to 0 when no button is held.
    float gravity = 3.0f;
    /// Units per second the value moves towards a held button (key axes), or the scale of the
    /// raw value (mouse and stick axes).
    float sensitivity = 3.0f;
    /// Raw magnitudes below this read 0; stick values are rescaled so they still reach 1.
    float dead = 0.001f;
    /// Jump to 0 first when the opposite button is pressed.
    bool snap = false;
    bool invert = false;
    /// For MouseMovement and JoystickAxis: which axis.
    int axis = 0;
};

/// The game's axis table: the keyboard axes "Horizontal", "Vertical", "Jump", "Fire1",
/// "Mouse X", "Mouse Y", and the controller axes and buttons "RT", "LT", "Triggers",
/// "LeftAnalogHorizontal", "LeftAnalogVertical", "RightAnalogHorizontal",
/// "RightAnalogVertical", "A", "B", "X", "Y", "LB", "RB", "Back", "Start", "LeftAnalogueClick",
/// "RightAnalogueClick", and "Submit"/"Cancel" for menus.
std::vector<InputAxis> DefaultInputAxes();

}  // namespace engine
