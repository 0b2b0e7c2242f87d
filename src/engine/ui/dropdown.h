#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

/// A closed list that shows the chosen option; a click opens the options below it, on top of
/// the whole canvas, and choosing one (or clicking outside) closes them again. Option objects
/// are named "Item <index>: <text>" so tests and tools can press them.
class Dropdown final : public Selectable {
    ENGINE_COMPONENT(Dropdown)
  public:
    struct OptionData {
        std::string text;
    };
    std::vector<OptionData> options;
    Ref<Text> captionText;
    /// Height of one option row, canvas units.
    float itemHeight = 64.0f;
    /// Called with the new index whenever the choice changes.
    UiEvent<int> onValueChanged;

    int value() const { return value_; }
    /// Clamps to the options; listeners hear only real changes.
    void SetValue(int index);
    void SetValueWithoutNotify(int index);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    /// Writes the chosen option's text into the caption.
    void RefreshShownValue();

    bool isExpanded() const { return static_cast<bool>(list_); }
    void Show();
    void Hide();

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(const PointerEventData& e) override;

  private:
    int value_ = 0;
    Ref<GameObject> list_;
    Ref<GameObject> blocker_;
};

}  // namespace engine::ui
