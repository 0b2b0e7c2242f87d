/*
 * Collects device events between frames and turns them into a stable picture of input once per
 * frame. The On... handlers, called by backends and by ScriptedInput alike, mostly write to
 * pending fields; PollInput copies those into the fields that the getters read, then updates
 * touches and axes. Controller state is the exception: it is written at once, and the axes sample
 * it at the poll. Key axes read the held keys and mouse axes the frame's movement, so UpdateAxes
 * has to come last.
 */
#include "engine/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/time.h"

namespace engine {

namespace {
// Set by the constructor, so the system built last is the current one.
InputSystem* gCurrent = nullptr;
}  // namespace

// ---- Scripted events ----

void ScriptedInput::Press(KeyCode key) {
    system_.OnKey(key, true);
}
void ScriptedInput::Release(KeyCode key) {
    system_.OnKey(key, false);
}
// Both edges are recorded before the next poll, so GetKeyDown and GetKeyUp are true in the same
// frame while GetKey stays false.
void ScriptedInput::Tap(KeyCode key) {
    system_.OnKey(key, true);
    system_.OnKey(key, false);
}
void ScriptedInput::SetMousePosition(Vector2 position) {
    system_.OnMousePosition(position);
}
void ScriptedInput::MoveMouse(Vector2 delta) {
    system_.OnMouseMotion(delta);
}
void ScriptedInput::Scroll(Vector2 delta) {
    system_.OnScroll(delta);
}
void ScriptedInput::Type(const std::string& utf8) {
    system_.OnText(utf8);
}
int ScriptedInput::ConnectController(const std::string& name) {
    // Ids only count up, so a disconnected controller's id is not handed out again.
    int id = nextControllerId_++;
    system_.OnControllerAdded(id, name);
    return id;
}
void ScriptedInput::DisconnectController(int id) {
    system_.OnControllerRemoved(id);
}
void ScriptedInput::SetControllerAxis(int id, int axis, float value) {
    system_.OnControllerAxis(id, axis, value);
}
void ScriptedInput::SetControllerButton(int id, int button, bool held) {
    system_.OnControllerButton(id, button, held);
}
void ScriptedInput::TouchDown(int finger, Vector2 position) {
    system_.OnTouch(finger, 0, position);
}
void ScriptedInput::TouchMove(int finger, Vector2 position) {
    system_.OnTouch(finger, 1, position);
}
void ScriptedInput::TouchUp(int finger, Vector2 position) {
    system_.OnTouch(finger, 2, position);
}
void ScriptedInput::TouchCancel(int finger) {
    // The position is a filler: OnTouch ignores it for a cancel and keeps the finger's last known
    // place.
    system_.OnTouch(finger, 3, Vector2(0.0f));
}
void ScriptedInput::SetAcceleration(Vector3 g) {
    system_.OnAcceleration(g, true);
}
void ScriptedInput::ClearAccelerometer() {
    system_.OnAcceleration(Vector3(0.0f, 0.0f, -1.0f), false);
}

// ---- The system ----

InputSystem::InputSystem() : scripted_(*this) {
    SetAxes(DefaultInputAxes());
    gCurrent = this;
}

InputSystem::~InputSystem() {
    // Backends go first, while the other members still exist. As backends_ is declared before
    // them, it would otherwise be destroyed after them.
    backends_.clear();
    // A newer system may have taken over as current, and its pointer must survive the end of this
    // one.
    if (gCurrent == this) gCurrent = nullptr;
}

InputSystem* InputSystem::current() {
    return gCurrent;
}

void InputSystem::AddBackend(std::unique_ptr<InputBackend> backend) {
    backends_.push_back(std::move(backend));
}

void InputSystem::SetTextInput(bool active) {
    for (auto& b : backends_)
        b->SetTextInput(active);
}

// axes_, byName_, values_ and rawValues_ share one index, so they are rebuilt together. The lists
// in byName_ keep table order, which decides ties in GetAxis.
void InputSystem::SetAxes(std::vector<InputAxis> axes) {
    axes_ = std::move(axes);
    byName_.clear();
    for (size_t i = 0; i < axes_.size(); ++i)
        byName_[axes_[i].name].push_back(static_cast<int>(i));
    values_.assign(axes_.size(), 0.0f);
    rawValues_.assign(axes_.size(), 0.0f);
}

// The pointer goes into controllers_ and is good only until a controller is added or removed.
ControllerState* InputSystem::FindController(int id) {
    for (auto& c : controllers_)
        if (c.id == id) return &c;
    return nullptr;
}

void InputSystem::OnKey(KeyCode key, bool down) {
    // Keeps None and out-of-range codes away from the bitsets, whose operator[] does no bounds
    // check.
    if (!Valid(key)) return;
    size_t i = Index(key);
    // The held bit keeps the latest state, while the edge bits stay set until the poll. Press,
    // release, press within one frame thus ends held, with both edges set.
    heldNext_[i] = down;
    (down ? downEvents_ : upEvents_)[i] = true;
}

void InputSystem::OnMousePosition(Vector2 position, bool withDelta) {
    // The delta must be taken before mouseNext_ is overwritten, and it adds up over several events
    // in a frame.
    if (withDelta) mouseDeltaAcc_ += position - mouseNext_;
    mouseNext_ = position;
}

void InputSystem::OnMouseMotion(Vector2 delta) {
    mouseDeltaAcc_ += delta;
    mouseNext_ += delta;
}

void InputSystem::OnScroll(Vector2 delta) {
    scrollAcc_ += delta;
}

void InputSystem::OnText(const std::string& utf8) {
    textAcc_ += utf8;
}

void InputSystem::OnControllerAdded(int id, const std::string& name) {
    // A repeated add for a connected id is ignored, so its axes and buttons keep their state.
    if (FindController(id)) return;
    ControllerState c;
    c.id = id;
    c.name = name.empty() ? "Game Controller" : name;
    controllers_.push_back(c);
    Log::Info(Str("Controller connected: ", c.name));
}

void InputSystem::OnControllerRemoved(int id) {
    auto it = std::find_if(controllers_.begin(), controllers_.end(),
                           [&](const ControllerState& c) { return c.id == id; });
    if (it == controllers_.end()) return;
    // Worked out before the erase, which invalidates the iterator.
    bool wasFirst = it == controllers_.begin();
    // Buttons held on a pad that vanishes must not stay stuck down.
    if (wasFirst)
        for (int b = 0; b < kJoystickButtonCount; ++b)
            if (it->buttons[b]) OnKey(JoystickButton(b), false);
    Log::Info(Str("Controller disconnected: ", it->name));
    controllers_.erase(it);
    // The next pad now owns the JoystickButton key codes, so the buttons it already holds are
    // pressed on its behalf.
    if (wasFirst && !controllers_.empty())
        for (int b = 0; b < kJoystickButtonCount; ++b)
            if (controllers_.front().buttons[b]) OnKey(JoystickButton(b), true);
}

void InputSystem::OnControllerAxis(int id, int axis, float value) {
    ControllerState* c = FindController(id);
    if (!c || axis < 0 || axis >= ControllerAxis::Count) return;
    bool trigger = axis == ControllerAxis::LeftTrigger || axis == ControllerAxis::RightTrigger;
    // Triggers have no negative side, so -0.2 becomes 0 for a trigger but stays -0.2 for a stick.
    c->axes[axis] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void InputSystem::OnControllerButton(int id, int button, bool down) {
    ControllerState* c = FindController(id);
    if (!c || button < 0 || button >= kJoystickButtonCount) return;
    // Recorded for every pad, not just the first, so that OnControllerRemoved can hand over held
    // buttons when a later pad moves up.
    c->buttons[button] = down;
    // Key codes JoystickButton0..19 belong to the first controller only.
    if (c == &controllers_.front()) OnKey(JoystickButton(button), down);
}

void InputSystem::OnTouch(int finger, int kind, Vector2 position) {
    auto it = std::find_if(pendingTouches_.begin(), pendingTouches_.end(),
                           [&](const PendingTouch& t) { return t.finger == finger && !t.ended; });
    if (kind == 0) {
        if (it != pendingTouches_.end()) return;
        PendingTouch t;
        t.finger = finger;
        // Starting both at the same point makes later deltas count from where the finger landed.
        t.position = t.reported = position;
        pendingTouches_.push_back(t);
        // -1 means no finger drives the pointer. When the driving finger lifts, others already
        // down do not take over; the next new touch does.
        if (primaryFinger_ < 0) {
            // The first finger is also the mouse, so pointer code written for one works for both.
            primaryFinger_ = finger;
            // No delta is added, or landing far from the old pointer would look like a fast mouse
            // swipe: from (100, 100) to (400, 300) would report (300, 200).
            OnMousePosition(position, false);
            OnKey(KeyCode::Mouse0, true);
        }
        return;
    }
    if (it == pendingTouches_.end()) return;
    if (kind == 1 || kind == 2) {
        // Compared before the overwrite. The flag stays set until the poll, even if the finger
        // returns to its starting point.
        if (position != it->position) it->moved = true;
        it->position = position;
    }
    if (kind >= 2) {
        it->ended = true;
        it->canceled = kind == 3;
    }
    if (finger == primaryFinger_) {
        // A cancel carries no usable position, so the pointer stays where it was and only the
        // button is released.
        if (kind != 3) OnMousePosition(position);
        if (kind >= 2) {
            OnKey(KeyCode::Mouse0, false);
            primaryFinger_ = -1;
        }
    }
}

void InputSystem::OnAcceleration(Vector3 g, bool present) {
    accelNext_ = g;
    accelPresent_ = present;
}

// Reports one phase per pending touch and poll, with Began ahead of Ended or Canceled, and those
// ahead of Moved. A quick tap between two polls therefore takes two frames: Began in the first,
// Ended in the second.
void InputSystem::UpdateTouches(float dt) {
    touches_.clear();
    for (auto& p : pendingTouches_) {
        Touch t;
        t.fingerId = p.finger;
        t.position = p.position;
        p.sinceChange += dt;
        if (p.began && !p.reportedBegin) {
            // A touch that began and ended between two frames still shows its begin first.
            t.phase = TouchPhase::Began;
            t.deltaPosition = Vector2(0.0f);
            p.reportedBegin = true;
            // Movement made before the first report is folded into the starting position, so it
            // does not show up as a Moved phase next frame.
            p.moved = false;
            p.sinceChange = 0.0f;
        } else if (p.ended) {
            t.phase = p.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            t.deltaPosition = p.position - p.reported;
        } else if (p.moved) {
            t.phase = TouchPhase::Moved;
            t.deltaPosition = p.position - p.reported;
        } else {
            t.phase = TouchPhase::Stationary;
        }
        t.deltaTime = p.sinceChange;
        // Cleared only after deltaTime was copied, so a change reports the whole wait before it.
        // With 0.02 s frames, Began, two Stationary frames and then Moved give 0, 0.02, 0.04 and
        // 0.06.
        if (t.phase != TouchPhase::Stationary && t.phase != TouchPhase::Began) p.sinceChange = 0.0f;
        p.reported = p.position;
        p.moved = false;
        touches_.push_back(t);
    }
    std::erase_if(pendingTouches_, [&](const PendingTouch& p) {
        for (const auto& t : touches_)
            if (t.fingerId == p.finger &&
                (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled))
                return true;
        return false;
    });
}

float InputSystem::StickValue(const InputAxis& axis) const {
    // Only the first controller drives the axes; with none, or with an unknown axis number, the
    // result is 0.
    if (controllers_.empty()) return 0.0f;
    const ControllerState& c = controllers_.front();
    float v = 0.0f;
    if (axis.axis == kTriggersAxis)
        v = c.axes[ControllerAxis::RightTrigger] - c.axes[ControllerAxis::LeftTrigger];
    else if (axis.axis >= 0 && axis.axis < ControllerAxis::Count)
        v = c.axes[axis.axis];
    float mag = std::fabs(v);
    if (mag < axis.dead) return 0.0f;
    // Rescale past the dead zone so the axis still spans the full range.
    float scaled = axis.dead < 1.0f ? (mag - axis.dead) / (1.0f - axis.dead) : 0.0f;
    // Restores the direction lost in mag. A stick pushed up to y = -0.595 with dead 0.19 scales to
    // 0.405 / 0.81 = 0.5, becomes -0.5 here, and invert turns it into +0.5.
    v = std::copysign(scaled, v) * axis.sensitivity;
    if (axis.invert) v = -v;
    return std::clamp(v, -1.0f, 1.0f);
}

void InputSystem::UpdateAxes(float dt) {
    for (size_t i = 0; i < axes_.size(); ++i) {
        const InputAxis& a = axes_[i];
        float& value = values_[i];
        float& raw = rawValues_[i];
        switch (a.type) {
            case AxisType::KeyOrMouseButton: {
                bool pos = GetKey(a.positiveButton) || GetKey(a.altPositiveButton);
                bool neg = GetKey(a.negativeButton) || GetKey(a.altNegativeButton);
                // Opposite keys held together cancel to 0, and the value then falls back by
                // gravity.
                float target = (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
                if (a.invert) target = -target;
                raw = target;
                if (target != 0.0f) {
                    // With value 0.8, the opposite key pressed, sensitivity 3 and dt 0.02, snap
                    // gives 0 and then -0.06; without it the value would only drop to 0.74.
                    if (a.snap && value * target < 0.0f) value = 0.0f;
                    value = Mathf::MoveTowards(value, target, a.sensitivity * dt);
                } else {
                    value = Mathf::MoveTowards(value, 0.0f, a.gravity * dt);
                }
                break;
            }
            case AxisType::MouseMovement: {
                Vector2 d = a.axis == 2 ? scroll_ : mouseDelta_;
                // The wheel reads its vertical part, like mouse y. There is no dt factor, because
                // the movement already covers exactly this frame.
                float v = (a.axis == 1 || a.axis == 2 ? d.y : d.x) * a.sensitivity;
                if (a.invert) v = -v;
                value = raw = v;
                break;
            }
            case AxisType::JoystickAxis:
                value = raw = StickValue(a);
                break;
        }
    }
}

const std::vector<int>* InputSystem::Entries(const std::string& name) {
    auto it = byName_.find(name);
    if (it != byName_.end()) return &it->second;
    // insert reports whether the name is new, so an unknown axis read every frame logs once.
    // SetAxes does not clear this record.
    if (reportedUnknown_.insert(name).second)
        Log::Error(Str("Input axis \"", name, "\" is not set up; it reads as idle"));
    return nullptr;
}

float InputSystem::GetAxis(const std::string& name, bool raw) {
    const auto* entries = Entries(name);
    if (!entries) return 0.0f;
    float best = 0.0f;
    for (int i : *entries) {
        float v = raw ? rawValues_[i] : values_[i];
        // Only key entries are tested here; StickValue has already applied the dead zone to
        // sticks, and mouse movement has none.
        if (axes_[i].type == AxisType::KeyOrMouseButton && std::fabs(v) < axes_[i].dead) v = 0.0f;
        // Compares magnitudes but keeps the sign, so entries at 0.4 and -0.7 give -0.7.
        if (std::fabs(v) > std::fabs(best)) best = v;
    }
    return best;
}

bool InputSystem::GetButton(const std::string& name, int which) {
    const auto* entries = Entries(name);
    if (!entries) return false;
    auto test = [&](KeyCode k) {
        return which == 0 ? GetKey(k) : which == 1 ? GetKeyDown(k) : GetKeyUp(k);
    };
    for (int i : *entries) {
        const InputAxis& a = axes_[i];
        if (a.type != AxisType::KeyOrMouseButton) continue;
        // Negative buttons count too, so GetButton("Horizontal", 0) is true for left as well as
        // right. Unset slots hold None, which reads false.
        if (test(a.positiveButton) || test(a.altPositiveButton) || test(a.negativeButton) ||
            test(a.altNegativeButton))
            return true;
    }
    return false;
}

void InputSystem::PollInput() {
    // Backends run before anything is copied, so events they deliver here still belong to this
    // frame.
    for (auto& b : backends_)
        b->BeginPoll(*this);
    float dt = Time::unscaledDeltaTime;

    // Last frame's keys must be saved before held_ is replaced, as the edges below compare the
    // two.
    auto previous = held_;
    held_ = heldNext_;
    // Comparing states alone would miss a tap: held_ and previous are both 0, yet the recorded
    // events set both down_ and up_.
    down_ = downEvents_ | (held_ & ~previous);
    up_ = upEvents_ | (~held_ & previous);
    downEvents_.reset();
    upEvents_.reset();

    mousePosition_ = mouseNext_;
    mouseDelta_ = mouseDeltaAcc_;
    scroll_ = scrollAcc_;
    // Movement starts again from zero each frame, while mouseNext_ is a position and carries over.
    mouseDeltaAcc_ = scrollAcc_ = Vector2(0.0f);
    // The old text moves into textAcc_ and is cleared there, so both strings can reuse their
    // storage.
    text_.swap(textAcc_);
    textAcc_.clear();

    UpdateTouches(dt);

    hasAccelerometer_ = accelPresent_;
    if (accelPresent_) {
        acceleration_ = accelNext_;
    } else if (!controllers_.empty()) {
        // No tilt sensor on a desktop: the left stick tilts a virtual phone so tilt steering
        // can still be tried.
        const ControllerState& c = controllers_.front();
        // Stick y is negated because it grows downwards while acceleration y points up. z stays at
        // -1, so full right reads (1, 0, -1), and no dead zone applies.
        acceleration_ =
            Vector3(c.axes[ControllerAxis::LeftX], -c.axes[ControllerAxis::LeftY], -1.0f);
    } else {
        acceleration_ = Vector3(0.0f, 0.0f, -1.0f);
    }

    UpdateAxes(dt);
}

}  // namespace engine
