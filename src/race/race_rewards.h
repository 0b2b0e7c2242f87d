#pragma once

#include <string>

namespace race {

/// What finishing in one position pays.
struct RaceRewards {
    /// Currency paid; 0 or less pays nothing.
    int currency = 0;
    /// Preference key set to 1 when paid, also the text shown; empty for none.
    std::string vehicleUnlock;
    /// Preference key set to 1 when paid, also the text shown; empty for none.
    std::string trackUnlock;
};

}  // namespace race
