/*
 * Declares the options to CLI11, bound to the fields of one `CommandLine`, then parses and turns
 * the outcome into a `ParseResult`. Nothing is printed and the process is not ended here; the
 * caller does both. Rules that need the loaded tracks and vehicles are left to the quick-race
 * check.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

namespace app {

ParseResult ParseCommandLine(int argc, const char* const* argv) {
    // CLI11 keeps references to these fields and writes to them while parsing, so this object must
    // outlive the `parse` call.
    CommandLine cl;
    CLI::App cli{"Leanline: motorbike racing.", "leanline"};
    // Set before any option is added, because CLI11 copies these defaults into each option as it
    // is created.
    cli.option_defaults()->always_capture_default(false);
    cli.add_flag("--headless", cl.headless,
                 "No window and no audio device; frames of 1/125 s as fast as possible");
    cli.add_option("--scene", cl.scene, "Start in that scene");
    cli.add_flag("--race", cl.race,
                 "Quick race: store the race preferences from the options below and load that "
                 "track's race scene");
    cli.add_option("--track", cl.track, "Track of the quick race");
    cli.add_option("--mode", cl.mode,
                   "Circuit|Sprint|LapKnockout|TimeTrial|SpeedTrap|Checkpoints|Elimination|Drift")
        ->check(CLI::IsMember({"Circuit", "Sprint", "LapKnockout", "TimeTrial", "SpeedTrap",
                               "Checkpoints", "Elimination", "Drift"}));
    cli.add_option("--laps", cl.laps, "Laps of the quick race")->check(CLI::Range(1, 99));
    // Zero is a valid count and differs from leaving the option out, which lets the mode decide;
    // hence the optional field.
    cli.add_option("--opponents", cl.opponents, "Number of AI opponents")->check(CLI::Range(0, 19));
    cli.add_option("--difficulty", cl.difficulty, "Easy|Medium|Hard")
        ->check(CLI::IsMember({"Easy", "Medium", "Hard"}));
    cli.add_option("--vehicle", cl.vehicle, "The player's vehicle");
    cli.add_flag("--autopilot", cl.autopilot, "The AI drives the player's vehicle");
    auto* seconds = cli.add_option("--seconds", cl.seconds, "Stop after S seconds of game time")
                        ->check(CLI::PositiveNumber);
    auto* frames =
        cli.add_option("--frames", cl.frames, "Stop after N frames")->check(CLI::PositiveNumber);
    // A run has one stop limit: giving both options is a parse error.
    seconds->excludes(frames);
    cli.add_option("--seed", cl.seed, "Seed every random draw (same seed, same race)");
    cli.add_option("--prefs", cl.prefs, "Preference store file");
    cli.add_option("--screenshot", cl.screenshot, "Save the last frame as PNG");
    cli.add_option("--results", cl.results,
                   "When the race ends (or at --seconds), write the results as JSON to FILE or -");
    cli.add_flag("--list-tracks", cl.listTracks, "List the tracks");
    cli.add_flag("--list-vehicles", cl.listVehicles, "List the vehicles");
    cli.add_option("--ads", cl.ads,
                   "off|house: which ad service (headless: scripted, every request loads, "
                   "nothing shown)")
        ->check(CLI::IsMember({"off", "house"}));
    cli.add_flag("--gles", cl.gles, "Draw with OpenGL ES 3 (the phone path) in the window");

    ParseResult result;
    // The help exception derives from `ParseError`, so its handler must stay first; otherwise
    // `--help` would be reported as an error with status 2.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        result.output = cli.help();
        result.exitCode = 0;
        return result;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        result.error = "leanline: " + what + " (see --help)";
        result.exitCode = 2;
        return result;
    }
    // Set only after a successful parse; an empty `options` tells the caller to print and leave.
    result.options = cl;
    return result;
}

}  // namespace app
