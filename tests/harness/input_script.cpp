/*
 * Turns player gestures into scripted input events and steps the game so that the engine sees
 * them. Named controls are resolved to a screen centre through UiCenter and then pressed like any
 * other point. HoldKey and HoldControllerButton queue the release without stepping, while Tap and
 * ReleasePointer also run the frame that delivers it.
 */
#include "harness/input_script.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ui/rect_transform.h"

namespace testing_support {

using namespace engine;

ScriptedInput& InputScript::events() {
    auto* input = game_.engine().GetSystem<InputSystem>();
    if (!input) {
        ADD_FAILURE() << "the engine has no input system";
        // ADD_FAILURE only records the failure, and there is no object to return a reference to,
        // so the run ends here.
        std::abort();
    }
    return input->scripted();
}

void InputScript::HoldKey(KeyCode key, int frames) {
    events().Press(key);
    game_.Step(frames);
    events().Release(key);
}

void InputScript::HoldControllerButton(int pad, int button, int frames) {
    events().SetControllerButton(pad, button, true);
    game_.Step(frames);
    events().SetControllerButton(pad, button, false);
}

void InputScript::Tap(Vector2 screen) {
    events().SetMousePosition(screen);
    events().PressMouse(0);
    // This frame runs with the pointer down, so press and release fall in different frames.
    game_.Step();
    events().ReleaseMouse(0);
    game_.Step();
}

bool InputScript::UiCenter(const std::string& objectName, Vector2& center) {
    GameObject* go = GameObject::Find(objectName);
    auto* rt = go ? go->GetComponent<ui::RectTransform>() : nullptr;
    if (!rt) {
        ADD_FAILURE() << "no active interface object named " << objectName;
        return false;
    }
    center = rt->ScreenCenter();
    return true;
}

bool InputScript::TapUi(const std::string& objectName) {
    Vector2 c;
    if (!UiCenter(objectName, c)) return false;
    Tap(c);
    return true;
}

bool InputScript::PressUi(const std::string& objectName) {
    Vector2 c;
    if (!UiCenter(objectName, c)) return false;
    events().SetMousePosition(c);
    events().PressMouse(0);
    game_.Step();
    return true;
}

void InputScript::ReleasePointer() {
    events().ReleaseMouse(0);
    game_.Step();
}

}  // namespace testing_support
