#include "control/ui_button.h"

namespace control {

using namespace engine;

void UIButton::Update() {
    const float step = Time::deltaTime * inputSensitivity;
    inputValue = Mathf::Clamp01(buttonPressed ? inputValue + step : inputValue - step);
}

}  // namespace control
