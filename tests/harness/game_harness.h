#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/core.h"
#include "engine/runtime/runtime.h"

namespace testing_support {

/// A throw-away headless game for one test: a fresh engine with its services, a preference
/// store in a temporary file, a seeded random generator and a capture of every log line. When
/// it goes, the game's process-wide settings go back to their start values (`ResetGameGlobals`),
/// so that tests pass in any order.
class GameHarness {
  public:
    /// `options` picks the services (headless by default; drawing tests ask for a window).
    explicit GameHarness(unsigned seed = 1, const engine::RuntimeOptions& options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    engine::Engine& engine() { return runtime_->engine(); }
    engine::Runtime& runtime() { return *runtime_; }
    engine::LogCapture& log() { return *log_; }
    const std::string& prefsPath() const { return prefsPath_; }
    /// A fresh temporary folder for files the test makes; removed with the harness.
    const std::string& tempDir() const { return tempDir_; }

    /// Loads a registered scene now; fails the test if it is unknown.
    void LoadScene(const std::string& name);
    /// Replaces the active scene by one built by `build`, with Awake after the build as for a
    /// loaded scene.
    engine::Scene* BuildScene(const std::string& name, const std::function<void()>& build);

    /// Runs frames of `dt` seconds of wall time.
    void Step(int frames = 1, float dt = 1.0f / 125.0f);
    /// Runs frames of 1/125 s until `seconds` of game time have passed (needs time scale > 0).
    void StepSeconds(float seconds);
    /// Runs frames until pred holds or maxSeconds of unscaled time pass; true if it held.
    bool StepUntil(const std::function<bool()>& pred, float maxSeconds);

  private:
    std::string tempDir_;
    std::string prefsPath_;
    std::unique_ptr<engine::LogCapture> log_;
    std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace testing_support
