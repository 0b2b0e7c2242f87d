#include "engine/core/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

std::string FormatN0(double value) {
    if (!std::isfinite(value)) value = 0.0;
    const double rounded = std::round(value);
    // Beyond what a score or a purse can hold the text would only be noise.
    const double limit = 9.0e15;
    const long long whole = static_cast<long long>(rounded > limit    ? limit
                                                   : rounded < -limit ? -limit
                                                                      : rounded);
    std::string digits = std::to_string(whole < 0 ? -whole : whole);
    std::string out;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(digits[i]);
        const size_t left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    return whole < 0 ? "-" + out : out;
}

std::string FormatShortest(float value) {
    if (value == 0.0f) return "0";
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

std::string FormatTwoDecimals(double value) {
    if (!std::isfinite(value)) value = 0.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace engine
