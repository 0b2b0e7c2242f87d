#pragma once

#include <string_view>

namespace engine {

/// Physical keys, mouse buttons and the buttons of the first game controller. On phones the
/// back key arrives as `Escape`.
enum class KeyCode {
    None,
    Backspace,
    Tab,
    Return,
    Escape,
    Space,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Insert,
    Delete,
    Home,
    End,
    PageUp,
    PageDown,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    KeypadEnter,
    KeypadPlus,
    KeypadMinus,
    Minus,
    Equals,
    Comma,
    Period,
    Slash,
    Semicolon,
    Quote,
    LeftBracket,
    RightBracket,
    Backslash,
    BackQuote,
    /// Mouse buttons: 0 left (also the first touch), 1 right, 2 middle, 3..6 extra.
    Mouse0,
    Mouse1,
    Mouse2,
    Mouse3,
    Mouse4,
    Mouse5,
    Mouse6,
    /// Buttons 0..19 of the first game controller (see `ControllerButton` for the layout).
    JoystickButton0,
    JoystickButton1,
    JoystickButton2,
    JoystickButton3,
    JoystickButton4,
    JoystickButton5,
    JoystickButton6,
    JoystickButton7,
    JoystickButton8,
    JoystickButton9,
    JoystickButton10,
    JoystickButton11,
    JoystickButton12,
    JoystickButton13,
    JoystickButton14,
    JoystickButton15,
    JoystickButton16,
    JoystickButton17,
    JoystickButton18,
    JoystickButton19,
    Count
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);
inline constexpr int kJoystickButtonCount = 20;

/// The key code of controller button `index` (0..19).
constexpr KeyCode JoystickButton(int index) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + index);
}
constexpr KeyCode MouseButtonKey(int button) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}
constexpr bool IsMouseKey(KeyCode k) {
    return k >= KeyCode::Mouse0 && k <= KeyCode::Mouse6;
}
constexpr bool IsJoystickKey(KeyCode k) {
    return k >= KeyCode::JoystickButton0 && k <= KeyCode::JoystickButton19;
}

/// Button numbers of a game controller, laid out as on the common twin-stick pad.
namespace ControllerButton {
inline constexpr int A = 0;
inline constexpr int B = 1;
inline constexpr int X = 2;
inline constexpr int Y = 3;
inline constexpr int LB = 4;
inline constexpr int RB = 5;
inline constexpr int Back = 6;
inline constexpr int Start = 7;
inline constexpr int LeftStick = 8;
inline constexpr int RightStick = 9;
inline constexpr int Guide = 10;
inline constexpr int DpadUp = 11;
inline constexpr int DpadDown = 12;
inline constexpr int DpadLeft = 13;
inline constexpr int DpadRight = 14;
inline constexpr int Misc = 15;
}  // namespace ControllerButton

/// Axis numbers of a game controller. Sticks read -1..1 with y positive downwards (as the
/// device reports it); triggers read 0..1.
namespace ControllerAxis {
inline constexpr int LeftX = 0;
inline constexpr int LeftY = 1;
inline constexpr int RightX = 2;
inline constexpr int RightY = 3;
inline constexpr int LeftTrigger = 4;
inline constexpr int RightTrigger = 5;
inline constexpr int Count = 6;
}  // namespace ControllerAxis

}  // namespace engine
