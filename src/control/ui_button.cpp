/*
 * Tracks which pointers hold a button and moves inputValue gradually towards 1 while pressed and
 * back to 0 after release.
 */
#include "control/ui_button.h"

#include <algorithm>

namespace control {

using namespace engine;

void UIButton::OnPointerDown(const ui::PointerEventData& e) {
    if (std::find(pointers_.begin(), pointers_.end(), e.pointerId) == pointers_.end())
        pointers_.push_back(e.pointerId);
    buttonPressed = true;
}

void UIButton::OnPointerUp(const ui::PointerEventData& e) {
    // With two fingers down, lifting one leaves the other's id, so the button stays pressed.
    std::erase(pointers_, e.pointerId);
    buttonPressed = !pointers_.empty();
}

void UIButton::Release() {
    pointers_.clear();
    buttonPressed = false;
}

void UIButton::Update() {
    const float step = Time::deltaTime * inputSensitivity;
    inputValue = Mathf::Clamp01(buttonPressed ? inputValue + step : inputValue - step);
}

}  // namespace control
