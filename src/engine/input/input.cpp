/*
 * Answers the game's input questions by forwarding them to the current InputSystem, which is
 * looked up anew on each call, so no state is cached here. With no system, the getters return an
 * idle value instead of failing. Mouse button queries go through the key queries, and the touch
 * count and lookup go through touches(), so they inherit the null check made there.
 */
#include "engine/input/input.h"

#include "engine/input/input_system.h"

namespace engine {

namespace {
// Accessors that return a reference fall back to these constants, since a reference to a local
// would dangle after the return.
const std::string kEmpty;
const std::vector<Touch> kNoTouches;
}  // namespace

float Input::GetAxis(const std::string& name) {
    auto* s = InputSystem::current();
    return s ? s->GetAxis(name, false) : 0.0f;
}
float Input::GetAxisRaw(const std::string& name) {
    auto* s = InputSystem::current();
    return s ? s->GetAxis(name, true) : 0.0f;
}
bool Input::GetButton(const std::string& name) {
    auto* s = InputSystem::current();
    return s && s->GetButton(name, 0);
}
bool Input::GetButtonDown(const std::string& name) {
    auto* s = InputSystem::current();
    return s && s->GetButton(name, 1);
}
bool Input::GetButtonUp(const std::string& name) {
    auto* s = InputSystem::current();
    return s && s->GetButton(name, 2);
}
bool Input::GetKey(KeyCode key) {
    auto* s = InputSystem::current();
    return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    auto* s = InputSystem::current();
    return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    auto* s = InputSystem::current();
    return s && s->GetKeyUp(key);
}
bool Input::anyKey() {
    auto* s = InputSystem::current();
    return s && s->anyKey();
}
bool Input::anyKeyDown() {
    auto* s = InputSystem::current();
    return s && s->anyKeyDown();
}
const std::string& Input::inputString() {
    auto* s = InputSystem::current();
    return s ? s->inputString() : kEmpty;
}
Vector2 Input::mousePosition() {
    auto* s = InputSystem::current();
    return s ? s->mousePosition() : Vector2(0.0f);
}
Vector2 Input::mouseDelta() {
    auto* s = InputSystem::current();
    return s ? s->mouseDelta() : Vector2(0.0f);
}
Vector2 Input::mouseScrollDelta() {
    auto* s = InputSystem::current();
    return s ? s->mouseScrollDelta() : Vector2(0.0f);
}
bool Input::GetMouseButton(int button) {
    // The range test comes first, so MouseButtonKey sees only 0 to 6; button -1 or 7 reads false.
    return button >= 0 && button < 7 && GetKey(MouseButtonKey(button));
}
bool Input::GetMouseButtonDown(int button) {
    return button >= 0 && button < 7 && GetKeyDown(MouseButtonKey(button));
}
bool Input::GetMouseButtonUp(int button) {
    return button >= 0 && button < 7 && GetKeyUp(MouseButtonKey(button));
}
int Input::touchCount() {
    return static_cast<int>(touches().size());
}
Touch Input::GetTouch(int index) {
    // An index out of range gives a default Touch, whose phase is Began and fingerId 0, so callers
    // must bound the index by touchCount() to tell it from a real touch.
    const auto& t = touches();
    return index >= 0 && index < static_cast<int>(t.size()) ? t[index] : Touch{};
}
const std::vector<Touch>& Input::touches() {
    auto* s = InputSystem::current();
    return s ? s->touches() : kNoTouches;
}
Vector3 Input::acceleration() {
    auto* s = InputSystem::current();
    // Gravity still acts on an idle device, so the fallback is 1 g along -z rather than a zero
    // vector.
    return s ? s->acceleration() : Vector3(0.0f, 0.0f, -1.0f);
}
bool Input::hasAccelerometer() {
    auto* s = InputSystem::current();
    return s && s->hasAccelerometer();
}
std::vector<std::string> Input::GetJoystickNames() {
    std::vector<std::string> names;
    // Nameless controllers are skipped, so an index into the result need not match one into
    // controllers().
    if (auto* s = InputSystem::current())
        for (const auto& c : s->controllers())
            if (!c.name.empty()) names.push_back(c.name);
    return names;
}

}  // namespace engine
