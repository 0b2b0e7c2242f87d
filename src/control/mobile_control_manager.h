#pragma once

#include "engine/core/core.h"
#include "control/tilt_steering.h"

namespace control {

class PlayerControl;

/// The race scene's on-screen controls: a touch-steering panel and a tilt-steering panel, of
/// which the one the player chose ("MobileControlType") is shown when the player rides with
/// touch controls. It hands the driving buttons to the input manager, wires the respawn,
/// camera and pause buttons, and calibrates tilt steering when the race starts.
class MobileControlManager : public engine::Component {
    ENGINE_COMPONENT(MobileControlManager)
  public:
    /// The scene's manager, or null.
    static inline engine::Ref<MobileControlManager> instance;

    /// The player's input component; found at start, or set when it asks for its panel.
    engine::Ref<PlayerControl> playerControl;
    /// Panel with the touch steering buttons.
    engine::Ref<engine::GameObject> touchPanel;
    /// Panel for tilt steering.
    engine::Ref<engine::GameObject> tiltPanel;
    /// Tilt reading to steer: dead zone and the rest taken at the start of the race.
    TiltSteering tilt;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Shows the panel of the stored control type and sets the control's steer type to match;
    /// an unknown stored value changes nothing. Then wires the buttons for that control.
    void UpdateControls(PlayerControl* control);
    /// Hands the driving buttons under this object (active ones only) to the input manager and
    /// wires the respawn, camera and pause buttons. Nothing without an input manager or a
    /// player control.
    void SetMobileUiButtons();
    /// The stored tilt sensitivity ("TiltSensitivity", 1 when not stored), kept to 0.5..2.
    static float StoredTiltSensitivity();
    /// Steer from an accelerometer reading (g) through the calibration and dead zone.
    float TiltSteer(const engine::Vector3& reading) const { return tilt.Steer(reading); }

  private:
    bool raceWasStarted_ = false;
};

}  // namespace control
