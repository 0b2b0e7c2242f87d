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
/// A distance in whole metres, rounded as FormatN0: 3120.6 → "3,121 m". Every place that
/// shows a track's length uses this, so the garage and the track list agree.
std::string FormatMetres(double metres);
/// A time behind the leader: "+2.35" under a minute, "+1:02.35" from a minute on; hundredths
/// truncate as the race clocks do. Nothing behind (or a broken value) is "+0.00".
std::string FormatGap(double seconds);
/// A place in words: 1 → "1st", 2 → "2nd", 11 → "11th", 23 → "23rd".
std::string FormatPlace(int place);

}  // namespace engine
