/*
 * Names the speed units and converts metres per second to them; anything but `KPH` counts as
 * `MPH`.
 */
#include "vehicles/speed_unit.h"

namespace vehicles {

const char* SpeedUnitName(SpeedUnit unit) {
    return unit == SpeedUnit::KPH ? "KPH" : "MPH";
}

float FromMetresPerSecond(float metresPerSecond, SpeedUnit unit) {
    return metresPerSecond *
           (unit == SpeedUnit::KPH ? kMetresPerSecondToKph : kMetresPerSecondToMph);
}

}  // namespace vehicles
