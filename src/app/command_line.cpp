#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "race/race_mode.h"
#include <cstdio>

namespace app {
namespace {

/// A number written in full ("12", "0.5", "1e3"), finite and within [lo, hi]; `whole` asks for
/// an integer. Everything else (empty, "nan", "inf", "1e39", "3x") is refused by name.
CLI::Validator NumberIn(double lo, double hi, bool whole) {
    auto text = [whole](double v) {
        if (whole) return std::to_string(static_cast<long long>(v));
        std::string t = engine::Str(v);
        return t;
    };
    const std::string range = text(lo) + " to " + text(hi);
    return CLI::Validator(
        [=](std::string& value) -> std::string {
            const char* first = value.data();
            const char* last = first + value.size();
            double d = 0;
            bool ok = false;
            if (whole) {
                long long i = 0;
                auto [end, ec] = std::from_chars(first, last, i);
                ok = ec == std::errc() && end == last;
                d = static_cast<double>(i);
            } else {
                auto [end, ec] = std::from_chars(first, last, d);
                ok = ec == std::errc() && end == last && std::isfinite(d);
            }
            if (!ok || d < lo || d > hi)
                return "must be " + std::string(whole ? "a whole number" : "a number") + " from " +
                       range + ", found \"" + value + "\"";
            return "";
        },
        whole ? "INT in " + range : "NUMBER in " + range);
}

/// Every option given with a value must have a non-empty one: `--prefs ""` would otherwise fall
/// back to the player's own store.
std::string EmptyValue(const CLI::App& cli) {
    for (const CLI::Option* opt : cli.get_options()) {
        if (opt->count() == 0 || opt->get_type_size_min() == 0) continue;
        for (const std::string& v : opt->results())
            if (v.empty()) return opt->get_name() + ": the value must not be empty";
    }
    return "";
}

}  // namespace

ParseResult ParseCommandLine(int argc, const char* const* argv) {
    CommandLine cl;
    CLI::App cli{"Leanline: motorbike racing.", "leanline"};
    cli.option_defaults()->always_capture_default(false);
    cli.footer(
        "Exit status: 0 done; 1 the run failed (no game data, no display, an output not "
        "written); 2 the command line, or a file it names, was refused; 3 the run went on but "
        "changes to the saved game were lost (the store was locked by another program or "
        "could not be written).");
    cli.add_flag("--headless", cl.headless,
                 "No window and no audio device; frames of 1/125 s as fast as possible");
    cli.add_option("--scene", cl.scene, "Start in that scene");
    cli.add_flag("--race", cl.race,
                 "Quick race: store the race preferences from the options below and load that "
                 "track's race scene");
    cli.add_option("--track", cl.track, "Track of the quick race");
    std::vector<std::string> modes;
    for (const race::RaceMode* mode : race::RaceModes::All())
        modes.emplace_back(mode->Name());
    std::string modeList;
    for (const std::string& name : modes)
        modeList += (modeList.empty() ? "" : "|") + name;
    cli.add_option("--mode", cl.mode, modeList)->check(CLI::IsMember(modes));
    cli.add_option("--laps", cl.laps, "Laps of the quick race (1 to 99)")
        ->check(NumberIn(1, 99, true));
    cli.add_option("--opponents", cl.opponents, "Number of AI opponents (0 to 19)")
        ->check(NumberIn(0, 19, true));
    cli.add_option("--difficulty", cl.difficulty, "Easy|Medium|Hard")
        ->check(CLI::IsMember({"Easy", "Medium", "Hard"}));
    cli.add_option("--vehicle", cl.vehicle, "The player's vehicle");
    cli.add_flag("--autopilot", cl.autopilot, "The AI drives the player's vehicle");
    auto* seconds = cli.add_option("--seconds", cl.seconds,
                                   "Stop after S seconds of game time (0.001 to 86400, one day)")
                        ->check(NumberIn(0.001, 86400, false));
    auto* frames = cli.add_option("--frames", cl.frames, "Stop after N frames (1 to 100000000)")
                       ->check(NumberIn(1, 100000000, true));
    seconds->excludes(frames);
    cli.add_option("--seed", cl.seed,
                   "Seed every random draw (same seed, same race; 0 to 4294967295)")
        ->check(NumberIn(0, 4294967295.0, true));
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
    cli.add_option("--controls", cl.controls,
                   "desktop|touch|tilt: the player's controls (touch and tilt show the on-screen "
                   "panels; the mouse is a finger, the keys or a stick tilt)")
        ->check(CLI::IsMember({"desktop", "touch", "tilt"}));
    std::string size;
    cli.add_option("--size", size, "WxH: the window's size in pixels (e.g. 2400x1080, a phone)")
        ->check([](const std::string& v) -> std::string {
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || x != 'x' || w < 64 ||
                h < 64 || w > 8192 || h > 8192)
                return "expected WxH with each side 64..8192";
            return "";
        });
    cli.add_flag("--gles", cl.gles, "Draw with OpenGL ES 3 (the phone path) in the window");
    cli.add_option("--save-replay", cl.saveReplay,
                   "After the race (or at --seconds), write its replay to FILE");
    cli.add_option(
        "--replay", cl.replay,
        "Play the replay saved in FILE (headless with --results: the results its playback "
        "measured)");

    ParseResult result;
    try {
        cli.parse(argc, argv);
        if (std::string empty = EmptyValue(cli); !empty.empty()) throw CLI::ValidationError(empty);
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
    if (!size.empty()) std::sscanf(size.c_str(), "%dx%d", &cl.width, &cl.height);
    result.options = cl;
    return result;
}

}  // namespace app
