#pragma once

#include <vector>

#include "engine/core/core.h"

namespace engine::ui {
class Selectable;
}

namespace garage {

/// Keyboard and game-controller use of the garage: Up/Down (or Tab, the d-pad) move a focus
/// frame over the controls of the shown page, Enter, Space or A use the focused control (press
/// a button, flip a toggle, step a dropdown, edit a text field), Left/Right or LB/RB page the
/// vehicles or tracks on their pages and move a focused slider elsewhere. An open prompt takes
/// the focus for itself. Escape and B are the menu's back key. Sits on the garage canvas.
class GarageKeys : public engine::Component {
    ENGINE_COMPONENT(GarageKeys)
  public:
    /// Panels that, while open, are the only ones reachable.
    std::vector<engine::Ref<engine::GameObject>> modals;
    engine::Color frameColor{1.0f, 0.85f, 0.35f, 1.0f};

    void Update() override;
    /// The controls reachable now, in hierarchy order.
    std::vector<engine::ui::Selectable*> Reachable() const;
    engine::ui::Selectable* focused() const { return focused_.Get(); }

  private:
    void Use(engine::ui::Selectable* s);
    void PlaceFrame(engine::ui::Selectable* s);
    engine::Ref<engine::ui::Selectable> focused_;
    engine::Ref<engine::GameObject> frame_;
};

}  // namespace garage
