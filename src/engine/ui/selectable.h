#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_events.h"

namespace engine::ui {

/// Tints a control's graphic shows in each state (multiplied with the graphic's colour).
struct ColorBlock {
    Color normal{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlighted{1.08f, 1.08f, 1.08f, 1.0f};
    Color pressed{0.72f, 0.72f, 0.72f, 1.0f};
    Color disabled{0.6f, 0.6f, 0.6f, 0.55f};
};

/// Base of the controls: an interactable flag, pointer state, and the pressed/disabled look
/// on its target graphic.
class Selectable : public Component, public PointerHandler {
  public:
    /// A non-interactable control ignores the pointer and shows its disabled look.
    bool interactable = true;
    Ref<Graphic> targetGraphic;
    ColorBlock colors;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    /// Held down by a pointer that is still over it.
    bool IsPressed() const { return pointerDown_ && pointerInside_; }

    void OnEnable() override { ApplyLook(); }
    void OnDisable() override;
    void Update() override { ApplyLook(); }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData& e) override;
    void OnPointerExit(const PointerEventData& e) override;

  protected:
    /// Brings the target graphic's tint up to date with the state.
    void ApplyLook();
    bool pointerDown_ = false;
    bool pointerInside_ = false;
};

}  // namespace engine::ui
