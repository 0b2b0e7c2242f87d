#include "control/player_control.h"

#include <cmath>

#include "cameras/player_camera.h"
#include "control/input_manager.h"
#include "control/mobile_control_manager.h"
#include "control/opponent_control.h"
#include "control/ui_button.h"
#include "data/control_choice.h"
#include "data/pref_keys.h"
#include "engine/input/input.h"
#include "engine/platform/ad_service.h"
#include "engine/platform/prefs.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"
#include "vehicles/motorbike_controller.h"

namespace control {

using namespace engine;

namespace {

/// Seconds a respawned racer passes through the others.
constexpr float kRespawnIgnoreCollisionTime = 3.0f;

// DetectControllerInput polls these by name, and a single one off exactly zero counts as
// controller use.
constexpr const char* kControllerAxes[] = {"LeftAnalogHorizontal", "LeftAnalogVertical", "Triggers",
                                           "RightAnalogHorizontal", "RightAnalogVertical"};

/// A key of the keyboard (not a mouse or controller button) is held.
bool KeyboardKeyHeld() {
    // Starts one past None so the "no key" value is never polled; Count is the exclusive end.
    for (int k = static_cast<int>(KeyCode::None) + 1; k < static_cast<int>(KeyCode::Count); ++k) {
        const auto key = static_cast<KeyCode>(k);
        if (!IsMouseKey(key) && !IsJoystickKey(key) && Input::GetKey(key)) return true;
    }
    return false;
}

// A button that is not assigned reads as 0, the same as one fully released.
float ButtonValue(const Ref<UIButton>& button) {
    const UIButton* b = button.Get();
    return b ? b->inputValue : 0.0f;
}

}  // namespace

InputTypes PlayerControl::StartingInputType() {
    if (inputTypeFromCommandLine) return defaultInputType;
    return data::StoredControlChoice() == data::ControlChoice::Keys ? InputTypes::Desktop
                                                                    : InputTypes::Automatic;
}

// Either reference may stay null; SendInputs checks each before writing.
void PlayerControl::Awake() {
    car_controller = GetComponent<vehicles::Car_Controller>();
    bike_controller = GetComponent<vehicles::Motorbike_Controller>();
}

void PlayerControl::Start() {
    // Comes before the InputManager check, so an autopilot race neither logs the error nor
    // disables this component here.
    if (HandToAutopilot()) return;
    if (!InputManager::instance) {
        Log::Error(
            "No Input Manager Found! Please Create an Input Manager by going to "
            "Window/Korvel/RaceComponents");
        SetEnabled(false);
        return;
    }
    playerCam = FindObjectOfType<cameras::PlayerCamera>();
    // The preference is stored as text: only the exact string "True" turns it on.
    autoAcceleration = Prefs::GetString(data::kAutoAcceleration) == "True";
    if (inputType != InputTypes::Desktop)
        if (MobileControlManager* mobile = MobileControlManager::instance.Get())
            mobile->UpdateControls(this);
}

bool PlayerControl::HandToAutopilot() {
    if (!autopilot) return false;
    auto* stats = GetComponent<race::Statistics>();
    // Without Statistics there is nothing to hand over to, so the player keeps the controls and
    // Update tries again next frame.
    if (!stats) return false;
    // The AI drives from here on; it turns this component off.
    stats->AIMode();
    return true;
}

void PlayerControl::Update() {
    // Asking again here covers an autopilot switch set, or Statistics added, after Start. The
    // instance check guards the unchecked dereferences in the control paths below.
    if (HandToAutopilot() || !InputManager::instance) return;
    if (inputType == InputTypes::Desktop || DeviceOverridesTouch())
        DesktopControl();
    else
        MobileControl();
}

void PlayerControl::FixedUpdate() {
    if (!autoDetect) return;
    // The two switches are deliberately uneven. Going to the controller takes any held button or
    // moved axis; going back takes a controller at rest plus a new press, so a key pressed while a
    // stick is held does not make the mode flip to and fro.
    const bool controller = DetectControllerInput();
    if (inputController != InputController::XboxController && controller) {
        inputController = InputController::XboxController;
        Log::Info("Switched to Controller input");
    }
    if (inputController == InputController::XboxController && !controller && Input::anyKeyDown()) {
        inputController = InputController::Keyboard;
        Log::Info("Switched to Keyboard input");
    }
}

void PlayerControl::OnDisable() {
    // Once the player's input ends nothing would release a held look, so the view would stay
    // turned away for the rest of the race.
    if (auto* cam = playerCam.Get()) {
        cam->lookLeft = false;
        cam->lookRight = false;
        cam->lookBack = false;
    }
}

void PlayerControl::CameraControl(bool switchPressed, bool left, bool right, bool back,
                                  float orbitX, float orbitY) {
    cameras::PlayerCamera* cam = playerCam.Get();
    if (!cam) return;
    if (switchPressed) {
        cam->index += 1;
        cam->CycleCameraPositions();
    }
    // The look flags are overwritten every frame, so letting go of a control ends the look only
    // while this keeps running. Holding left and right together also sets lookBack.
    cam->lookLeft = left;
    cam->lookRight = right;
    // Rolling backwards the rider wants to see where the bike goes.
    cam->lookBack = (left && right) || back || cam->velocityDir.z <= -2.0f;
    cam->orbitX = orbitX;
    cam->orbitY = orbitY;
}

bool PlayerControl::DetectControllerInput() {
    for (int i = 0; i < kJoystickButtonCount; ++i)
        if (Input::GetKey(JoystickButton(i))) return true;
    for (const char* axis : kControllerAxes)
        if (Input::GetAxis(axis) != 0.0f) return true;
    return false;
}

void PlayerControl::SendInputs(float accel, float brake, float steer, float handbrake, bool nitro) {
    // Settles throttle against brake for every input source: with auto acceleration, accel 1 and
    // brake 0.2 reach the vehicle as motor 0 and brake 0.2.
    if (brake > 0.0f) accel = 0.0f;
    if (auto* car = car_controller.Get()) {
        car->motorInput = accel;
        car->brakeInput = brake;
        car->steerInput = steer;
        car->handbrakeInput = handbrake;
        car->usingNitro = nitro;
    }
    // The bike is given no handbrake value, so that input has an effect only on a car.
    if (auto* bike = bike_controller.Get()) {
        bike->motorInput = accel;
        bike->brakeInput = brake;
        bike->steerInput = steer;
        bike->usingNitro = nitro;
    }
}

void PlayerControl::Respawn() {
    race::RaceManager* raceManager = race::RaceManager::instance.Get();
    auto* stats = GetComponent<race::Statistics>();
    // Both are needed: the manager does the respawn, and the statistics hold the node to return
    // to.
    if (!raceManager || !stats) return;
    raceManager->RespawnRacer(transform(), stats->lastPassedNode.Get(),
                              kRespawnIgnoreCollisionTime);
}

void PlayerControl::PauseRace() {
    if (race::RaceManager* raceManager = race::RaceManager::instance.Get())
        raceManager->PauseRace();
}

void PlayerControl::DesktopControl() {
    if (inputController == InputController::Keyboard)
        KeyboardControl();
    else
        ControllerControl();
}

void PlayerControl::KeyboardControl() {
    const KeyboardInput& keys = InputManager::instance->keyboardInput;
    const float vertical = Input::GetAxis(keys.verticalAxis);
    const float accel = autoAcceleration ? 1.0f : Mathf::Clamp(vertical, 0.0f, 1.0f);
    const float brake = Mathf::Clamp(-vertical, 0.0f, 1.0f);
    const float handbrake = Mathf::Clamp(Input::GetAxis(keys.handbrakeAxis), 0.0f, 1.0f);
    const float steer = Mathf::Clamp(Input::GetAxis(keys.horizontalAxis), -1.0f, 1.0f);
    SendInputs(accel, brake, steer, handbrake, Input::GetKey(keys.nitroKey));
    CameraControl(Input::GetKeyDown(keys.switchCamera), Input::GetKey(keys.cameraLookLEFT),
                  Input::GetKey(keys.cameraLookRIGHT), Input::GetKey(keys.cameraLookBACK),
                  Input::GetAxis(keys.orbitXaxis), Input::GetAxis(keys.orbitYaxis));
    // A full-screen ad's keys (Escape and Enter close it) are not the rider's.
    if (AdServices::GameCovered()) return;
    if (Input::GetKeyDown(keys.pauseKey)) PauseRace();
    if (Input::GetKeyDown(keys.respawnKey)) Respawn();
}

void PlayerControl::ControllerControl() {
    const XboxControllerInput& pad = InputManager::instance->xboxControllerInput;
    const float accel =
        autoAcceleration ? 1.0f : Mathf::Clamp(Input::GetAxis(pad.verticalAxis), 0.0f, 1.0f);
    const float brake = Mathf::Clamp(Input::GetAxis(pad.negativeVerticalAxis), 0.0f, 1.0f);
    const float handbrake = Input::GetButton(pad.handbrakeButton) ? 1.0f : 0.0f;
    const float steer = Mathf::Clamp(Input::GetAxis(pad.horizontalAxis), -1.0f, 1.0f);
    SendInputs(accel, brake, steer, handbrake, Input::GetButton(pad.nitroButton));
    CameraControl(Input::GetButtonDown(pad.switchCamera), Input::GetButton(pad.cameraLookLEFT),
                  Input::GetButton(pad.cameraLookRIGHT), Input::GetButton(pad.cameraLookBACK),
                  Input::GetAxis(pad.orbitXaxis), Input::GetAxis(pad.orbitYaxis));
    if (AdServices::GameCovered()) return;
    if (Input::GetButtonDown(pad.pauseButton)) PauseRace();
    // A held button keeps asking; the race ignores requests it cannot serve.
    if (Input::GetButton(pad.respawnButton)) Respawn();
}

ControlsInUse PlayerControl::controlsInUse() const {
    if (inputType == InputTypes::Desktop || DeviceOverridesTouch())
        return inputController == InputController::XboxController ? ControlsInUse::Pad
                                                                  : ControlsInUse::Keys;
    if (mobileSteerType == MobileSteerType::TouchSteer) return ControlsInUse::TouchPads;
    return Input::hasAccelerometer() ? ControlsInUse::Tilt : ControlsInUse::KeysAsTilt;
}

bool PlayerControl::DeviceOverridesTouch() const {
    // Without a sensor (a desktop trying the tilt panel) the keys and the stick are the tilt.
    if (mobileSteerType == MobileSteerType::TiltToSteer && !Input::hasAccelerometer()) return false;
    // Any held keyboard key counts, even one with no binding. Simulated tilt has already returned
    // above, so its steering key does not pull control away from the touch path.
    if (KeyboardKeyHeld()) return true;
    // With touch steering and no accelerometer, a keyboard key can take over but a game controller
    // cannot.
    return Input::hasAccelerometer() && DetectControllerInput();
}

void PlayerControl::MobileControl() {
    const MobileInput& touch = InputManager::instance->mobileInput;
    float steer = 0.0f;
    if (mobileSteerType == MobileSteerType::TouchSteer) {
        // Both buttons must exist, else steer stays 0. Opposite presses subtract: right 0.7 and
        // left 0.2 steer 0.5.
        if (touch.steerRight && touch.steerLeft)
            steer = ButtonValue(touch.steerRight) - ButtonValue(touch.steerLeft);
    } else {
        Vector3 reading = Input::acceleration();
        if (!Input::hasAccelerometer()) {
            // Simulated tilt: the keyboard's steering axis, else the stick the engine reports.
            const float keys = Input::GetAxis(InputManager::instance->keyboardInput.horizontalAxis);
            // Replaces the reading only when the axis is off zero, so the engine's reported stick
            // value still steers when no key is held.
            if (keys != 0.0f) reading.x = keys;
        }
        // Tilt passes through unclamped: a hard tilt steers harder than a full button.
        const MobileControlManager* mobile = MobileControlManager::instance.Get();
        // Without a manager the raw x is used with no calibration or dead zone. A value that is
        // not finite becomes 0, because SendInputs passes steer on unchecked.
        steer = mobile ? mobile->TiltSteer(reading) : (std::isfinite(reading.x) ? reading.x : 0.0f);
    }
    const float accel = autoAcceleration ? 1.0f : ButtonValue(touch.accelerate);
    const float brake = ButtonValue(touch.brake);
    const float handbrake = ButtonValue(touch.handBrake);
    // Nitro reads the pressed state directly, so it starts at once, while the pedals follow the
    // gradual inputValue.
    const UIButton* nitro = touch.nitro.Get();
    SendInputs(accel, brake, steer, handbrake, nitro && nitro->buttonPressed);
}

}  // namespace control
