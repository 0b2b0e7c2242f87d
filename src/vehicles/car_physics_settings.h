#pragma once

#include <vector>

#include "engine/core/core.h"

namespace vehicles {

class CarPhysicsController;

/// The unit that speed figures of physics-driven cars are given in. Stored as integers.
enum class CarSpeedUnit { KMH = 0, MPH = 1 };

/// How the on-screen controls steer a physics-driven car. Stored as integers.
enum class TouchControlMode { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

/// One set of wheels the garage can fit: a template copied under every wheel mount.
struct WheelSet {
    engine::Ref<engine::GameObject> wheelTemplate;
};

/// The one settings record shared by every physics-driven car of the game.
class CarPhysicsSettings {
  public:
    static CarPhysicsSettings& Instance();

    CarSpeedUnit speedUnit = CarSpeedUnit::KMH;
    TouchControlMode touchControlMode = TouchControlMode::TouchScreen;
    /// The player's car of the running race, if it is physics-driven.
    engine::Ref<CarPhysicsController> activePlayerVehicle;
    /// Wheel sets by index, as chosen by the stored rim preference.
    std::vector<WheelSet> wheelSets;

    /// Sets the touch mode from the stored control choice: 0 touch screen, 1 steering wheel,
    /// 2 tilt; any other value keeps the mode.
    void ApplyControlsPreference(int controls);
    /// Fits the wheel set at `index` on the active player vehicle. False, changing nothing,
    /// when there is no such set or no active player vehicle.
    bool ChangeWheels(int index);
    /// Back to a fresh start (tests and new runs).
    void Reset();
};

/// The member name of the unit ("KMH" or "MPH").
const char* CarSpeedUnitName(CarSpeedUnit unit);

}  // namespace vehicles
