/*
 * Holds the game-wide car settings in one static object and swaps the wheels of the car it points
 * to. ChangeWheels makes its checks on car, index and template before it touches a mount, so a
 * false return leaves the old wheels on.
 */
#include "vehicles/car_physics_settings.h"

#include "vehicles/car_physics_controller.h"

namespace vehicles {

using namespace engine;

CarPhysicsSettings& CarPhysicsSettings::Instance() {
    static CarPhysicsSettings settings;
    return settings;
}

void CarPhysicsSettings::ApplyControlsPreference(int controls) {
    switch (controls) {
        case 0:
            touchControlMode = TouchControlMode::TouchScreen;
            break;
        case 1:
            touchControlMode = TouchControlMode::SteeringWheel;
            break;
        case 2:
            touchControlMode = TouchControlMode::Gyro;
            break;
        default:
            break;
    }
}

bool CarPhysicsSettings::ChangeWheels(int index) {
    CarPhysicsController* car = activePlayerVehicle.Get();
    if (!car || index < 0 || index >= static_cast<int>(wheelSets.size())) return false;
    GameObject* wheel = wheelSets[index].wheelTemplate.Get();
    if (!wheel) return false;
    for (const auto& mountRef : car->wheelMounts) {
        Transform* mount = mountRef.Get();
        // A mount that no longer exists is skipped, and the call still returns true for the rest.
        if (!mount) continue;
        // The old wheel goes at the end of the frame; the new one sits where it sat.
        for (Transform* old : mount->children())
            Destroy(old->gameObject());
        Instantiate(wheel, mount->position(), mount->rotation(), mount);
    }
    car->fittedWheelSet = index;
    return true;
}

// Assigning a fresh record also empties wheelSets and activePlayerVehicle, so ChangeWheels fails
// until both are filled again.
void CarPhysicsSettings::Reset() {
    *this = CarPhysicsSettings();
}

const char* CarSpeedUnitName(CarSpeedUnit unit) {
    return unit == CarSpeedUnit::MPH ? "MPH" : "KMH";
}

}  // namespace vehicles
