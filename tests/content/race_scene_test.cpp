#include <gtest/gtest.h>

#include "content/content.h"
#include "control/player_control.h"
#include "content/track/track_scene.h"
#include "engine/physics/rigidbody.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/progress_tracker.h"

namespace {

using namespace engine;

TEST(RaceSceneTest, RacersLeaveTheGridAndRideTheRoute) {
    testing_support::GameHarness game;
    content::RegisterAll();
    // Every racer AI-driven, the player too.
    control::PlayerControl::autopilot = true;
    const auto& tracks = content::RegisteredTracks();
    ASSERT_FALSE(tracks.empty());
    game.LoadScene(tracks.front().name);
    game.Step();
    auto racers = race::RaceManager::Racers();
    ASSERT_GE(racers.size(), 2u);
    ASSERT_TRUE(game.StepUntil(
        [] { return race::RaceManager::instance && race::RaceManager::instance->raceStarted; },
        20.0f));
    game.StepSeconds(20.0f);
    for (race::Statistics* s : racers) {
        auto* tracker = s->GetComponent<race::ProgressTracker>();
        EXPECT_GT(tracker->progressDistance, 150.0f) << s->racerDetails.racerName;
    }
    control::PlayerControl::autopilot = false;
}

}  // namespace
