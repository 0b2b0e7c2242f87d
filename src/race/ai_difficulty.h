#pragma once

namespace race {

/// How hard the AI opponents drive. `Custom` keeps what each vehicle was set up with.
/// Stored and compared as integers.
enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };

/// The member's name ("Custom", "Easy", "Meduim", "Hard").
const char* AiDifficultyName(AiDifficulty difficulty);

}  // namespace race
