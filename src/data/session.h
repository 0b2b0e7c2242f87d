#pragma once

namespace data {

/// What one run of the game carries from scene to scene besides the preference store: the
/// career level in play and whether the race is that level's, whether the garage should start the
/// level after it by itself, and the time of day chosen for the next race. Every scene is discarded
/// on a load; these are not. The garage, the race and the level flow read and write them under
/// their own names
/// (`LevelSelection::levelNo`, `RaceManager::isNext`, `MenuManager::daynighttime`).
struct Session {
    /// The career level being raced or selected, 0-based.
    static inline int levelNo = 0;
    /// Set by a race's NEXT RACE, so that the garage starts the following level.
    static inline bool isNext = false;
    /// 0 a day race, 1 a night race.
    static inline int daynighttime = 0;
    /// Set while the race being set up or run is the career level `levelNo`, started from the
    /// career grid or by NEXT RACE: only such a race pays the level's table and opens the next
    /// level. A quick race from the track page clears it.
    static inline bool careerRace = false;

    /// Back to a new run's values (a new game, or between tests).
    static void Reset() {
        levelNo = 0;
        isNext = false;
        daynighttime = 0;
        careerRace = false;
    }
};

}  // namespace data
