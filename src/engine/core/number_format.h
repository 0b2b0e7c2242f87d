#pragma once

#include <string>

namespace engine {

/// A whole number with thousands grouped by commas, rounded half away from zero:
/// 10000 → "10,000", -1500.4 → "-1,500".
std::string FormatN0(double value);
/// The shortest decimal text that reads back as `value`: 87 → "87", 87.5 → "87.5".
std::string FormatShortest(float value);
/// Two decimals: 3.456 → "3.46".
std::string FormatTwoDecimals(double value);

}  // namespace engine
