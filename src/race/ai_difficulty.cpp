/*
 * Maps a difficulty to its literal name, keeping the enumerator's spelling "Meduim"; values
 * outside the enum also give "Custom".
 */
#include "race/ai_difficulty.h"

namespace race {

const char* AiDifficultyName(AiDifficulty difficulty) {
    switch (difficulty) {
        case AiDifficulty::Easy:
            return "Easy";
        case AiDifficulty::Meduim:
            return "Meduim";
        case AiDifficulty::Hard:
            return "Hard";
        case AiDifficulty::Custom:
            break;
    }
    return "Custom";
}

}  // namespace race
