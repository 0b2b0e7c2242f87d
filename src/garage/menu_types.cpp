/*
 * Turns the garage's race types and difficulties into text through two independent lookups that
 * share no state. The results are string literals, so callers must not free them.
 */
#include "garage/menu_types.h"

namespace garage {

const char* MenuRaceTypeName(MenuRaceType type) {
    switch (type) {
        case MenuRaceType::Circuit:
            return "Circuit";
        case MenuRaceType::Sprint:
            return "Sprint";
        case MenuRaceType::LapKnockout:
            return "LapKnockout";
        case MenuRaceType::TimeTrial:
            return "TimeTrial";
        case MenuRaceType::SpeedTrap:
            return "SpeedTrap";
        case MenuRaceType::Checkpoints:
            return "Checkpoints";
        case MenuRaceType::Elimination:
            return "Elimination";
        case MenuRaceType::Drift:
            return "Drift";
    }
    // Reached only by a value outside the enum, such as a bad cast.
    return "Circuit";
}

const char* MenuAiDifficultyText(MenuAiDifficulty d) {
    switch (d) {
        case MenuAiDifficulty::Custom:
            return "Custom";
        case MenuAiDifficulty::Easy:
            return "Easy";
        // The text differs from the enumerator's spelling, so don't derive one from the other.
        case MenuAiDifficulty::Meduim:
            return "Medium";
        case MenuAiDifficulty::Hard:
            return "Hard";
    }
    return "Medium";
}

}  // namespace garage
