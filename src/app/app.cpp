/*
 * Takes the parsed options through a whole run: content registration, checks, preferences, random
 * seed, runtime, ad service, first scene, frame loop, and at the end the results and the
 * screenshot. The order matters, since scenes must be registered before names are checked, and the
 * preference store must be open before a quick race is written into it. Refused options end the
 * run with status 2, while a runtime that cannot start in the window or an output that cannot be
 * written gives status 1.
 */
#include "app/app.h"

#include <fstream>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/ad_service_choice.h"
#include "app/quick_race.h"
#include "content/content.h"
#include "control/player_control.h"
#include "engine/core/core.h"
#include "engine/platform/prefs.h"
#include "engine/render/image_io.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "race/race_manager.h"

namespace app {
namespace {

using namespace engine;

// Returns the status instead of exiting, so callers can write `return Fail(...)` and their locals
// are still destroyed.
int Fail(const std::string& line) {
    std::fprintf(stderr, "leanline: %s\n", line.c_str());
    return 2;
}

/// Options whose feature this build does not have yet.
std::string NotYetBuilt(const CommandLine& cl) {
    return "";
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

}  // namespace

int Run(const CommandLine& cl) {
    if (std::string missing = NotYetBuilt(cl); !missing.empty()) return Fail(missing);

    // The AI takes the player's vehicle as soon as its controls start.
    control::PlayerControl::autopilot = cl.autopilot;
    // Comes before the lists and the scene checks below, which read what is registered here.
    content::RegisterAll();
    if (cl.listTracks || cl.listVehicles) {
        std::fputs((cl.listTracks ? TrackList() : std::string()).c_str(), stdout);
        std::fputs((cl.listVehicles ? VehicleList() : std::string()).c_str(), stdout);
        return 0;
    }
    std::string scene = cl.scene;
    if (cl.race) {
        if (!cl.scene.empty()) return Fail("--race and --scene cannot be used together");
        // Fills `scene` with the track's name only when all checks pass; the scene is then tested
        // like one given by `--scene`.
        if (std::string bad = CheckQuickRace(cl, &scene); !bad.empty()) return Fail(bad);
    } else if (!cl.track.empty() || !cl.mode.empty() || cl.laps || cl.opponents ||
               !cl.difficulty.empty() || !cl.vehicle.empty()) {
        // Race options without `--race` would have no effect, so they are refused rather than
        // ignored.
        return Fail("--track, --mode, --laps, --opponents, --difficulty and --vehicle need --race");
    }
    if (scene.empty()) {
        auto names = SceneManager::SceneNames();
        if (names.empty()) return Fail("no scenes are registered");
        scene = names.front();
    }
    if (!SceneManager::IsRegistered(scene)) return Fail(SceneManager::UnknownSceneMessage(scene));

    std::string prefsPath = cl.prefs.empty() ? Prefs::DefaultPath() : cl.prefs;
    std::string prefsError;
    if (!Prefs::Open(prefsPath, &prefsError)) return Fail(prefsError);

    // Without `--seed` the clock's tick count, cut to an unsigned, serves as the seed; it is kept
    // because the ad service and the results use the same number.
    const unsigned seed = cl.seed.value_or(
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    Random::InitState(seed);
    // Must follow `Prefs::Open` and precede the scene load, so the race scene finds its settings
    // in the store.
    if (cl.race) StoreQuickRace(cl);

    RuntimeOptions options;
    options.headless = cl.headless;
    options.gles = cl.gles;
    // A headless run still draws for a screenshot, into a hidden window.
    options.offscreenDrawing = cl.headless && !cl.screenshot.empty();
    // Nothing in the game observes a headless frame's culling and draw lists: skip them.
    options.drawWithoutDevice = false;
    Runtime runtime(options);
    if (!runtime.ok() && options.offscreenDrawing) {
        Prefs::Close();
        return Fail("--screenshot needs a display to draw on (" + runtime.error() + ")");
    }
    if (!runtime.ok()) {
        std::fprintf(stderr, "leanline: %s (try --headless)\n", runtime.error().c_str());
        return 1;
    }
    Engine& engine = runtime.engine();
    // Added before the first scene loads, so the service is in the engine when that scene's
    // components start.
    AddAdService(engine, cl.ads, cl.headless, seed);
    if (!engine.LoadSceneNow(scene)) return Fail(SceneManager::UnknownSceneMessage(scene));

    long frames = 0;
    if (cl.headless) {
        // Fixed frames of 1/125 s as fast as the machine allows.
        while (engine.KeepRunning() && !ShouldStop(cl, frames)) {
            // The step does not depend on the machine's speed: at normal time scale `--seconds 2`
            // takes about 2 * 125 = 250 frames.
            engine.Frame(1.0f / 125.0f);
            ++frames;
            // The end of the race stops the run only here, when results were asked for; a windowed
            // run goes on after it.
            if (!cl.results.empty() && RaceIsOver()) break;
        }
    } else {
        using Clock = std::chrono::steady_clock;
        // Each step is measured from one frame's start to the next, so it includes the sleep; the
        // first step is close to zero.
        auto last = Clock::now();
        while (engine.KeepRunning() && !ShouldStop(cl, frames)) {
            auto now = Clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            engine.Frame(dt);
            ++frames;
            // Without a target the window still keeps to 240 frames a second.
            int fps = Time::targetFrameRate > 0 ? Time::targetFrameRate : 240;
            // The deadline counts from the frame's start. At 50 frames a second the slot is 20 ms,
            // so a frame that took 5 ms sleeps about 15 ms, and one that took 25 ms does not
            // sleep.
            std::this_thread::sleep_until(now + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(1.0 / fps)));
        }
    }
    int status = 0;
    if (!cl.results.empty()) {
        // The option is only a fallback: when a race manager exists, its own race type is
        // reported, which matters for a scene started without `--mode`.
        std::string mode = cl.mode.empty() ? "Circuit" : cl.mode;
        if (auto* manager = race::RaceManager::instance.Get())
            mode = race::RaceTypeName(manager->_raceType);
        std::string text = ResultsJson(scene, mode, seed);
        if (cl.results == "-") {
            std::fputs(text.c_str(), stdout);
        } else {
            std::ofstream file(cl.results, std::ios::binary | std::ios::trunc);
            // A file that could not be opened fails this test too, because its stream is already
            // in a failed state. The run still goes on to the screenshot.
            if (!(file << text)) {
                std::fprintf(stderr, "leanline: cannot write the results to %s\n",
                             cl.results.c_str());
                status = 1;
            }
        }
    }
    if (!cl.screenshot.empty()) {
        Image frame;
        std::string error;
        RenderSystem* renderer = runtime.renderer();
        // The null test comes first, as a run may have no renderer.
        if (!renderer || !renderer->ReadFrame(frame)) {
            std::fprintf(stderr, "leanline: no frame was drawn, so there is no screenshot\n");
            status = 1;
        } else if (!SavePng(frame, cl.screenshot, &error)) {
            std::fprintf(stderr, "leanline: %s\n", error.c_str());
            status = 1;
        }
    }
    Prefs::Close();
    return status;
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
