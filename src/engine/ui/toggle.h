#pragma once

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

/// An on/off switch: a click flips it; `graphic` (the check mark) is shown while it is on.
class Toggle final : public Selectable {
    ENGINE_COMPONENT(Toggle)
  public:
    Ref<Graphic> graphic;
    /// Called with the new state whenever it changes (by a click or by SetIsOn).
    UiEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnEnable() override;
    void OnPointerClick(const PointerEventData& e) override;

  private:
    void ShowGraphic();
    bool isOn_ = true;
};

}  // namespace engine::ui
