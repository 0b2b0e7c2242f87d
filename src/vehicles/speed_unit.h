#pragma once

namespace vehicles {

/// The unit a vehicle reports its speed in. Stored and compared as integers.
enum class SpeedUnit { MPH = 0, KPH = 1 };

/// Metres per second to kilometres per hour.
inline constexpr float kMetresPerSecondToKph = 3.6f;
/// Metres per second to miles per hour.
inline constexpr float kMetresPerSecondToMph = 2.237f;

/// The unit's member name, written after speed figures ("MPH" or "KPH").
const char* SpeedUnitName(SpeedUnit unit);

/// A speed in metres per second expressed in `unit`.
float FromMetresPerSecond(float metresPerSecond, SpeedUnit unit);

}  // namespace vehicles
