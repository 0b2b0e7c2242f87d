#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

/// A push button: a press and release on it calls the click listeners once. A press that
/// slides off before the release does not click; a non-interactable button does nothing.
class Button final : public Selectable {
    ENGINE_COMPONENT(Button)
  public:
    UiEvent<> onClick;
    /// A pointer went down / up on the button (while interactable), for hold-to-act buttons.
    UiEvent<> onPointerDown;
    UiEvent<> onPointerUp;

    /// Clicks the button from code, as a tap would (nothing when not interactable).
    void Press();

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
};

}  // namespace engine::ui
