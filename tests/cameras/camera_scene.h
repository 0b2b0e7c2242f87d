#pragma once

#include <functional>
#include <vector>

#include "cameras/camera_manager.h"
#include "cameras/child_camera_position.h"
#include "cameras/player_camera.h"
#include "engine/core/core.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "harness/game_harness.h"

namespace cameras_test {

using namespace engine;

/// Frames of exactly 1/8 s, so that sums of frame times are exact.
inline constexpr float kEighth = 0.125f;

/// A hand-built scene: a player vehicle (optionally with view points and a rigid body) and the
/// race cameras with their manager.
struct CameraScene {
    explicit CameraScene(unsigned seed = 1) : harness(seed) { Time::timeScale = 1.0f; }
    ~CameraScene() {
        Time::timeScale = 1.0f;
        PlayerCamera::replayPlaying = nullptr;
    }

    using PlayerCamera = cameras::PlayerCamera;

    /// `views` lists the modes of the vehicle's view points; `extra` adds a designer-listed
    /// camera; `build` adds more to the scene.
    void Build(const std::vector<cameras::CameraMode>& views = {}, bool body = false,
               const std::function<void()>& build = {}) {
        harness.BuildScene("Cameras", [&] {
            if (withVehicle) BuildVehicle(views, body);
            grid = GameObject::Create("Grid")->AddComponent<Camera>();
            player = GameObject::Create("Player Camera")->AddComponent<Camera>();
            view = player->gameObject()->AddComponent<PlayerCamera>();
            cinematic = GameObject::Create("Cinematic")->AddComponent<Camera>();
            if (build) build();
            GameObject* m = GameObject::Create("CameraManager");
            manager = m->AddComponent<cameras::CameraManager>();
            manager->startingGridCamera = grid;
            manager->playerCamera = player;
            manager->cinematicCamera = cinematic;
        });
    }

    void BuildVehicle(const std::vector<cameras::CameraMode>& views, bool body) {
        GameObject* bike = GameObject::Create("Bike");
        bike->tag = "Player";
        vehicle = bike->transform();
        if (body) {
            rigid = bike->AddComponent<Rigidbody>();
            rigid->useGravity = false;
        }
        for (size_t i = 0; i < views.size(); ++i) {
            GameObject* point = GameObject::Create("View " + std::to_string(i), vehicle);
            point->transform()->SetLocalPosition(Vector3(0, 1.0f + i, 0.5f));
            point->AddComponent<cameras::ChildCameraPosition>()->mode = views[i];
        }
    }

    /// Off when the race spawns the player's vehicle itself.
    bool withVehicle = true;

    testing_support::GameHarness harness;
    Transform* vehicle = nullptr;
    Rigidbody* rigid = nullptr;
    Camera* grid = nullptr;
    Camera* player = nullptr;
    PlayerCamera* view = nullptr;
    Camera* cinematic = nullptr;
    cameras::CameraManager* manager = nullptr;
};

}  // namespace cameras_test
