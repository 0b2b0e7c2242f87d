#include "flow/level_table.h"

#include <algorithm>

namespace flow {
namespace {

constexpr const char* SB = "Saltmarsh Bay";
constexpr const char* CP = "Cragholm Pass";
constexpr const char* LQ = "Lantern Quarter";

// track, mode, environment, night, laps, opponents, difficulty, vehicle unlock, track unlock.
// Starter levels stay on the free coast track in daylight against a small field; every later
// group brings a new track, a new mode, more laps, a bigger field and a harder AI, and more of
// its races run at night. Each track shows each of its five environments somewhere.
constexpr LevelInfo kTable[LevelTable::kLevels] = {
    // Starter 0-7.
    {SB, "Circuit", 0, false, 2, 2, "Easy", "", ""},
    {SB, "Circuit", 1, false, 2, 3, "Easy", "", ""},
    {SB, "Sprint", 2, false, 1, 3, "Easy", "", ""},
    {SB, "Circuit", 3, false, 2, 3, "Easy", "", ""},
    {SB, "Checkpoints", 4, false, 2, 3, "Easy", "", ""},
    {SB, "Circuit", 0, true, 2, 3, "Easy", "", ""},
    {SB, "SpeedTrap", 1, false, 2, 3, "Easy", "", ""},
    {SB, "Circuit", 2, true, 3, 3, "Easy", "", "Cragholm PassUnlocked"},
    // Basic 8-15: the mountain pass, knockouts, medium opponents.
    {CP, "Circuit", 0, false, 2, 3, "Easy", "", ""},
    {CP, "Sprint", 1, false, 1, 3, "Easy", "", ""},
    {SB, "LapKnockout", 3, false, 3, 3, "Medium", "", ""},
    {CP, "Circuit", 2, false, 3, 4, "Medium", "Vortex 600Unlocked", ""},
    {CP, "Checkpoints", 3, true, 2, 3, "Medium", "", ""},
    {SB, "SpeedTrap", 4, true, 3, 4, "Medium", "", ""},
    {CP, "LapKnockout", 4, false, 4, 4, "Medium", "", ""},
    {CP, "Circuit", 0, true, 3, 4, "Medium", "", "Lantern QuarterUnlocked"},
    // Intermediate 16-23: the night-time streets, eliminations.
    {LQ, "Circuit", 0, false, 3, 4, "Medium", "", ""},
    {LQ, "Sprint", 1, true, 1, 4, "Medium", "", ""},
    {CP, "Elimination", 1, false, 3, 4, "Medium", "", ""},
    {LQ, "Checkpoints", 2, false, 3, 4, "Medium", "", ""},
    {SB, "Circuit", 1, true, 3, 5, "Medium", "", ""},
    {LQ, "LapKnockout", 3, true, 4, 4, "Medium", "Kestrel 750Unlocked", ""},
    {CP, "SpeedTrap", 2, true, 3, 5, "Medium", "", ""},
    {LQ, "Elimination", 4, false, 3, 5, "Medium", "", ""},
    // Advance 24-31: full fields, hard opponents from level 26.
    {SB, "Elimination", 2, false, 3, 5, "Medium", "", ""},
    {CP, "Circuit", 3, false, 4, 5, "Medium", "", ""},
    {LQ, "Circuit", 4, true, 4, 5, "Hard", "", ""},
    {SB, "Checkpoints", 3, true, 3, 5, "Hard", "", ""},
    {CP, "LapKnockout", 4, true, 5, 5, "Hard", "", ""},
    {LQ, "SpeedTrap", 0, true, 3, 5, "Hard", "Titan 1000Unlocked", ""},
    {SB, "Sprint", 4, false, 1, 5, "Hard", "", ""},
    {CP, "Elimination", 0, true, 4, 5, "Hard", "", ""},
    // Expert 32-40: long races against the hardest field, mostly at night.
    {LQ, "Circuit", 1, false, 5, 5, "Hard", "", ""},
    {CP, "Checkpoints", 1, true, 4, 5, "Hard", "", ""},
    {SB, "LapKnockout", 0, true, 5, 5, "Hard", "", ""},
    {LQ, "Elimination", 2, true, 5, 5, "Hard", "", ""},
    {CP, "SpeedTrap", 3, false, 4, 5, "Hard", "", ""},
    {SB, "Circuit", 4, true, 5, 5, "Hard", "", ""},
    {LQ, "LapKnockout", 3, false, 5, 5, "Hard", "", ""},
    {CP, "Circuit", 2, true, 5, 5, "Hard", "", ""},
    {LQ, "Circuit", 4, true, 5, 5, "Hard", "", ""},
};

}  // namespace

const LevelInfo& LevelTable::Get(int level) {
    return kTable[std::clamp(level, 0, kLevels - 1)];
}

int LevelTable::RewardCurrency(int level, int position) {
    const int first = 1000 + 75 * std::clamp(level, 0, kLevels - 1);
    switch (position) {
        case 1:
            return first;
        case 2:
            return first * 6 / 10;
        case 3:
            return first * 3 / 10;
        default:
            return 0;
    }
}

}  // namespace flow
