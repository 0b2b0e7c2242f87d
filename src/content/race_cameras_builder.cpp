#include "content/race_cameras_builder.h"

#include <memory>

#include "cameras/camera_manager.h"
#include "cameras/child_camera_position.h"
#include "cameras/cinematic_camera.h"
#include "cameras/minimap_display.h"
#include "cameras/minimap_follow_target.h"
#include "cameras/player_camera.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"

namespace content {

using namespace engine;

namespace {

/// Pixels per side of the minimap's render texture.
constexpr int kMinimapTextureSize = 512;
/// Side of the minimap on the 1080-high reference canvas, and its gap to the screen edges.
constexpr float kMinimapSide = 300.0f;
constexpr float kMinimapMargin = 24.0f;

Camera* CameraObject(const std::string& name, const Vector3& position, const Quaternion& rotation) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPositionAndRotation(position, rotation);
    auto* camera = go->AddComponent<Camera>();
    camera->farClipPlane = 2500.0f;
    return camera;
}

void ViewPoint(Transform* parent, const std::string& name, const Vector3& local, float pitch,
               cameras::CameraMode mode) {
    GameObject* point = GameObject::Create(name, parent);
    point->transform()->SetLocalPosition(local);
    point->transform()->SetLocalRotation(Quat::Euler(pitch, 0.0f, 0.0f));
    point->AddComponent<cameras::ChildCameraPosition>()->mode = mode;
}

}  // namespace

GameObject* BuildRaceCameras(const RaceCameraSetup& setup) {
    // The grid's middle and heading decide where the grid camera stands.
    Vector3 centre(0.0f);
    Quaternion heading = Quat::identity;
    if (!setup.gridSlots.empty()) {
        for (const CameraPose& slot : setup.gridSlots)
            centre += slot.position;
        centre /= static_cast<float>(setup.gridSlots.size());
        heading = setup.gridSlots.front().rotation;
    }
    const Vector3 forward = heading * Vec3::forward;
    const Vector3 right = heading * Vec3::right;

    // Ahead of the grid and to one side, high enough to see every row.
    Camera* grid =
        CameraObject("StartingGridCamera",
                     centre + forward * 16.0f + right * 7.0f + Vector3(0, 5.5f, 0), Quat::identity);
    grid->transform()->LookAt(centre + Vector3(0, 0.8f, 0));
    grid->fieldOfView = 55.0f;

    const Vector3 firstSlot = setup.gridSlots.empty() ? centre : setup.gridSlots.front().position;
    Camera* player =
        CameraObject("PlayerCamera", firstSlot - forward * 5.0f + Vector3(0, 1.5f, 0), heading);
    player->gameObject()->tag = "MainCamera";
    player->fieldOfView = 62.0f;
    player->nearClipPlane = 0.1f;
    player->gameObject()->AddComponent<cameras::PlayerCamera>();

    Camera* cinematic = CameraObject("CinematicCamera", centre + Vector3(0, 8.0f, 0), heading);
    cinematic->gameObject()->AddComponent<cameras::CinematicCamera>()->CameraPositionsParent =
        setup.cameraSpots;

    // Straight down, north up, in a texture that the interface shows.
    Camera* minimap =
        CameraObject("MinimapCamera", centre + Vector3(0, 100.0f, 0), Quat::Euler(90, 0, 0));
    minimap->orthographic = true;
    minimap->orthographicSize = setup.minimapHalfSize;
    minimap->farClipPlane = 400.0f;
    minimap->clearFlags = CameraClearFlags::SolidColor;
    minimap->backgroundColor = Color(0.1f, 0.16f, 0.1f, 1.0f);
    // The road, the land and the water; at this scale a racer or a tree is a pixel, so each
    // racer gets a marker on top instead. The view moves slowly: a new picture every fourth
    // frame is enough.
    minimap->cullingMask = Layers::GetMask({"Track", "Water", "Minimap"});
    minimap->renderEveryNthFrame = 4;
    minimap->targetTexture =
        std::make_shared<RenderTexture>(kMinimapTextureSize, kMinimapTextureSize, 24);
    auto* follow = minimap->gameObject()->AddComponent<cameras::MinimapFollowTarget>();
    follow->followPosition = true;
    follow->height = 100.0f;
    // The race switches it on when the racing starts.
    minimap->SetEnabled(false);

    // The racers' map markers are for the overhead map alone.
    const int mapOnly = 1 << Layers::NameToLayer("Minimap");
    for (Camera* view : {grid, player, cinematic})
        view->cullingMask &= ~mapOnly;

    // Every camera but the first activated one stays dark until the race picks one.
    grid->SetEnabled(false);
    cinematic->SetEnabled(false);

    ui::Canvas* canvas = ui::build::CanvasObject("MinimapCanvas", 5);
    GameObject* map = GameObject::Create("Minimap", canvas->transform());
    // Bottom left: the top corners hold the standings and the lap times, the bottom right the
    // speedometer.
    ui::build::Rect(map)->Place(Vector2(0.0f, 0.0f), Vector2(kMinimapMargin, kMinimapMargin),
                                Vector2(kMinimapSide));
    auto* display = map->AddComponent<cameras::MinimapDisplay>();
    display->minimapCamera = minimap;
    display->raycastTarget = false;

    GameObject* managerObject = GameObject::Create("CameraManager");
    auto* manager = managerObject->AddComponent<cameras::CameraManager>();
    manager->startingGridCamera = grid;
    manager->playerCamera = player;
    manager->cinematicCamera = cinematic;
    manager->minimapCamera = minimap;
    return managerObject;
}

void AddBikeViewPoints(Transform* chassis) {
    if (!chassis) return;
    // Low over the tank, in front of the helmet, looking through the screen: the onboard shot.
    ViewPoint(chassis, "TankView", Vector3(0.0f, 1.24f, 0.4f), 0.0f, cameras::CameraMode::Fixed);
    // Just in front of the visor, looking a little down the road.
    ViewPoint(chassis, "HelmetView", Vector3(0.0f, 1.44f, 0.31f), 8.0f,
              cameras::CameraMode::FirstPerson);
}

void AddCarViewPoints(Transform* body) {
    if (!body) return;
    ViewPoint(body, "BonnetView", Vector3(0.0f, 1.05f, 1.0f), 3.0f, cameras::CameraMode::Fixed);
    ViewPoint(body, "HelmetView", Vector3(-0.35f, 1.22f, -0.1f), 5.0f,
              cameras::CameraMode::FirstPerson);
}

}  // namespace content
