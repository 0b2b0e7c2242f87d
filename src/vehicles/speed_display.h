#pragma once

#include <string>

#include "vehicles/speed_unit.h"

namespace engine {
class GameObject;
}

namespace vehicles {

/// The one speed unit the game shows, chosen in the settings and stored as "SpeedUnit"
/// (0 miles per hour, 1 kilometres per hour); km/h unless mph is stored. Vehicles keep their
/// own units inside; every speed a player reads goes through here.
SpeedUnit DisplaySpeedUnit();
/// What follows a speed figure: "km/h" or "mph".
const char* DisplaySpeedUnitLabel();
/// A speed in metres per second as a whole number in the display unit.
float DisplaySpeed(float metresPerSecond);
/// A figure in the unit `vehicle`'s controller reports speeds in (its own `currentSpeed`,
/// speed-trap readings) converted into the display unit, rounded to a whole number. Without a
/// controller the figure is taken to be km/h.
float ToDisplayUnit(float value, const engine::GameObject& vehicle);
/// "416 km/h": a whole number, a space and the unit.
std::string SpeedText(float displaySpeed);

}  // namespace vehicles
