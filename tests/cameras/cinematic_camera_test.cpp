/*
 * Checks how the cinematic camera cuts between fixed spots and picks its field of view, then how
 * the minimap's camera and display follow the racers. The scene tests build on CameraScene, which
 * puts the vehicle at the origin and runs the test's lambda before it adds the manager. They then
 * move the vehicle, step the harness and read the result, because the components react during a
 * frame. The field of view test needs no scene, as it calls a static function.
 */
#include <gtest/gtest.h>

#include "camera_scene.h"
#include "cameras/cinematic_camera.h"
#include "cameras/minimap_display.h"
#include "cameras/minimap_follow_target.h"
#include "engine/render/overlay.h"
#include "engine/render/render_system.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "race/statistics.h"

namespace cameras_test {
namespace {

using cameras::CinematicCamera;

struct FilmScene {
    /// Spots at these positions under one parent (one of them nested a level deeper).
    void Build(const std::vector<Vector3>& spots, bool withParent = true) {
        // The lambda runs once the scene's cameras exist, so `s.cinematic` is usable here, and
        // before the first frame, so the spots are in place by then.
        s.Build({}, false, [&] {
            film = s.cinematic->gameObject()->AddComponent<CinematicCamera>();
            if (!withParent) return;
            GameObject* parent = GameObject::Create("Spots");
            // The parent stands far off while the spots are set in world space, so using local
            // positions, or taking the parent for a spot, would give other results.
            parent->transform()->SetPosition(Vector3(0, 0, 500));
            Transform* holder = parent->transform();
            for (size_t i = 0; i < spots.size(); ++i) {
                GameObject* spot = GameObject::Create("Spot", holder);
                spot->transform()->SetPosition(spots[i]);
                // From the second spot on, the spots hang under the first one, so a search through
                // direct children alone would find just one of three.
                if (i == 0) holder = spot->transform();
            }
            film->CameraPositionsParent = parent->transform();
        });
        // Matches no spot, so a camera left alone can be told from one that has cut.
        s.cinematic->transform()->SetPosition(Vector3(-7, 3, -9));
        s.harness.Step();
    }
    CameraScene s;
    CinematicCamera* film = nullptr;
};

TEST(CinematicCamera, CutsToTheNearestSpotInTheSameFrame) {
    FilmScene f;
    // The last two spots coincide, so only the pointer comparison below shows which of them won
    // the tie.
    f.Build({Vector3(0, 4, 20), Vector3(100, 4, 20), Vector3(100, 4, 20)});
    ASSERT_EQ(f.film->cameraPositions.size(), 3u);
    EXPECT_EQ(f.s.cinematic->transform()->position(), Vector3(0, 4, 20));

    // From x = 80 the first spot is about 82.6 away, sqrt(6400 + 16 + 400), and the other two
    // about 28.6, so the choice must change.
    f.s.vehicle->SetPosition(Vector3(80, 0, 0));
    f.s.harness.Step();
    // The first of two equally near spots, straight away, aimed at the vehicle.
    EXPECT_EQ(f.film->closestPosition.Get(), f.film->cameraPositions[1].Get());
    EXPECT_EQ(f.s.cinematic->transform()->position(), Vector3(100, 4, 20));
    EXPECT_LT(
        Vec3::Angle(f.s.cinematic->transform()->forward(), Vector3(80, 0, 0) - Vector3(100, 4, 20)),
        0.01f);
}

TEST(CinematicCamera, WithoutSpotsKeepsStillAndKeepsItsFieldOfView) {
    // Without a parent, and with a parent that has no children.
    for (bool withParent : {false, true}) {
        FilmScene f;
        f.Build({}, withParent);
        f.s.vehicle->SetPosition(Vector3(40, 0, 0));
        f.s.harness.Step(30);
        EXPECT_EQ(f.s.cinematic->transform()->position(), Vector3(-7, 3, -9));
        EXPECT_FLOAT_EQ(f.s.cinematic->fieldOfView, 60.0f);
        EXPECT_EQ(f.film->GetClosestCameraPosition(), nullptr);
    }
}

TEST(CinematicCamera, ZoomsInWithDistance) {
    struct Case {
        float metres, fov;
    };
    // The expected angles fit 60 - 900 / metres with a floor of 30: 60 m gives 60 - 15 = 45 and
    // 3000 m gives 59.7, while 30 m and less, zero included, stay at 30.
    for (Case c : {Case{0, 30}, Case{10, 30}, Case{30, 30}, Case{60, 45}, Case{3000, 59.7f}})
        EXPECT_NEAR(CinematicCamera::WantedFieldOfView(c.metres), c.fov, 0.01f) << c.metres;
}

TEST(MinimapFollowTarget, FollowsOnlyWhatItIsToldTo) {
    struct Case {
        bool position, rotation;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        CameraScene s;
        cameras::MinimapFollowTarget* follow = nullptr;
        s.Build({}, false, [&] {
            GameObject* cam = GameObject::Create("Map");
            cam->transform()->SetPositionAndRotation(Vector3(1, 50, 2), Quat::Euler(80, 0, 0));
            follow = cam->AddComponent<cameras::MinimapFollowTarget>();
            follow->followPosition = c.position;
            follow->followRotation = c.rotation;
        });
        s.vehicle->SetPositionAndRotation(Vector3(30, 4, -20), Quat::Euler(0, 40, 0));
        s.harness.Step();
        const Transform* t = follow->transform();
        // When the position is followed, x and z come from the vehicle but the height becomes 100,
        // neither the vehicle's 4 nor the camera's own 50.
        EXPECT_EQ(t->position(), c.position ? Vector3(30, 100, -20) : Vector3(1, 50, 2));
        EXPECT_NEAR(t->eulerAngles().x, 80.0f, 0.01f);
        EXPECT_NEAR(t->eulerAngles().y, c.rotation ? 40.0f : 0.0f, 0.01f);
    }
}

TEST(MinimapDisplay, ShowsTheCameraTextureWithAMarkerPerRacerOnlyWhileTheCameraIsOn) {
    CameraScene s;
    Camera* map = nullptr;
    cameras::MinimapDisplay* display = nullptr;
    s.Build({}, false, [&] {
        map = GameObject::Create("Minimap")->AddComponent<Camera>();
        map->transform()->SetPositionAndRotation(Vector3(0, 100, 0), Quat::Euler(90, 0, 0));
        map->orthographic = true;
        // Half the height of the view, and half its width too because the texture is square. A
        // marker's place is therefore 0.5 + offset / 100: x = 25 gives 0.75.
        map->orthographicSize = 50.0f;
        map->targetTexture = std::make_shared<RenderTexture>(128, 128);
        for (Vector3 p : {Vector3(25, 0, 0), Vector3(0, 0, 25), Vector3(900, 0, -900)}) {
            GameObject* racer = GameObject::Create("Opponent");
            racer->transform()->SetPosition(p);
            racer->AddComponent<race::Statistics>();
        }
        ui::Canvas* canvas = ui::build::CanvasObject("MinimapCanvas");
        GameObject* go = GameObject::Create("Minimap", canvas->transform());
        ui::build::Rect(go)->Place(Vector2(1, 1), Vector2(0, 0), Vector2(300));
        display = go->AddComponent<cameras::MinimapDisplay>();
        display->minimapCamera = map;
    });
    // Added after the three opponents, so the player is expected as the last marker, index 3.
    s.vehicle->gameObject()->AddComponent<race::Statistics>();
    s.vehicle->SetPosition(Vector3(-10, 0, -10));
    s.harness.Step();

    const auto markers = display->Markers();
    ASSERT_EQ(markers.size(), 4u);
    // East is right and north is up; a racer far off is pinned to the corner it lies towards.
    EXPECT_NEAR(markers[0].position.x, 0.75f, 1e-4f);
    EXPECT_NEAR(markers[0].position.y, 0.5f, 1e-4f);
    EXPECT_NEAR(markers[1].position.x, 0.5f, 1e-4f);
    EXPECT_NEAR(markers[1].position.y, 0.75f, 1e-4f);
    EXPECT_EQ(markers[2].position, Vector2(1.0f, 0.0f));
    EXPECT_TRUE(markers[3].player);
    EXPECT_NEAR(markers[3].position.x, 0.4f, 1e-4f);

    auto drawnTextures = [&] {
        OverlayDrawList list;
        Overlay::Build(list, 1280, 720);
        int n = 0;
        for (const auto& b : list.batches)
            n += b.texture == map->targetTexture.get() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(drawnTextures(), 1);
    // No frame is stepped before the next count, so the display has to notice the disabled camera
    // while the overlay is being built.
    map->SetEnabled(false);
    EXPECT_EQ(drawnTextures(), 0);
}

}  // namespace
}  // namespace cameras_test
