/*
 * Publishes this component as the shared instance and, when destroyed, withdraws it only if still
 * current.
 */
#include "control/input_manager.h"

namespace control {

using namespace engine;

void InputManager::Awake() {
    instance = this;
    if (dontDestroyOnLoad) DontDestroyOnLoad(gameObject());
}

void InputManager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

}  // namespace control
