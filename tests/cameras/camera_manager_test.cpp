/*
 * Checks which camera draws and where the single audio listener sits as the camera manager
 * switches between the starting grid, player and cinematic views. Activation works on the
 * manager's camera list: it turns the chosen camera on, the other listed ones off, and moves the
 * listener under the chosen one. The later tests step the view control, in a replay and outside
 * one, through the player camera's view points. Scenes come from CameraScene, whose Build must run
 * before its cameras are used.
 */
#include <gtest/gtest.h>

#include "camera_scene.h"
#include "engine/audio/audio_listener.h"

namespace cameras_test {
namespace {

using cameras::CameraMode;

TEST(CameraManager, ActivatingAnUnassignedCameraChangesNothing) {
    CameraScene s;
    Camera* extra = nullptr;
    s.Build({}, false, [&] { extra = GameObject::Create("Extra")->AddComponent<Camera>(); });
    // Only the player camera is assigned; the others exist but the manager does not know them.
    s.manager->startingGridCamera = nullptr;
    s.manager->cinematicCamera = nullptr;
    s.manager->cameraList = {extra, s.player};
    s.manager->ActivatePlayerCamera();
    s.harness.Step();
    // Activating the player camera has switched this one off. Turning it on again makes it a
    // probe: a later activation that got as far as the list would switch it off once more.
    extra->SetEnabled(true);
    Transform* ear = s.manager->audioListener->transform();

    s.manager->ActivateStartingGridCamera();
    s.manager->ActivateCinematicCamera();
    EXPECT_TRUE(extra->enabled());
    EXPECT_TRUE(s.player->enabled());
    EXPECT_EQ(ear->parent(), s.player->transform());
}

TEST(CameraManager, ListsRaceCamerasOnceAfterTheDesignersAndActivatesOneAtATime) {
    CameraScene s;
    Camera* extra = nullptr;
    Camera* minimap = nullptr;
    s.Build({}, false, [&] {
        extra = GameObject::Create("Extra")->AddComponent<Camera>();
        minimap = GameObject::Create("Minimap")->AddComponent<Camera>();
    });
    // The manager was created with its fields empty in this scene; set it up as a designer
    // would have (the player camera listed by hand too) and run creation again.
    s.manager->cameraList = {extra, s.player};
    s.manager->minimapCamera = minimap;
    s.manager->AddCamerasToCameraList();
    // Two cameras listed by hand plus the grid and cinematic ones. The minimap camera stays out of
    // the list, and that is what keeps it drawing beside whichever camera is active.
    ASSERT_EQ(s.manager->cameraList.size(), 4u);
    EXPECT_EQ(s.manager->cameraList[0].Get(), extra);
    EXPECT_EQ(s.manager->cameraList[1].Get(), s.player);
    EXPECT_EQ(s.manager->cameraList[2].Get(), s.grid);
    EXPECT_EQ(s.manager->cameraList[3].Get(), s.cinematic);

    struct Case {
        void (cameras::CameraManager::*activate)();
        Camera* CameraScene::*chosen;
    };
    for (Case c :
         {Case{&cameras::CameraManager::ActivateStartingGridCamera, &CameraScene::grid},
          Case{&cameras::CameraManager::ActivatePlayerCamera, &CameraScene::player},
          Case{&cameras::CameraManager::ActivateCinematicCamera, &CameraScene::cinematic}}) {
        // Switched on again in each round, so that finding it off proves the work of this
        // activation and not of an earlier one.
        extra->SetEnabled(true);
        (s.manager->*c.activate)();
        Camera* chosen = s.*c.chosen;
        SCOPED_TRACE(chosen->gameObject()->name);
        EXPECT_FALSE(extra->enabled());
        for (Camera* cam : {s.grid, s.player, s.cinematic})
            EXPECT_EQ(cam->enabled(), cam == chosen);
        EXPECT_TRUE(minimap->enabled());
        Transform* ear = s.manager->audioListener->transform();
        EXPECT_EQ(ear->parent(), chosen->transform());
        // A zero offset under the chosen camera makes the listener follow it without any update of
        // its own.
        EXPECT_EQ(ear->localPosition(), Vec3::zero);
        EXPECT_FLOAT_EQ(Quat::Angle(ear->rotation(), chosen->transform()->rotation()), 0.0f);
    }
}

TEST(CameraManager, SceneWithSeveralListenersEndsWithOnlyTheManagers) {
    CameraScene s;
    s.Build({}, false, [&] {
        for (const char* name : {"A", "B", "C"}) {
            GameObject* go = GameObject::Create(name);
            go->AddComponent<Camera>();
            go->AddComponent<AudioListener>();
        }
        GameObject* hidden = GameObject::Create("Hidden");
        hidden->AddComponent<AudioListener>();
        // An inactive object is easily missed by a search, so its listener checks that the
        // clean-up reaches those too. The count below passes true for the same reason, to include
        // inactive objects.
        hidden->SetActive(false);
    });
    s.harness.Step();
    const auto listeners = FindObjectsOfType<AudioListener>(true);
    ASSERT_EQ(listeners.size(), 1u);
    EXPECT_EQ(listeners.front(), s.manager->audioListener.Get());
    EXPECT_EQ(listeners.front()->gameObject()->name, "AudioListener");
    EXPECT_EQ(AudioListener::Active(), s.manager->audioListener.Get());
    // Only the components went, not the objects they were on.
    EXPECT_NE(GameObject::Find("A"), nullptr);
}

/// The cameras that show after each press of the replay view control.
std::vector<std::string> ReplayCycle(CameraScene& s, int presses) {
    std::vector<std::string> shown;
    for (int i = 0; i < presses; ++i) {
        s.manager->SwicthBetweenReplayCameras();
        s.harness.Step();
        if (s.cinematic->enabled()) {
            shown.push_back("cinematic");
        } else if (s.player->enabled()) {
            // Indexed by the numeric value of CameraMode, so the names must stay in the order of
            // the enum.
            const char* modes[] = {"chase", "fixed", "first person"};
            // The index is -1 in the chase view and then adds nothing; a view point adds its
            // number, as in "fixed 0".
            shown.push_back(std::string(modes[static_cast<int>(s.view->cameraMode)]) +
                            (s.view->index >= 0 ? " " + std::to_string(s.view->index) : ""));
        } else {
            shown.push_back("none");
        }
    }
    return shown;
}

TEST(CameraManager, ReplayViewControlWalksCinematicChaseViewPointsAndBack) {
    struct Case {
        std::vector<CameraMode> views;
        std::vector<std::string> expected;
    };
    // The first view point is given the Chase mode yet is expected to show as "fixed 0": only
    // index -1 is the real chase view. Without view points the control just alternates between
    // chase and cinematic.
    const Case cases[] = {
        {{CameraMode::Chase, CameraMode::FirstPerson},
         {"chase", "fixed 0", "first person 1", "cinematic", "chase", "fixed 0"}},
        {{}, {"chase", "cinematic", "chase", "cinematic"}},
    };
    for (const Case& c : cases) {
        CameraScene s;
        s.Build(c.views);
        // Makes the player camera believe a replay is running, which brings the cinematic camera
        // into the cycle.
        CameraScene::PlayerCamera::replayPlaying = [] { return true; };
        s.harness.Step();
        // Starting from the cinematic camera makes "chase" the first press's result.
        s.manager->ActivateCinematicCamera();
        EXPECT_EQ(ReplayCycle(s, static_cast<int>(c.expected.size())), c.expected);
    }
}

TEST(CameraManager, ViewPointsWrapToTheChaseViewOutsideAReplay) {
    CameraScene s;
    s.Build({CameraMode::Fixed, CameraMode::FirstPerson});
    s.manager->ActivatePlayerCamera();
    s.harness.Step();
    std::vector<CameraMode> modes;
    // Two view points and one more press, which must return to the chase view at index -1 and not
    // pass on to the cinematic camera.
    for (int i = 0; i < 3; ++i) {
        s.view->SwitchCameras();
        modes.push_back(s.view->cameraMode);
    }
    EXPECT_EQ(modes, (std::vector<CameraMode>{CameraMode::Fixed, CameraMode::FirstPerson,
                                              CameraMode::Chase}));
    EXPECT_EQ(s.view->index, -1);
    EXPECT_TRUE(s.player->enabled());
    EXPECT_FALSE(s.cinematic->enabled());
}

}  // namespace
}  // namespace cameras_test
