#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/key_code.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame. Positions are pixels from the bottom-left corner of
/// the screen, y up (as `Input::mousePosition`).
struct Touch {
    int fingerId = 0;
    Vector2 position{0.0f};
    /// Movement since the previous frame, pixels.
    Vector2 deltaPosition{0.0f};
    /// Seconds since the touch last changed.
    float deltaTime = 0.0f;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

/// The player's controls as the game reads them: named axes and buttons from the axis table,
/// keys, mouse, touches and the accelerometer. Values change once per frame, at the start of
/// the frame; "Down" and "Up" hold for exactly the frame of the change. Without an input
/// system (bare tests) everything reads as idle.
class Input {
  public:
    /// Smoothed value of a named axis: -1..1 (key axes ramp by their sensitivity and return
    /// by their gravity; stick axes respect their dead zone; mouse axes are movement scaled by
    /// sensitivity and may exceed 1). An unknown name logs an error once and reads 0.
    static float GetAxis(const std::string& name);
    /// As GetAxis without smoothing: key axes give -1, 0 or 1.
    static float GetAxisRaw(const std::string& name);
    /// A named button (an axis entry's positive or negative button) held this frame.
    static bool GetButton(const std::string& name);
    static bool GetButtonDown(const std::string& name);
    static bool GetButtonUp(const std::string& name);

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    /// Any key or button held.
    static bool anyKey();
    /// Any key or button went down this frame (a key held since before does not count).
    static bool anyKeyDown();
    /// Text typed this frame (UTF-8), for input fields.
    static const std::string& inputString();

    /// Pointer position in pixels from the bottom-left corner, y up. The first touch moves it
    /// too, and presses mouse button 0, so mouse and touch drive the same pointer.
    static Vector2 mousePosition();
    /// Pointer movement this frame, pixels.
    static Vector2 mouseDelta();
    static Vector2 mouseScrollDelta();
    /// 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();

    /// Device acceleration in units of g: x to the right of the screen, y to its top, z out of
    /// its back, so a phone lying face up reads (0, 0, -1). Without an accelerometer the first
    /// controller's left stick tilts a virtual device (x = stick right, y = stick up).
    static Vector3 acceleration();
    /// True when `acceleration` comes from a real sensor.
    static bool hasAccelerometer();

    /// Names of the connected game controllers, in connection order (for automatic
    /// keyboard/controller switching). Empty strings are never reported.
    static std::vector<std::string> GetJoystickNames();
};

}  // namespace engine
