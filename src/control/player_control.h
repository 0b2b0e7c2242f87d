#pragma once

#include "engine/core/core.h"

namespace vehicles {
class Car_Controller;
class Motorbike_Controller;
}  // namespace vehicles

namespace cameras {
class PlayerCamera;
}  // namespace cameras

namespace control {

/// Which controls drive the player's vehicle. `Mobile` and `Automatic` both use touch and tilt.
enum class InputTypes { Desktop = 0, Mobile = 1, Automatic = 2 };
/// The device family used in `Desktop` mode.
enum class InputController { Keyboard = 0, XboxController = 1 };
/// How the touch controls steer.
enum class MobileSteerType { TiltToSteer = 0, TouchSteer = 1 };

/// The controls the player rides with, as hints name them: the keys, a game controller, the
/// on-screen steer pads, the tilt sensor, or (a desktop trying the tilt panel) the keys as
/// the tilt with the on-screen pedals.
enum class ControlsInUse { Keys, Pad, TouchPads, Tilt, KeysAsTilt };

/// Reads the player's controls every frame and writes throttle, brake, steer, handbrake and
/// nitro into the vehicle's controller; pauses the race and asks for respawns. On a desktop it
/// switches between keyboard and game controller by itself.
class PlayerControl : public engine::Component {
    ENGINE_COMPONENT(PlayerControl)
  public:
    InputTypes inputType = InputTypes::Automatic;
    engine::Ref<vehicles::Car_Controller> car_controller;
    engine::Ref<vehicles::Motorbike_Controller> bike_controller;
    InputController inputController = InputController::Keyboard;
    /// Switch `inputController` by what the player touches.
    bool autoDetect = true;
    MobileSteerType mobileSteerType = MobileSteerType::TiltToSteer;
    /// The player camera whose views and look directions the controls drive; may be absent.
    engine::Ref<cameras::PlayerCamera> playerCam;
    /// Full throttle unless braking.
    bool autoAcceleration = false;

    /// When set (the `--autopilot` switch), the AI drives the player's vehicle for the whole
    /// race: the player's controls are handed to `OpponentControl` as soon as they start.
    static inline bool autopilot = false;
    /// The `inputType` the player's vehicle is built with (`--controls`): desktop builds ride
    /// with the keyboard or a controller, phone builds with the touch and tilt controls.
#if defined(LEANLINE_PHONE) || defined(__ANDROID__)
    static inline InputTypes defaultInputType = InputTypes::Automatic;
#else
    static inline InputTypes defaultInputType = InputTypes::Desktop;
#endif

    /// Set when the command line chose the controls (`--controls`): then every race uses
    /// `defaultInputType`, whatever the player chose in the settings.
    static inline bool inputTypeFromCommandLine = false;
    /// The `inputType` the player's vehicle starts with: the command line's, else the keyboard
    /// and controller for the KEYS choice and the on-screen controls for the others.
    static InputTypes StartingInputType();

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    /// Writes the inputs into every controller present; any brake cancels the throttle.
    void SendInputs(float accel, float brake, float steer, float handbrake, bool nitro);
    /// Asks the race to put this racer back at its last passed route node.
    void Respawn();
    /// True while the first game controller has a button held or a stick or trigger off rest.
    static bool DetectControllerInput();
    /// What drives the vehicle now.
    ControlsInUse controlsInUse() const;

  private:
    void DesktopControl();
    void KeyboardControl();
    void ControllerControl();
    void MobileControl();
    /// True when a held key or, with a real tilt sensor, a game controller should drive
    /// instead of the on-screen controls this frame.
    bool DeviceOverridesTouch() const;
    void PauseRace();
    /// Look, orbit and view switch of the player camera from the held controls.
    void CameraControl(bool switchPressed, bool left, bool right, bool back, float orbitX,
                       float orbitY);
    /// Hands the vehicle to the AI when the autopilot is on; true if it did.
    bool HandToAutopilot();
};

}  // namespace control
