#include "garage/menu_types.h"

namespace garage {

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
