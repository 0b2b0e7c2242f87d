#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace engine::ui {

/// A one-line text box. A click focuses it (phones show their keyboard); typed text is added,
/// Backspace removes a character, and Return, Escape or a click elsewhere ends the editing,
/// which calls `onEndEdit` with the text.
class InputField final : public Selectable {
    ENGINE_COMPONENT(InputField)
  public:
    Ref<Text> textComponent;
    /// Shown while the field is empty and not being edited.
    Ref<Graphic> placeholder;
    /// Most characters the text may hold; 0 for no limit.
    int characterLimit = 0;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    /// Sets the text (cut to the limit); listeners hear only real changes.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnPointerClick(const PointerEventData& e) override;
    void OnDeselect() override;

  private:
    std::string Limit(const std::string& s) const;
    void UpdateVisuals();
    std::string text_;
    bool focused_ = false;
};

}  // namespace engine::ui
