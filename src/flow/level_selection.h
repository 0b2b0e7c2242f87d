#pragma once

namespace flow {

/// Which level the player is racing, kept across scene loads: its index in the track list
/// (0 … 39). Whoever starts a race sets it; a finished race unlocks the level after it.
struct LevelSelection {
    static inline int levelNo = 0;
};

}  // namespace flow
