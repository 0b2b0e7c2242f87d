/*
 * Builds the default axis table. Small helpers fill one InputAxis each for one kind of source and
 * leave the other fields at their struct defaults, and DefaultInputAxes() lists the results in
 * order. The InputSystem constructor loads the table through SetAxes, which groups entries that
 * share a name, so a control gains another device by a new row rather than new code.
 */
#include "engine/input/input_axis.h"

namespace engine {

namespace {

// With sensitivity 3 a held key takes 1/3 second to go from 0 to 1, and gravity 3 takes as long to
// bring it back. The dead field keeps its default of 0.001.
InputAxis Keys(const char* name, KeyCode neg, KeyCode pos, KeyCode altNeg, KeyCode altPos,
               float gravity, float sensitivity, bool snap) {
    InputAxis a;
    a.name = name;
    a.type = AxisType::KeyOrMouseButton;
    a.negativeButton = neg;
    a.positiveButton = pos;
    a.altNegativeButton = altNeg;
    a.altPositiveButton = altPos;
    a.gravity = gravity;
    a.sensitivity = sensitivity;
    a.snap = snap;
    return a;
}

// Buttons jump straight to 1 and back; only the steering keys ramp.
InputAxis Button(const char* name, KeyCode key, KeyCode alt = KeyCode::None) {
    // A rate of 1000 per second covers 0 to 1 within any frame of 1 ms or longer; at 16 ms the
    // allowed step is 16. The key sits in the positive slot, so a press reads +1.
    return Keys(name, KeyCode::None, key, KeyCode::None, alt, 1000.0f, 1000.0f, false);
}

InputAxis Mouse(const char* name, int axis, float sensitivity) {
    InputAxis a;
    a.name = name;
    a.type = AxisType::MouseMovement;
    a.axis = axis;
    // Mouse travel is already a per-frame amount, so this is a plain scale: 10 pixels at 0.1 read
    // 1.0.
    a.sensitivity = sensitivity;
    a.dead = 0.0f;
    return a;
}

InputAxis Stick(const char* name, int axis, float dead, bool invert) {
    InputAxis a;
    a.name = name;
    a.type = AxisType::JoystickAxis;
    a.axis = axis;
    a.dead = dead;
    // The struct default of 3 would saturate a stick a third of the way past its dead zone.
    a.sensitivity = 1.0f;
    // Stick y grows downwards, so the vertical entries pass true to make up positive.
    a.invert = invert;
    return a;
}

}  // namespace

std::vector<InputAxis> DefaultInputAxes() {
    // Sticks rest a little off centre on most pads; 0.19 hides that drift without making small
    // steering corrections feel dead. Triggers rest much closer to zero.
    constexpr float kStickDead = 0.19f;
    // StickValue rescales past this: a trigger at 0.525 reads (0.525 - 0.05) / 0.95 = 0.5.
    constexpr float kTriggerDead = 0.05f;
    using K = KeyCode;
    // Names may repeat. GetAxis takes the entry of largest magnitude and keeps the earlier one on
    // a tie, so with D fully ramped and the stick fully left, "Horizontal" reads +1 from the key
    // row. GetButton passes over stick rows, so "RT" answers only as an axis.
    return {
        Keys("Horizontal", K::LeftArrow, K::RightArrow, K::A, K::D, 3.0f, 3.0f, true),
        Keys("Vertical", K::DownArrow, K::UpArrow, K::S, K::W, 3.0f, 3.0f, true),
        Button("Fire1", K::LeftControl, K::Mouse0),
        Button("Fire2", K::LeftAlt, K::Mouse1),
        Button("Fire3", K::LeftShift, K::Mouse2),
        Button("Jump", K::Space),
        Mouse("Mouse X", 0, 0.1f),
        Mouse("Mouse Y", 1, 0.1f),
        Mouse("Mouse ScrollWheel", 2, 0.1f),
        // The pad steers the menus and the keyboard axes as well.
        Stick("Horizontal", ControllerAxis::LeftX, kStickDead, false),
        Stick("Vertical", ControllerAxis::LeftY, kStickDead, true),
        Button("Submit", K::Return, JoystickButton(ControllerButton::A)),
        Button("Cancel", K::Escape, JoystickButton(ControllerButton::B)),
        // The controller family.
        Stick("RT", ControllerAxis::RightTrigger, kTriggerDead, false),
        Stick("LT", ControllerAxis::LeftTrigger, kTriggerDead, false),
        Stick("Triggers", kTriggersAxis, kTriggerDead, false),
        Stick("LeftAnalogHorizontal", ControllerAxis::LeftX, kStickDead, false),
        Stick("LeftAnalogVertical", ControllerAxis::LeftY, kStickDead, true),
        Stick("RightAnalogHorizontal", ControllerAxis::RightX, kStickDead, false),
        Stick("RightAnalogVertical", ControllerAxis::RightY, kStickDead, true),
        Button("A", JoystickButton(ControllerButton::A)),
        Button("B", JoystickButton(ControllerButton::B)),
        Button("X", JoystickButton(ControllerButton::X)),
        Button("Y", JoystickButton(ControllerButton::Y)),
        Button("LB", JoystickButton(ControllerButton::LB)),
        Button("RB", JoystickButton(ControllerButton::RB)),
        Button("Back", JoystickButton(ControllerButton::Back)),
        Button("Start", JoystickButton(ControllerButton::Start)),
        Button("LeftAnalogueClick", JoystickButton(ControllerButton::LeftStick)),
        Button("RightAnalogueClick", JoystickButton(ControllerButton::RightStick)),
    };
}

}  // namespace engine
