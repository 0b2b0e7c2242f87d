/*
 * Loads registered tracks as whole scenes in the game harness and judges them after stepping
 * simulated time. With autopilot on, the racers must cover ground; with a key held, the player's
 * bike must gain speed; and the feet of the props must meet the land below them. Both riding tests
 * wait for the race manager to report the start before they measure. The autopilot flag is static,
 * so it is shared by the tests here and has to be off for the keyboard one.
 */
#include <gtest/gtest.h>

#include "content/content.h"
#include "control/player_control.h"
#include "content/track/track_scene.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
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
    // These pointers are used again after the race has run, so the racers must live as long as the
    // scene.
    auto racers = race::RaceManager::Racers();
    ASSERT_GE(racers.size(), 2u);
    ASSERT_TRUE(game.StepUntil(
        [] { return race::RaceManager::instance && race::RaceManager::instance->raceStarted; },
        20.0f));
    // Counted from the start of the race, so the wait before it takes nothing off the distance:
    // 150 in 20 seconds is an average of 7.5 per second.
    game.StepSeconds(20.0f);
    for (race::Statistics* s : racers) {
        auto* tracker = s->GetComponent<race::ProgressTracker>();
        EXPECT_GT(tracker->progressDistance, 150.0f) << s->racerDetails.racerName;
    }
    // The flag outlives the harness; left on, it would carry over into later tests in the same
    // process.
    control::PlayerControl::autopilot = false;
}

// On a desktop the player rides with the keyboard: the up arrow drives the bike off the grid.
TEST(RaceSceneTest, TheKeyboardRidesThePlayersBike) {
    testing_support::GameHarness game;
    content::RegisterAll();
    game.LoadScene(content::RegisteredTracks().front().name);
    ASSERT_TRUE(game.StepUntil(
        [] { return race::RaceManager::instance && race::RaceManager::instance->raceStarted; },
        20.0f));
    GameObject* player = GameObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    testing_support::InputScript input(game);
    input.HoldKey(KeyCode::UpArrow, 125 * 4);
    EXPECT_GT(Vec3::Magnitude(player->GetComponent<Rigidbody>()->velocity()), 10.0f);
}

// A prop stands on the land where it is, even where the land climbs away from the road or falls
// below it: nothing floats over the hills and nothing is buried in them.
TEST(RaceSceneTest, PropsStandOnTheLand) {
    testing_support::GameHarness game;
    content::RegisterAll();
    for (const auto& track : content::RegisteredTracks()) {
        SCOPED_TRACE(track.name);
        game.LoadScene(track.name);
        game.Step();
        GameObject* environment = GameObject::Find("Environment");
        ASSERT_NE(environment, nullptr);
        int checked = 0;
        for (int set = 0; set < environment->transform()->childCount(); ++set) {
            Transform* props = environment->transform()->GetChild(set);
            if (!props->gameObject()->activeSelf()) continue;
            for (int i = 0; i < props->childCount(); ++i) {
                if (props->GetChild(i)->gameObject()->name != "Prop") continue;
                const Vector3 foot = props->GetChild(i)->position();
                RaycastHit ground;
                // The ray starts 200 above the foot and is 400 long, so it finds land up to 200
                // above or below the prop. The mask keeps it to the Track layer.
                ASSERT_TRUE(Physics::Raycast(foot + Vector3(0, 200, 0), Vector3(0, -1, 0), ground,
                                             400.0f, Layers::GetMask({"Track"})))
                    << "no land under the prop at " << foot.x << ", " << foot.z;
                EXPECT_NEAR(ground.point.y, foot.y, 0.6f) << "prop at " << foot.x << ", " << foot.z;
                ++checked;
            }
        }
        // Without this count a scene with no active props would pass, as the loops would check
        // nothing.
        EXPECT_GT(checked, 20);
    }
}

}  // namespace
