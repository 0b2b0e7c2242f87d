#include "control/mobile_control_manager.h"

#include <algorithm>
#include <cmath>

#include "cameras/player_camera.h"
#include "control/input_manager.h"
#include "control/player_control.h"
#include "control/ui_button.h"
#include "data/pref_keys.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "race/race_manager.h"
#include "vehicles/car_controller.h"

namespace control {

using namespace engine;

void MobileControlManager::Awake() {
    instance = this;
    // Storing a default gives `UpdateControls` a type it knows on the first run; a choice already
    // stored is kept.
    if (!Prefs::HasKey(data::kMobileControlType))
        Prefs::SetString(data::kMobileControlType, "Touch");
}

void MobileControlManager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

void MobileControlManager::Start() {
    if (!playerControl) playerControl = FindObjectOfType<PlayerControl>();
    tilt.sensitivity = StoredTiltSensitivity();
    SetMobileUiButtons();
}

float MobileControlManager::StoredTiltSensitivity() {
    const float stored = Prefs::GetFloat(data::kTiltSensitivity, 1.0f);
    return std::isfinite(stored) ? std::clamp(stored, 0.5f, 2.0f) : 1.0f;
}

void MobileControlManager::Update() {
    // The device's rest is taken the moment the race starts, so a phone held at an angle
    // rides straight.
    const race::RaceManager* race = race::RaceManager::instance.Get();
    const bool started = race && race->raceStarted;
    // Comparing with the previous frame catches just the moment of the start. Calibrating on later
    // frames would take the current lean as the new rest and cancel the steer.
    if (started && !raceWasStarted_) tilt.Calibrate(Input::acceleration());
    raceWasStarted_ = started;
}

void MobileControlManager::UpdateControls(PlayerControl* control) {
    if (!control) return;
    const std::string type = Prefs::GetString(data::kMobileControlType);
    GameObject* touch = touchPanel.Get();
    GameObject* tiltObj = tiltPanel.Get();
    // The panels are switched before the wiring below because that search finds active buttons
    // only.
    if (type == "Touch") {
        if (tiltObj) tiltObj->SetActive(false);
        if (touch) touch->SetActive(true);
        control->mobileSteerType = MobileSteerType::TouchSteer;
    } else if (type == "Tilt") {
        if (touch) touch->SetActive(false);
        if (tiltObj) tiltObj->SetActive(true);
        control->mobileSteerType = MobileSteerType::TiltToSteer;
    } else {
        return;
    }
    // The player's vehicle is spawned after this manager started, so the buttons are wired
    // for it here, once its panel is showing.
    playerControl = control;
    // The handbrake serves cars only; a motorbike rider gets no dead button.
    const bool car = static_cast<bool>(control->car_controller);
    // Passing true includes inactive buttons, so a handbrake button hidden for a motorbike can be
    // found and shown again for a car.
    for (UIButton* button : GetComponentsInChildren<UIButton>(true))
        if (button->buttonAction == ButtonAction::Handbrake) button->gameObject()->SetActive(car);
    tilt.Calibrate(Input::acceleration());
    SetMobileUiButtons();
}

void MobileControlManager::SetMobileUiButtons() {
    InputManager* inputManager = InputManager::instance.Get();
    PlayerControl* control = playerControl.Get();
    if (!inputManager || !control) return;
    MobileInput& mobile = inputManager->mobileInput;
    for (UIButton* button : GetComponentsInChildren<UIButton>()) {
        switch (button->buttonAction) {
            case ButtonAction::Accelerate:
                mobile.accelerate = button;
                break;
            case ButtonAction::Brake:
                mobile.brake = button;
                break;
            case ButtonAction::Handbrake:
                mobile.handBrake = button;
                break;
            case ButtonAction::SteerLeft:
                mobile.steerLeft = button;
                break;
            case ButtonAction::SteerRight:
                mobile.steerRight = button;
                break;
            case ButtonAction::Nitro:
                mobile.nitro = button;
                break;
            case ButtonAction::Respawn: {
                // Wiring twice (the panel switched) must not respawn twice per tap.
                button->onClick.RemoveAllListeners();
                Ref<PlayerControl> target = control;
                button->onClick.AddListener([target] {
                    if (PlayerControl* pc = target.Get()) pc->Respawn();
                });
                break;
            }
            case ButtonAction::SwitchCamera: {
                button->onClick.RemoveAllListeners();
                if (!control->playerCam) break;
                Ref<cameras::PlayerCamera> cam = control->playerCam;
                button->onClick.AddListener([cam] {
                    if (cameras::PlayerCamera* c = cam.Get()) {
                        c->index += 1;
                        c->CycleCameraPositions();
                    }
                });
                break;
            }
            case ButtonAction::Pause: {
                button->onClick.RemoveAllListeners();
                button->onClick.AddListener([] {
                    if (race::RaceManager* race = race::RaceManager::instance.Get())
                        race->PauseRace();
                });
                break;
            }
        }
    }
}

}  // namespace control
