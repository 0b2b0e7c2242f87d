#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/input/input.h"
#include "engine/input/input_axis.h"

namespace engine {

class InputSystem;

/// A device layer that feeds events into the input system (the SDL backend on a device).
class InputBackend {
  public:
    virtual ~InputBackend() = default;
    /// Start of the frame, before the events gathered since the last frame are applied.
    virtual void BeginPoll(InputSystem& input) {}
    /// An input field gained or lost focus (phones show or hide their keyboard).
    virtual void SetTextInput(bool active) {}
};

/// State of one connected game controller.
struct ControllerState {
    /// Identifier the device layer gave the controller (unique while it is connected).
    int id = 0;
    std::string name;
    /// See ControllerAxis: sticks -1..1 (y down), triggers 0..1.
    float axes[ControllerAxis::Count] = {};
    bool buttons[kJoystickButtonCount] = {};
};

/// Events in the game's terms, written by device backends and by `ScriptedInput`. They take
/// effect at the next input poll (the start of the next frame).
class ScriptedInput {
  public:
    explicit ScriptedInput(InputSystem& system) : system_(system) {}

    void Press(KeyCode key);
    void Release(KeyCode key);
    /// Press and release within one frame: down and up both show in the next frame.
    void Tap(KeyCode key);
    /// Pointer position in pixels from the bottom-left corner, y up.
    void SetMousePosition(Vector2 position);
    void MoveMouse(Vector2 delta);
    void Scroll(Vector2 delta);
    void PressMouse(int button = 0) { Press(MouseButtonKey(button)); }
    void ReleaseMouse(int button = 0) { Release(MouseButtonKey(button)); }
    void Type(const std::string& utf8);

    /// Connects a controller; returns its id.
    int ConnectController(const std::string& name);
    void DisconnectController(int id);
    /// Sets a stick (-1..1, y down) or trigger (0..1) of a connected controller.
    void SetControllerAxis(int id, int axis, float value);
    void SetControllerButton(int id, int button, bool held);

    /// A finger touches, moves or leaves the screen (pixels from the bottom-left, y up). The
    /// first finger down also drives the mouse pointer and button 0.
    void TouchDown(int finger, Vector2 position);
    void TouchMove(int finger, Vector2 position);
    void TouchUp(int finger, Vector2 position);
    void TouchCancel(int finger);

    /// A reading of the accelerometer in g (see Input::acceleration); marks the sensor present.
    void SetAcceleration(Vector3 g);
    void ClearAccelerometer();

  private:
    InputSystem& system_;
    int nextControllerId_ = 1000;
};

/// The input service: gathers device events between frames, and at the start of each frame
/// turns them into the held/pressed/released state, touches and smoothed axes that `Input`
/// reports. Headless runs use only the scripted source; a window adds the SDL backend.
class InputSystem : public EngineSystem {
  public:
    InputSystem();
    ~InputSystem() override;

    /// The input system of the running engine, or null.
    static InputSystem* current();

    void PollInput() override;
    void AddBackend(std::unique_ptr<InputBackend> backend);
    ScriptedInput& scripted() { return scripted_; }

    /// Replaces the axis table (smoothing state is reset).
    void SetAxes(std::vector<InputAxis> axes);
    const std::vector<InputAxis>& axes() const { return axes_; }
    bool HasAxis(const std::string& name) const { return byName_.count(name) != 0; }

    // What Input reports.
    float GetAxis(const std::string& name, bool raw);
    bool GetButton(const std::string& name, int which);  // 0 held, 1 down, 2 up
    bool GetKey(KeyCode key) const { return Valid(key) && held_[Index(key)]; }
    bool GetKeyDown(KeyCode key) const { return Valid(key) && down_[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return Valid(key) && up_[Index(key)]; }
    bool anyKey() const { return held_.any(); }
    bool anyKeyDown() const { return down_.any(); }
    const std::string& inputString() const { return text_; }
    Vector2 mousePosition() const { return mousePosition_; }
    Vector2 mouseDelta() const { return mouseDelta_; }
    Vector2 mouseScrollDelta() const { return scroll_; }
    const std::vector<Touch>& touches() const { return touches_; }
    Vector3 acceleration() const { return acceleration_; }
    bool hasAccelerometer() const { return hasAccelerometer_; }
    const std::vector<ControllerState>& controllers() const { return controllers_; }

    /// Input fields ask for text entry while they have focus.
    void SetTextInput(bool active);

    // Device events (from backends and ScriptedInput).
    void OnKey(KeyCode key, bool down);
    void OnMousePosition(Vector2 position, bool withDelta = true);
    void OnMouseMotion(Vector2 delta);
    void OnScroll(Vector2 delta);
    void OnText(const std::string& utf8);
    void OnControllerAdded(int id, const std::string& name);
    void OnControllerRemoved(int id);
    void OnControllerAxis(int id, int axis, float value);
    void OnControllerButton(int id, int button, bool down);
    /// kind: 0 down, 1 move, 2 up, 3 cancel.
    void OnTouch(int finger, int kind, Vector2 position);
    void OnAcceleration(Vector3 g, bool present = true);

  private:
    static bool Valid(KeyCode k) { return k > KeyCode::None && k < KeyCode::Count; }
    static size_t Index(KeyCode k) { return static_cast<size_t>(k); }
    ControllerState* FindController(int id);
    const std::vector<int>* Entries(const std::string& name);
    float StickValue(const InputAxis& axis) const;
    void UpdateAxes(float dt);
    void UpdateTouches(float dt);

    std::vector<std::unique_ptr<InputBackend>> backends_;
    ScriptedInput scripted_;

    // Gathered since the last poll.
    std::bitset<kKeyCodeCount> heldNext_, downEvents_, upEvents_;
    Vector2 mouseNext_{0.0f}, mouseDeltaAcc_{0.0f}, scrollAcc_{0.0f};
    std::string textAcc_;
    struct PendingTouch {
        int finger = 0;
        Vector2 position{0.0f};
        Vector2 reported{0.0f};
        bool began = true, ended = false, canceled = false, moved = false, reportedBegin = false;
        float sinceChange = 0.0f;
    };
    std::vector<PendingTouch> pendingTouches_;
    int primaryFinger_ = -1;
    Vector3 accelNext_{0.0f, 0.0f, -1.0f};
    bool accelPresent_ = false;

    // This frame.
    std::bitset<kKeyCodeCount> held_, down_, up_;
    Vector2 mousePosition_{0.0f}, mouseDelta_{0.0f}, scroll_{0.0f};
    std::string text_;
    std::vector<Touch> touches_;
    Vector3 acceleration_{0.0f, 0.0f, -1.0f};
    bool hasAccelerometer_ = false;
    std::vector<ControllerState> controllers_;

    std::vector<InputAxis> axes_;
    std::unordered_map<std::string, std::vector<int>> byName_;
    std::vector<float> values_;
    std::vector<float> rawValues_;
    std::unordered_set<std::string> reportedUnknown_;
};

/// The device backend for a window: keyboard, mouse, game controllers (with the controller
/// mapping database and hot-plugging), touch and the tilt sensor. Events reach it through the
/// window's event pump, so it needs the window to exist.
std::unique_ptr<InputBackend> CreateSdlInputBackend(InputSystem& system);

}  // namespace engine
