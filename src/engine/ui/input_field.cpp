/*
 * Keeps the edited text as a UTF-8 string and redraws it, with a blinking bar, into a text
 * component. While focused, each Update takes the frame's keys, builds an edited copy and passes
 * it through SetText, which filters it and notifies listeners if it changed. Focus also switches
 * the input system's text input on and off, so the two must change together.
 */
#include "engine/ui/input_field.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace engine::ui {

namespace {

// Pops bytes up to and including the last character's lead byte: for C3 A9, A9 is a continuation
// byte (10xxxxxx), so the loop goes on and stops after C3.
void PopChar(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

std::string InputField::Limit(const std::string& s) const {
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        bool lead = (c & 0xC0) != 0x80;
        // One line only; control characters from pasted text are dropped.
        if (lead && (c < 0x20 || c == 0x7F)) continue;
        // Tested at lead bytes only, so the last character that fits keeps its continuation bytes.
        if (lead && characterLimit > 0 && chars >= static_cast<size_t>(characterLimit)) break;
        if (lead) ++chars;
        out.push_back(s[i]);
    }
    return out;
}

void InputField::SetText(const std::string& text) {
    std::string clean = Limit(text);
    if (clean == text_) return;
    text_ = clean;
    UpdateVisuals();
    onValueChanged.Invoke(text_);
}

void InputField::SetTextWithoutNotify(const std::string& text) {
    text_ = Limit(text);
    UpdateVisuals();
}

void InputField::ActivateInputField() {
    if (focused_ || !IsInteractable()) return;
    focused_ = true;
    if (auto* input = InputSystem::current()) input->SetTextInput(true);
    UpdateVisuals();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the callback, so a listener that deactivates the field again returns early.
    focused_ = false;
    if (auto* input = InputSystem::current()) input->SetTextInput(false);
    UpdateVisuals();
    onEndEdit.Invoke(text_);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::OnPointerClick(const PointerEventData&) {
    ActivateInputField();
}

void InputField::OnDeselect() {
    DeactivateInputField();
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
        Input::GetKeyDown(KeyCode::Escape)) {
        DeactivateInputField();
        return;
    }
    std::string edited = text_;
    if (Input::GetKeyDown(KeyCode::Backspace)) PopChar(edited);
    edited += Input::inputString();
    SetText(edited);
    // SetText returns early on unchanged text, so the blink needs this call.
    UpdateVisuals();
}

void InputField::UpdateVisuals() {
    if (Text* t = textComponent.Get()) {
        t->text = text_;
        // A blinking bar shows where typing goes.
        if (focused_ && std::fmod(Time::unscaledTime, 1.0f) < 0.5f) t->text += "|";
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty() && !focused_);
}

}  // namespace engine::ui
