#pragma once

#include <array>
#include <string>

namespace flow {

/// One level of the career: where it is raced, how, and what it pays.
struct LevelInfo {
    const char* track;       ///< race scene (the track's name)
    const char* mode;        ///< the race mode's name ("Circuit", "Sprint", ...)
    int environment;         ///< environment variant of the track, 0..4
    bool night;              ///< raced under the night sky
    int laps;                ///< laps (a sprint is one lap)
    int opponents;           ///< AI opponents, 0..5
    const char* difficulty;  ///< "Easy", "Medium" or "Hard"
    /// Preference key unlocked by winning the level (a vehicle's name + "Unlocked"), or "".
    const char* vehicleUnlock;
    /// Preference key unlocked by winning the level (a track's name + "Unlocked"), or "".
    const char* trackUnlock;
};

/// The 41 career levels, 0..40, in five groups of rising difficulty: starter 0–7, basic 8–15,
/// intermediate 16–23, advance 24–31 and expert 32–40 (docs/levels.md explains the design).
class LevelTable {
  public:
    static constexpr int kLevels = 41;
    /// The level, clamped into 0..40.
    static const LevelInfo& Get(int level);
    /// First level of each group after the starter levels: basic, intermediate, advance, expert.
    static constexpr std::array<int, 4> kTierStarts{8, 16, 24, 32};
    /// Currency paid for a finishing position (1-based) of a level; 0 off the podium.
    static int RewardCurrency(int level, int position);
};

}  // namespace flow
