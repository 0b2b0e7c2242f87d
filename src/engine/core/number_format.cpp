#include "engine/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

std::string FormatMetres(double metres) {
    return FormatN0(metres) + " m";
}

std::string FormatGap(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    const long long hundredths = static_cast<long long>(std::min(seconds, 1.0e9) * 100.0 + 1e-6);
    const long long minutes = hundredths / 6000;
    const long long rest = hundredths % 6000;
    char buffer[64];
    if (minutes > 0)
        std::snprintf(buffer, sizeof buffer, "+%lld:%02lld.%02lld", minutes, rest / 100,
                      rest % 100);
    else
        std::snprintf(buffer, sizeof buffer, "+%lld.%02lld", rest / 100, rest % 100);
    return buffer;
}

std::string FormatPlace(int place) {
    const int lastTwo = std::abs(place) % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        switch (lastTwo % 10) {
            case 1:
                suffix = "st";
                break;
            case 2:
                suffix = "nd";
                break;
            case 3:
                suffix = "rd";
                break;
            default:
                break;
        }
    }
    return std::to_string(place) + suffix;
}

}  // namespace engine
