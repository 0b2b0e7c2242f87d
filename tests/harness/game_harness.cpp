#include "harness/game_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "content/content.h"
#include "engine/platform/prefs.h"
#include "harness/game_globals.h"

namespace testing_support {

using namespace engine;

GameHarness::GameHarness(unsigned seed, const RuntimeOptions& options) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "leanline-test-XXXXXX").string();
    // mkdtemp writes the final name into the string; on failure tempDir_ stays empty and the
    // destructor removes nothing.
    if (char* dir = mkdtemp(pattern.data())) tempDir_ = dir;
    prefsPath_ = tempDir_ + "/prefs.db";
    std::string error;
    if (!Prefs::Open(prefsPath_, &error)) ADD_FAILURE() << error;
    Random::InitState(seed);
    Log::SetEchoLevel(LogLevel::Warning);
    log_ = std::make_unique<LogCapture>();
    content::RegisterAll();
    runtime_ = std::make_unique<Runtime>(options);
}

GameHarness::~GameHarness() {
    runtime_.reset();
    log_.reset();
    Prefs::Close();
    // The next test in this program starts from what a freshly started game has.
    ResetGameGlobals();
    std::error_code ec;
    if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ec);
}

void GameHarness::LoadScene(const std::string& name) {
    ASSERT_TRUE(engine().LoadSceneNow(name)) << "scene " << name;
}

Scene* GameHarness::BuildScene(const std::string& name, const std::function<void()>& build) {
    Scene* scene = engine().NewEmptyScene(name);
    engine().BuildInto(scene, build, true);
    return scene;
}

void GameHarness::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i)
        engine().Frame(dt);
}

void GameHarness::StepSeconds(float seconds) {
    // The 0.1 ms of slack keeps float rounding in the summed time from costing an extra frame.
    float end = Time::time + seconds - 1e-4f;
    while (Time::time < end)
        engine().Frame(1.0f / 125.0f);
}

bool GameHarness::StepUntil(const std::function<bool()>& pred, float maxSeconds) {
    float end = Time::unscaledTime + maxSeconds;
    while (Time::unscaledTime < end) {
        if (pred()) return true;
        engine().Frame(1.0f / 125.0f);
    }
    // The last frame may have made pred true after the loop's own check.
    return pred();
}

}  // namespace testing_support
