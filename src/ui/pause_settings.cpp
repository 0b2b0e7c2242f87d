#include "ui/pause_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/sound_manager.h"
#include "cameras/player_camera.h"
#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "data/control_choice.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/ui/text.h"

namespace hud {

using namespace engine;

namespace {

void SetText(const Ref<ui::Text>& ref, const std::string& value) {
    if (ui::Text* t = ref.Get(); t && t->text != value) t->text = value;
}

control::PlayerControl* PlayersControls() {
    GameObject* player = GameObject::FindWithTag("Player");
    return player ? player->GetComponent<control::PlayerControl>() : nullptr;
}

/// Steps that land on whole tenths (or quarters) stay there: 0.7 + 0.1 is 0.8, not 0.79999.
float Stepped(float value, float step, int direction, float min, float max) {
    const float steps = std::round(value / step) + static_cast<float>(direction > 0 ? 1 : -1);
    return std::clamp(steps * step, min, max);
}

}  // namespace

std::string PauseSettings::LevelText(float level) {
    return std::to_string(static_cast<int>(std::lround(std::clamp(level, 0.0f, 1.0f) * 100.0f))) +
           "%";
}

std::string PauseSettings::SensitivityText(float sensitivity) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", static_cast<double>(sensitivity));
    return text;
}

void PauseSettings::OnEnable() {
    Refresh();
}

void PauseSettings::StepLevel(const char* key, int direction) {
    const float level =
        Stepped(audio::SoundManager::StoredLevel(key), kLevelStep, direction, 0.0f, 1.0f);
    Prefs::SetFloat(key, level);
    // The pause keeps the race silent; the levels are heard from the resume on.
    if (auto* sound = audio::SoundManager::instance.Get()) sound->ApplyLevels();
    Refresh();
}

void PauseSettings::StepMusic(int direction) {
    StepLevel(data::kMusicVolume, direction);
}

void PauseSettings::StepEffects(int direction) {
    StepLevel(data::kEffectsVolume, direction);
}

void PauseSettings::StepTilt(int direction) {
    const float sensitivity = Stepped(control::MobileControlManager::StoredTiltSensitivity(),
                                      kTiltStep, direction, 0.5f, 2.0f);
    Prefs::SetFloat(data::kTiltSensitivity, sensitivity);
    if (auto* mobile = control::MobileControlManager::instance.Get())
        mobile->tilt.sensitivity = sensitivity;
    Refresh();
}

void PauseSettings::NextCamera() {
    auto* camera = FindObjectOfType<cameras::PlayerCamera>();
    if (!camera) return;
    camera->SwitchCameras();
    Prefs::SetInt(data::kCameraView, camera->index);
    Refresh();
}

void PauseSettings::NextControls() {
    const data::ControlChoice choice = data::NextControlChoice(data::StoredControlChoice());
    data::StoreControlChoice(choice);
    if (control::PlayerControl* controls = PlayersControls()) {
        controls->autoAcceleration = choice == data::ControlChoice::AutoAccelerate;
        // The on-screen panel follows for a rider on the touch controls.
        if (controls->inputType != control::InputTypes::Desktop)
            if (auto* mobile = control::MobileControlManager::instance.Get())
                mobile->UpdateControls(controls);
    }
    Refresh();
}

void PauseSettings::Refresh() {
    SetText(musicValue, LevelText(audio::SoundManager::StoredLevel(data::kMusicVolume)));
    SetText(effectsValue, LevelText(audio::SoundManager::StoredLevel(data::kEffectsVolume)));
    SetText(tiltValue, SensitivityText(control::MobileControlManager::StoredTiltSensitivity()));
    SetText(controlsValue, data::ControlChoiceName(data::StoredControlChoice()));
    const auto* camera = FindObjectOfType<cameras::PlayerCamera>();
    SetText(cameraValue, camera ? camera->ViewName() : "CHASE");
}

}  // namespace hud
