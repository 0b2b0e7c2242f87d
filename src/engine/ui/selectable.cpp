/*
 * Turns pointer events into two flags, held and inside, and picks the target graphic's tint from
 * them. Each handler reapplies the look at once, and Update repeats it so direct changes to
 * `interactable` or `colors` show too.
 */
#include "engine/ui/selectable.h"

namespace engine::ui {

void Selectable::ApplyLook() {
    Graphic* g = targetGraphic.Get();
    if (!g) return;
    if (!interactable)
        g->SetTint(colors.disabled);
    else if (IsPressed())
        g->SetTint(colors.pressed);
    else if (pointerInside_)
        g->SetTint(colors.highlighted);
    else
        g->SetTint(colors.normal);
}

void Selectable::OnDisable() {
    pointerDown_ = pointerInside_ = false;
    ApplyLook();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    if (!IsInteractable()) return;
    pointerDown_ = true;
    // IsPressed needs both flags, so a press works without an earlier enter event.
    pointerInside_ = true;
    ApplyLook();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pointerDown_ = false;
    ApplyLook();
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    pointerInside_ = true;
    ApplyLook();
}

void Selectable::OnPointerExit(const PointerEventData&) {
    // The held flag stays set, so coming back before release looks pressed again.
    pointerInside_ = false;
    ApplyLook();
}

}  // namespace engine::ui
