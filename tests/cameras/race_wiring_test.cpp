#include <gtest/gtest.h>

#include <cmath>

#include "camera_scene.h"
#include "content/race_assembly.h"
#include "control/input_manager.h"
#include "control/player_control.h"
#include "harness/input_script.h"
#include "race/checkpoint_container.h"
#include "race/progress_tracker.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/spawnpoint_container.h"
#include "race/statistics.h"
#include "race/waypoint_circuit.h"
#include "vehicles/car_controller.h"

namespace cameras_test {
namespace {

using race::RaceManager;
using State = RaceManager::RaceState;

/// A ring race with the race cameras, a minimap camera and one keyboard-driven player whose
/// vehicle has one view point.
struct CameraRace {
    CameraRace() {
        // These flags are static and outlive a test, so they are set here in case an earlier one
        // left them changed.
        RaceManager::isNext = false;
        control::PlayerControl::autopilot = false;
        Resources::RegisterTemplate("PlayerVehicles/CameraBike", [] {
            GameObject* root = GameObject::Create("Rider");
            root->tag = "Player";
            root->AddComponent<race::Statistics>();
            root->AddComponent<race::ProgressTracker>();
            root->AddComponent<vehicles::Car_Controller>();
            auto* input = root->AddComponent<control::PlayerControl>();
            // Fixes the input to the keyboard and turns detection off, so the result does not
            // depend on the machine running the test.
            input->inputType = control::InputTypes::Desktop;
            input->autoDetect = false;
            GameObject* point = GameObject::Create("Helmet", root->transform());
            point->AddComponent<cameras::ChildCameraPosition>()->mode =
                cameras::CameraMode::FirstPerson;
            return root;
        });
        Resources::SetAssetsDir(s.harness.tempDir());
    }
    // The assets directory is shared by the whole process. This body runs before the member `s` is
    // destroyed, so the setting no longer points at the harness's directory when that goes.
    ~CameraRace() { Resources::SetAssetsDir(""); }

    void Build(bool showStartingGrid) {
        s.withVehicle = false;
        s.Build({}, false, [&] {
            GameObject* route = GameObject::Create("Route");
            route->AddComponent<race::WaypointCircuit>();
            for (int i = 0; i < 12; ++i) {
                const float a = 2.0f * Mathf::PI * i / 12;
                GameObject::Create("Node", route->transform())
                    ->transform()
                    ->SetPosition(Vector3(std::sin(a) * 50, 0, -std::cos(a) * 50));
            }
            GameObject* grid = GameObject::Create("Grid");
            grid->AddComponent<race::SpawnpointContainer>();
            GameObject* slot = GameObject::Create("Slot", grid->transform());
            slot->transform()->SetPositionAndRotation(Vector3(-6, 0, -50), Quat::Euler(0, 90, 0));
            GameObject::Create("Checkpoints")->AddComponent<race::CheckpointContainer>();
            GameObject::Create("Input")->AddComponent<control::InputManager>();
            GameObject::Create("Standings")->AddComponent<race::RankManager>();
            minimap = GameObject::Create("Minimap")->AddComponent<Camera>();
            race = GameObject::Create("RaceManager")->AddComponent<RaceManager>();
            race->parts = &content::RaceAssembly::Shared();
            race->playerCar = Resources::Load("PlayerVehicles/CameraBike");
            race->totalRacers = 1;
            race->showStartingGrid = showStartingGrid;
        });
        s.manager->minimapCamera = minimap;
        s.harness.Step();
    }

    CameraScene s;
    RaceManager* race = nullptr;
    Camera* minimap = nullptr;
};

TEST(CameraRaceWiring, GridCameraOnTheGridPlayerCameraFromTheCountdownMinimapOnlyWhileRacing) {
    CameraRace r;
    r.Build(true);
    EXPECT_TRUE(r.s.grid->enabled());
    EXPECT_FALSE(r.s.player->enabled());
    EXPECT_FALSE(r.minimap->enabled());

    // Starts the countdown directly, without waiting for the grid to finish; a single frame of it
    // must switch the cameras.
    r.race->StartCoroutine(r.race->Countdown(r.race->countdownDelay));
    r.s.harness.Step();
    EXPECT_TRUE(r.s.player->enabled());
    EXPECT_FALSE(r.s.grid->enabled());
    EXPECT_TRUE(r.minimap->enabled());

    // Pausing hides the map and resuming brings it back, with the game time stopped between.
    r.race->PauseRace();
    r.s.harness.Step(3);
    EXPECT_FALSE(r.minimap->enabled());
    // The same call toggles: the first one paused the race and this one resumes it.
    r.race->PauseRace();
    r.s.harness.Step();
    EXPECT_TRUE(r.minimap->enabled());

    // Racing comes last, after three states that hide the map, so its check shows the map coming
    // back and not merely staying on.
    for (State state : {State::Complete, State::KnockedOut, State::Replay, State::Racing}) {
        r.race->SwitchRaceState(state);
        r.s.harness.Step();
        EXPECT_EQ(r.minimap->enabled(), state == State::Racing) << static_cast<int>(state);
    }
}

TEST(CameraRaceWiring, KeysDriveViewsLooksAndOrbitAndDisabledInputClearsTheLooks) {
    CameraRace r;
    r.Build(false);
    testing_support::InputScript input(r.s.harness);
    cameras::PlayerCamera* cam = r.s.view;

    input.HoldKey(KeyCode::V, 1);
    EXPECT_EQ(cam->cameraMode, cameras::CameraMode::FirstPerson);
    // With a single view point the second press wraps round to the chase view.
    input.HoldKey(KeyCode::V, 1);
    EXPECT_EQ(cam->cameraMode, cameras::CameraMode::Chase);

    struct Case {
        std::vector<KeyCode> keys;
        bool left, right, back;
    };
    // Q and E together also count as looking back, with all three flags set, whereas C sets the
    // back flag alone.
    const Case cases[] = {{{KeyCode::Q}, true, false, false},
                          {{KeyCode::E}, false, true, false},
                          {{KeyCode::Q, KeyCode::E}, true, true, true},
                          {{KeyCode::C}, false, false, true}};
    for (const Case& c : cases) {
        for (KeyCode k : c.keys)
            input.events().Press(k);
        r.s.harness.Step();
        EXPECT_EQ(cam->lookLeft, c.left);
        EXPECT_EQ(cam->lookRight, c.right);
        EXPECT_EQ(cam->lookBack, c.back);
        for (KeyCode k : c.keys)
            input.events().Release(k);
        // Lets the release be read, so that no key carries over into the next case.
        r.s.harness.Step();
    }

    input.events().Press(KeyCode::Q);
    input.events().Press(KeyCode::C);
    r.s.harness.Step();
    // Without this the checks for cleared looks below could pass on flags that were never set.
    ASSERT_TRUE(cam->lookLeft && cam->lookBack);
    // The looks must be clear as soon as the call returns, before another frame. Q and C are still
    // held down, so the three frames after it show that held keys do not set them again.
    r.race->DisableRacerInput(GameObject::FindWithTag("Player"));
    EXPECT_FALSE(cam->lookLeft || cam->lookRight || cam->lookBack);
    r.s.harness.Step(3);
    EXPECT_FALSE(cam->lookLeft || cam->lookRight || cam->lookBack);
}

}  // namespace
}  // namespace cameras_test
