#include "app/app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "app/ad_service_choice.h"
#include "app/output_file.h"
#include "app/quick_race.h"
#include "app/replay_runs.h"
#include "content/content.h"
#include "control/player_control.h"
#include "data/pref_keys.h"
#include "engine/core/core.h"
#include "engine/core/utf8.h"
#include "engine/platform/durable_file.h"
#include "engine/platform/prefs.h"
#include "engine/render/image_io.h"
#include "engine/render/quality_settings.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "engine/text/font.h"
#include "race/race_manager.h"
#include "replay/replay_file.h"
#include "replay/replay_manager.h"

namespace app {
namespace {

using namespace engine;

// Returns the status instead of exiting, so callers can write `return Fail(...)` and their locals
// are still destroyed.
int Fail(const std::string& line) {
    std::fprintf(stderr, "leanline: %s\n", line.c_str());
    return 2;
}

/// A data folder named by LEANLINE_ASSETS that holds no game data: "" when it is fine or unset.
std::string BadAssetsSetting() {
    const char* env = std::getenv("LEANLINE_ASSETS");
    if (!env || !*env) return "";
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(env) / "tracks", ec)) return "";
    return "LEANLINE_ASSETS names " + Utf8::Quoted(env) +
           ", which is no folder of the game's data (it holds no tracks folder)";
}

// Asked before each frame, so `--frames 3` runs frames while the count is 0, 1 and 2. For
// `--seconds 10` the limit is 10 s of game time, or 10 * 10 + 60 = 160 s of unscaled time if game
// time stands still. Without either option it stays false.
bool ShouldStop(const CommandLine& cl, long framesRun) {
    if (cl.frames && framesRun >= *cl.frames) return true;
    if (cl.seconds) {
        if (Time::time >= *cl.seconds) return true;
        // A game paused for good would never reach the time; stop on wall-clock time as well.
        if (Time::unscaledTime >= *cl.seconds * 10.0f + 60.0f) return true;
    }
    return false;
}

/// After the first frame of a quick race: true, with one line, when it has nothing to race (it
/// would never end).
bool QuickRaceFailed(const CommandLine& cl, long framesRun) {
    if (!cl.race || framesRun != 1) return false;
    const std::string bad = QuickRaceProblem();
    if (bad.empty()) return false;
    Prefs::Close();
    std::fprintf(stderr, "leanline: %s\n", bad.c_str());
    return true;
}

}  // namespace

int CloseStore(int status) {
    const int lost = Prefs::Close();
    if (lost > 0 && status == 0) {
        std::fprintf(stderr, "leanline: %d change(s) to the saved game were lost\n", lost);
        return kExitSavesLost;
    }
    return status;
}

namespace {

/// What a run is set up with once its options are checked.
struct RunPlan {
    CommandLine cl;
    /// The saved race shown (`--replay`), or null.
    std::shared_ptr<replay::ReplayFile> shown;
    std::string scene;
};

/// Checks the options, the assets and the output files, and answers the lists. Returns the
/// exit status when the run ends here (an error, or a list printed), nothing when it goes on.
std::optional<int> PlanRun(const CommandLine& asked, RunPlan& plan) {
    if (std::string bad = BadAssetsSetting(); !bad.empty()) {
        std::fprintf(stderr, "leanline: %s\n", bad.c_str());
        return 1;
    }
    // A saved replay is shown in the race it was recorded in, set up again from the file.
    CommandLine& cl = plan.cl;
    cl = asked;
    if (!asked.replay.empty())
        if (std::string bad = PrepareReplayRun(asked, &cl, &plan.shown); !bad.empty())
            return Fail(bad);
    if (!cl.saveReplay.empty() && !cl.race) return Fail("--save-replay needs --race");
    // Looked at before the race, not after an hour of it.
    if (!cl.saveReplay.empty())
        if (std::string why = NotWritableTarget(cl.saveReplay); !why.empty())
            return Fail("--save-replay: cannot write " + Utf8::Quoted(cl.saveReplay) + ": " + why);

    // The AI takes the player's vehicle as soon as its controls start.
    control::PlayerControl::autopilot = cl.autopilot;
    if (!Resources::HasAssets()) {
        std::string looked;
        for (const auto& dir : Resources::AssetsDirCandidates())
            looked += (looked.empty() ? "" : ", ") + Utf8::Quoted(dir);
        std::fprintf(stderr, "leanline: cannot find the game's data (looked in %s)\n",
                     looked.c_str());
        return 1;
    }
    if (!cl.controls.empty()) {
        control::PlayerControl::inputTypeFromCommandLine = true;
        control::PlayerControl::defaultInputType = cl.controls == "desktop"
                                                       ? control::InputTypes::Desktop
                                                       : control::InputTypes::Automatic;
    }
    content::RegisterAll();
    if (cl.listTracks || cl.listVehicles) {
        std::fputs((cl.listTracks ? TrackList() : std::string()).c_str(), stdout);
        std::fputs((cl.listVehicles ? VehicleList() : std::string()).c_str(), stdout);
        return 0;
    }
    std::string& scene = plan.scene;
    scene = cl.scene;
    if (cl.race) {
        if (!cl.scene.empty()) return Fail("--race and --scene cannot be used together");
        if (std::string bad = CheckQuickRace(cl, &scene); !bad.empty()) return Fail(bad);
    } else if (!cl.track.empty() || !cl.mode.empty() || cl.laps || cl.opponents ||
               !cl.difficulty.empty() || !cl.vehicle.empty()) {
        return Fail("--track, --mode, --laps, --opponents, --difficulty and --vehicle need --race");
    }
    if (scene.empty()) {
        auto names = SceneManager::SceneNames();
        if (names.empty()) return Fail("no scenes are registered");
        scene = names.front();
    }
    if (!SceneManager::IsRegistered(scene)) return Fail(SceneManager::UnknownSceneMessage(scene));

    if (!cl.results.empty() && cl.results != "-")
        if (std::string bad = CheckOutputFile("--results", cl.results); !bad.empty())
            return Fail(bad);
    if (!cl.screenshot.empty())
        if (std::string bad = CheckOutputFile("--screenshot", cl.screenshot); !bad.empty())
            return Fail(bad);
    return std::nullopt;
}

/// The window (or none) the run draws in.
RuntimeOptions RuntimeOptionsFor(const CommandLine& cl) {
    RuntimeOptions options;
    options.headless = cl.headless;
    options.gles = options.gles || cl.gles;
#if defined(LEANLINE_PHONE)
    // What a weak phone gets: no soft shadows, half-size textures, small reflections.
    QualitySettings::SetQualityLevel(0);
#endif
    if (cl.width > 0) options.width = cl.width, options.height = cl.height;
    // A headless run still draws for a screenshot, into a hidden window.
    options.offscreenDrawing = cl.headless && !cl.screenshot.empty();
    // Nothing in the game observes a headless frame's culling and draw lists: skip them.
    options.drawWithoutDevice = false;
    return options;
}

/// The race's mode as results name it.
std::string RaceModeName(const CommandLine& cl) {
    if (auto* manager = race::RaceManager::instance.Get())
        return std::string(race::RaceTypeName(manager->_raceType));
    return cl.mode.empty() ? std::string("Circuit") : cl.mode;
}

/// Frames of 1/125 s as fast as the machine allows, until the run is to stop. Returns the
/// results as the race ended, or "" when they are to be taken now; sets `failed` when a quick
/// race had nothing to race.
std::string RunHeadless(Engine& engine, const RunPlan& plan, unsigned seed, bool& failed) {
    const CommandLine& cl = plan.cl;
    // Runs for tools end with the race: a time trial after its laps unless a time is given.
    const bool endWithRace = !cl.results.empty() || !cl.saveReplay.empty();
    const bool lapsEndTimeTrial = !cl.seconds && !cl.frames;
    auto replayShown = [] {
        const replay::ReplayManager* r = replay::ReplayManager::instance.Get();
        return r && r->completedLoops > 0;
    };
    long frames = 0;
    while (engine.KeepRunning() && !ShouldStop(cl, frames)) {
        engine.Frame(1.0f / 125.0f);
        ++frames;
        if (!replay::ReplayManager::playbackError.empty()) break;
        if (QuickRaceFailed(cl, frames)) {
            failed = true;
            return "";
        }
        if (plan.shown ? replayShown() : endWithRace && RaceIsOver(lapsEndTimeTrial)) {
            // A saved replay goes on a moment past the end, so that its playback (a step
            // behind the race) sees the last racer cross the line too.
            if (!plan.shown && !cl.saveReplay.empty()) {
                std::string endResults = ResultsJson(plan.scene, RaceModeName(cl), seed);
                const float until = Time::time + 0.5f;
                while (engine.KeepRunning() && Time::time < until)
                    engine.Frame(1.0f / 125.0f);
                return endResults;
            }
            break;
        }
    }
    return "";
}

/// Frames at the pace of the clock in a window, until the run is to stop; false when a quick
/// race had nothing to race.
bool RunWindowed(Engine& engine, const CommandLine& cl) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    long frames = 0;
    while (engine.KeepRunning() && !ShouldStop(cl, frames)) {
        auto now = Clock::now();
        float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine.Frame(dt);
        ++frames;
        if (!replay::ReplayManager::playbackError.empty()) break;
        if (QuickRaceFailed(cl, frames)) return false;
        // Without a target the window still keeps to 240 frames a second.
        int fps = Time::targetFrameRate > 0 ? Time::targetFrameRate : 240;
        std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                std::chrono::duration<double>(1.0 / fps)));
    }
    return true;
}

/// Writes the saved replay, the results and the screenshot asked for; 1 when any failed.
int WriteOutputs(const RunPlan& plan, Runtime& runtime, unsigned seed,
                 const std::string& endResults) {
    const CommandLine& cl = plan.cl;
    int status = 0;
    const std::string mode = RaceModeName(cl);
    // A replay shown gives what its playback measured: the race's own rules counted the laps,
    // times and places of the recorded racers (the results kept in the file are not trusted).
    const std::string resultsText =
        endResults.empty() ? ResultsJson(plan.scene, mode, seed) : endResults;
    if (!cl.saveReplay.empty())
        if (std::string bad = SaveRaceReplay(cl, plan.scene, mode, seed, resultsText);
            !bad.empty()) {
            std::fprintf(stderr, "leanline: %s\n", bad.c_str());
            status = 1;
        }
    if (!cl.results.empty()) {
        if (cl.results == "-") {
            std::fputs(resultsText.c_str(), stdout);
        } else {
            std::ofstream file(cl.results, std::ios::binary | std::ios::trunc);
            if (!(file << resultsText)) {
                std::fprintf(stderr, "leanline: cannot write the results to %s\n",
                             Utf8::Quoted(cl.results).c_str());
                status = 1;
            }
        }
    }
    if (!cl.screenshot.empty()) {
        Image frame;
        std::string error;
        RenderSystem* renderer = runtime.renderer();
        if (!renderer || !renderer->ReadFrame(frame)) {
            std::fprintf(stderr, "leanline: no frame was drawn, so there is no screenshot\n");
            status = 1;
        } else if (!SavePng(frame, cl.screenshot, &error)) {
            std::fprintf(stderr, "leanline: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

}  // namespace

int Run(const CommandLine& asked) {
    RunPlan plan;
    if (std::optional<int> ended = PlanRun(asked, plan)) return *ended;
    const CommandLine& cl = plan.cl;

    std::string prefsPath = cl.prefs.empty() ? Prefs::DefaultPath() : cl.prefs;
    std::string prefsError;
    if (!Prefs::Open(prefsPath, &prefsError)) return Fail(prefsError);

    const unsigned seed = cl.seed.value_or(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);
    if (cl.race) StoreQuickRace(cl);
    // The on-screen panel asked for is the one the garage would have stored.
    if (cl.controls == "touch") Prefs::SetString(data::kMobileControlType, "Touch");
    if (cl.controls == "tilt") Prefs::SetString(data::kMobileControlType, "Tilt");

    const RuntimeOptions options = RuntimeOptionsFor(cl);
    Runtime runtime(options);
    if (!runtime.ok() && options.offscreenDrawing) {
        Prefs::Close();
        return Fail("--screenshot needs a display to draw on (" + runtime.error() + ")");
    }
    if (!runtime.ok()) {
        std::fprintf(stderr, "leanline: %s (try --headless)\n", runtime.error().c_str());
        return 1;
    }
    // A window without any font would show a game no one can read: its one line has named
    // the file, and the run stops.
    if (!cl.headless && !Font::Default()) return CloseStore(kExitFailed);
    Engine& engine = runtime.engine();
    AddAdService(engine, cl.ads, cl.headless, seed);
    if (!engine.LoadSceneNow(plan.scene))
        return Fail(SceneManager::UnknownSceneMessage(plan.scene));
    replay::ReplayManager::pendingPlayback = plan.shown;
    replay::ReplayManager::playbackError.clear();

    bool failed = false;
    std::string endResults;
    if (cl.headless)
        endResults = RunHeadless(engine, plan, seed, failed);
    else
        failed = !RunWindowed(engine, cl);
    if (failed) return 1;
    if (!replay::ReplayManager::playbackError.empty()) {
        Prefs::Close();
        return Fail(replay::ReplayManager::playbackError);
    }
    return CloseStore(WriteOutputs(plan, runtime, seed, endResults));
}

int Main(int argc, const char* const* argv) {
    ParseResult parsed = ParseCommandLine(argc, argv);
    if (!parsed.options) {
        if (!parsed.output.empty()) std::fputs(parsed.output.c_str(), stdout);
        if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return parsed.exitCode;
    }
    return Run(*parsed.options);
}

}  // namespace app
