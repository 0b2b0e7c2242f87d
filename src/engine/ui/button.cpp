/*
 * Passes pointer events on to listeners while the button is interactable.
 */
#include "engine/ui/button.h"

namespace engine::ui {

void Button::Press() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerDown(const PointerEventData& e) {
    if (!IsInteractable()) return;
    Selectable::OnPointerDown(e);
    onPointerDown.Invoke();
}

void Button::OnPointerUp(const PointerEventData& e) {
    // Read before the base handler, so the result does not depend on what that does to the flag.
    bool wasDown = pointerDown_;
    Selectable::OnPointerUp(e);
    if (wasDown) onPointerUp.Invoke();
}

void Button::OnPointerClick(const PointerEventData&) {
    Press();
}

}  // namespace engine::ui
