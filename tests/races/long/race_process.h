#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace races_test {

/// One headless quick race of the game binary, every racer on the AI (the player too).
struct RaceSetup {
    std::string track;
    std::string mode = "Circuit";
    int laps = 0;  ///< 0: the track's default, no --laps given
    unsigned seed = 1;
    int opponents = 5;
    /// The player's vehicle; empty for the game's choice.
    std::string vehicle;
};

/// What one race process left behind.
struct RaceOutcome {
    RaceSetup setup;
    int exitCode = -1;        ///< -1 when the process did not exit normally
    std::string resultsText;  ///< the results file as written
    nlohmann::json results;   ///< parsed, null when the file was missing or not JSON
    std::string logTail;      ///< the last lines of the game's output, for failure messages
    /// What the race left in its preference store once it had ended.
    struct Stored {
        int tutorial = 0;       ///< "Tutorial"
        int unlockedLevel = 0;  ///< "unlockedlevel"
        /// "BestTimeFloat" of the track, when there is one.
        std::optional<float> bestTime;
    } stored;
    /// The track's place in `--list-tracks` (the environment variant a quick race on it shows).
    int level = -1;

    /// "Cragholm Pass Circuit 3 laps seed 4", for failure messages.
    std::string Name() const;
    /// True when the process ended normally and left a results file that parsed.
    bool Ok() const { return exitCode == 0 && results.is_object(); }
};

/// The shipped tracks, as `leanline --list-tracks` names them.
std::vector<std::string> ShippedTracks();

/// Runs every race in its own process, several at once (one per core), each with its own
/// preference store, and returns the outcomes in the order of `setups`. A race that never
/// ends is stopped by the game at `maxRaceSeconds` of race time and writes what it has.
std::vector<RaceOutcome> RunRaces(const std::vector<RaceSetup>& setups,
                                  float maxRaceSeconds = 1500.0f);

}  // namespace races_test
