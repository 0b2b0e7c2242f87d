#pragma once

#include <optional>

namespace garage {

/// The daily reward: the first time the garage opens on a new calendar day, the player is paid
/// `kAmount` and the garage shows its panel. The first day of a new game pays nothing (the
/// starting currency is that day's); the day is counted by the system clock in UTC.
class DailyReward {
  public:
    static constexpr int kAmount = 500;
    /// Days since 1970-01-01 (UTC); tests set `dayOverride`.
    static long Today();
    static inline std::optional<long> dayOverride;
    /// Pays today's reward unless it was paid already (the payment and the day are one
    /// commit); true when it paid.
    static bool PayIfDue();
};

}  // namespace garage
