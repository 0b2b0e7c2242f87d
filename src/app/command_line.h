#pragma once

#include <optional>
#include <string>

namespace app {

/// The options of the leanline command line.
struct CommandLine {
    bool headless = false;
    std::string scene;
    bool race = false;
    std::string track;
    std::string mode;
    std::optional<int> laps;
    std::optional<int> opponents;
    std::string difficulty;
    std::string vehicle;
    bool autopilot = false;
    std::optional<float> seconds;
    std::optional<long> frames;
    std::optional<unsigned> seed;
    std::string prefs;
    std::string screenshot;
    std::string results;
    bool listTracks = false;
    bool listVehicles = false;
    bool gles = false;
    /// "house" (the default) or "off"; headless runs use the scripted service instead of house.
    std::string ads = "house";
};

/// Result of parsing: either options to run with, or an exit status with what to print.
struct ParseResult {
    std::optional<CommandLine> options;
    int exitCode = 0;
    std::string output;  ///< for stdout (help)
    std::string error;   ///< one line for stderr
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

}  // namespace app
