#include "ui/race_screen_keys.h"

#include <algorithm>

#include "control/input_manager.h"
#include "control/player_control.h"
#include "engine/input/input.h"
#include "engine/platform/ad_service.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "race/race_manager.h"
#include "replay/replay_manager.h"
#include "ui/race_ui.h"

namespace hud {

using namespace engine;
using engine::ui::Button;
using engine::ui::Graphic;
using race::RaceManager;

namespace {

bool JoystickDown(int button) {
    return Input::GetKeyDown(JoystickButton(button));
}

/// The player's own controls already pause on their device's pause key while they drive; the
/// screens take the key only when nobody else does, so one press never toggles twice.
bool PlayerControlsPause(bool keyboard) {
    GameObject* go = GameObject::FindWithTag("Player");
    auto* pc = go ? go->GetComponent<control::PlayerControl>() : nullptr;
    // False means that the screens handle the key themselves: with no player, with its controls
    // disabled or on autopilot, or without an input manager.
    if (!pc || !pc->isActiveAndEnabled() || pc->autopilot || !control::InputManager::instance)
        return false;
    if (pc->inputType != control::InputTypes::Desktop) return false;
    return keyboard ? pc->inputController == control::InputController::Keyboard
                    : pc->inputController == control::InputController::XboxController;
}

/// The replay controls' keys and pad buttons: each presses its control on the replay panel,
/// so a key does exactly what a tap does. -1: no pad button.
struct ReplayKey {
    KeyCode key;
    int padButton;
    const char* control;
};
constexpr ReplayKey kReplayKeys[] = {
    {KeyCode::Space, ControllerButton::X, "ReplayPauseButton"},
    {KeyCode::P, -1, "ReplayPauseButton"},
    {KeyCode::LeftArrow, ControllerButton::LB, "ReplayBackButton"},
    {KeyCode::Alpha2, -1, "ReplayFastButton"},
    {KeyCode::Alpha4, -1, "ReplayFasterButton"},
    {KeyCode::R, ControllerButton::Back, "ReplayRestartButton"},
    {KeyCode::C, ControllerButton::Y, "ReplayCameraButton"},
    {KeyCode::Escape, ControllerButton::B, "ReplayExitButton"},
};

/// Right or RB steps the forward speed up: 1 → 2x → 4x → back to 1.
const char* FasterControl() {
    const replay::ReplayManager* r = replay::ReplayManager::instance.Get();
    const int speed = r ? r->PlaybackSpeed : 1;
    return speed == 2 || speed == 4 ? "ReplayFasterButton" : "ReplayFastButton";
}

}  // namespace

bool RaceScreenKeys::ReplayKeys() {
    const char* control = nullptr;
    for (const ReplayKey& k : kReplayKeys)
        if (Input::GetKeyDown(k.key) || (k.padButton >= 0 && JoystickDown(k.padButton)))
            control = k.control;
    if (Input::GetKeyDown(KeyCode::RightArrow) || JoystickDown(ControllerButton::RB))
        control = FasterControl();
    if (!control) return false;
    for (Button* b : ReachableButtons())
        if (b->gameObject()->name == control) {
            b->Press();
            return true;
        }
    return false;
}

std::vector<Button*> RaceScreenKeys::ReachableButtons() const {
    std::vector<Button*> out;
    for (Button* b : GetComponentsInChildren<Button>())
        if (b->IsInteractable()) out.push_back(b);
    return out;
}

Button* RaceScreenKeys::focused() const {
    Button* b = focused_.Get();
    // Checked at each call, so a button that stops being interactable loses the focus without
    // `focused_` being reset.
    return b && b->IsInteractable() ? b : nullptr;
}

void RaceScreenKeys::Update() {
    // A full-screen ad over the race takes the keys for itself.
    if (AdServices::GameCovered()) return;
    RaceManager* race = RaceManager::instance.Get();
    RaceUI* screen = RaceUI::instance.Get();

    // The replay has keys of its own; Up, Down and Enter still reach its controls in turn.
    const bool replaying = race && race->_raceState == RaceManager::RaceState::Replay;
    if (replaying && ReplayKeys()) return;

    const bool keyPause =
        !replaying && Input::GetKeyDown(KeyCode::Escape) && !PlayerControlsPause(true);
    const bool padPause = JoystickDown(ControllerButton::Start) && !PlayerControlsPause(false);
    if ((keyPause || padPause) && screen) screen->PauseResume();

    // While racing the arrows steer and nothing is focused.
    const bool racing = !race || race->_raceState == RaceManager::RaceState::Racing;
    if (racing) {
        ApplyFocusLook(nullptr);
        focused_ = nullptr;
        return;
    }
    const std::vector<Button*> buttons = ReachableButtons();
    if (buttons.empty()) {
        ApplyFocusLook(nullptr);
        focused_ = nullptr;
        return;
    }
    if (!focused() || std::find(buttons.begin(), buttons.end(), focused()) == buttons.end())
        focused_ = buttons.front();

    if (Input::GetKeyDown(KeyCode::DownArrow) || Input::GetKeyDown(KeyCode::RightArrow) ||
        Input::GetKeyDown(KeyCode::Tab) || JoystickDown(ControllerButton::DpadDown) ||
        JoystickDown(ControllerButton::DpadRight))
        MoveFocus(1);
    if (Input::GetKeyDown(KeyCode::UpArrow) || Input::GetKeyDown(KeyCode::LeftArrow) ||
        JoystickDown(ControllerButton::DpadUp) || JoystickDown(ControllerButton::DpadLeft))
        MoveFocus(-1);
    ApplyFocusLook(focused());

    if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter) ||
        JoystickDown(ControllerButton::A))
        if (Button* b = focused()) b->Press();
}

void RaceScreenKeys::MoveFocus(int step) {
    const std::vector<Button*> buttons = ReachableButtons();
    if (buttons.empty()) return;
    const auto it = std::find(buttons.begin(), buttons.end(), focused());
    const int n = static_cast<int>(buttons.size());
    const int at = it == buttons.end() ? 0 : static_cast<int>(it - buttons.begin());
    // The added `n` keeps the index from going negative: with 4 buttons, stepping back from 0
    // gives -1, then 3, the last button.
    focused_ = buttons[static_cast<size_t>(((at + step) % n + n) % n)];
}

void RaceScreenKeys::ApplyFocusLook(Button* now) {
    Button* before = tinted_.Get();
    // Without this return, a second call for the same button would save the focus colour as its
    // own colour, and the tint could not be undone.
    if (before == now) return;
    // The old button gets its colour back before `tintedColor_` is overwritten with that of the
    // new one.
    if (before)
        if (Graphic* g = before->targetGraphic.Get()) g->color = tintedColor_;
    tinted_ = now;
    if (now)
        if (Graphic* g = now->targetGraphic.Get()) {
            tintedColor_ = g->color;
            g->color = focusColor;
        }
}

}  // namespace hud
