#include "vehicles/speed_display.h"

#include <cmath>

#include "data/pref_keys.h"
#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/motorbike_controller.h"

namespace vehicles {

using vehicles::SpeedUnit;

namespace {

float Factor(SpeedUnit unit) {
    return unit == SpeedUnit::MPH ? vehicles::kMetresPerSecondToMph
                                  : vehicles::kMetresPerSecondToKph;
}

/// Metres per second to the unit the vehicle's controller reports in; the last controller
/// found wins, as in the rest of the interface.
float VehicleFactor(const engine::GameObject& vehicle) {
    float factor = vehicles::kMetresPerSecondToKph;
    if (auto* car = vehicle.GetComponent<vehicles::Car_Controller>())
        factor = Factor(car->_speedUnit);
    if (auto* bike = vehicle.GetComponent<vehicles::Motorbike_Controller>())
        factor = Factor(bike->_speedUnit);
    if (vehicle.GetComponent<vehicles::CarPhysicsController>())
        factor = vehicles::CarPhysicsSettings::Instance().speedUnit == vehicles::CarSpeedUnit::MPH
                     ? vehicles::kMetresPerSecondToMph
                     : vehicles::kMetresPerSecondToKph;
    return factor;
}

}  // namespace

SpeedUnit DisplaySpeedUnit() {
    return engine::Prefs::GetInt(data::kSpeedUnit, 1) == 0 ? SpeedUnit::MPH : SpeedUnit::KPH;
}

const char* DisplaySpeedUnitLabel() {
    return DisplaySpeedUnit() == SpeedUnit::MPH ? "mph" : "km/h";
}

float DisplaySpeed(float metresPerSecond) {
    if (!std::isfinite(metresPerSecond)) return 0.0f;
    return std::round(std::fabs(metresPerSecond) * Factor(DisplaySpeedUnit()));
}

float ToDisplayUnit(float value, const engine::GameObject& vehicle) {
    return DisplaySpeed(value / VehicleFactor(vehicle));
}

std::string SpeedText(float displaySpeed) {
    return std::to_string(static_cast<long long>(std::round(displaySpeed))) + " " +
           DisplaySpeedUnitLabel();
}

}  // namespace vehicles
