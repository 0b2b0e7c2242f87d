/*
 * Checks the player camera's chase view, its fixed and first-person view points, and the angle
 * clamp they are compared with. A test builds a CameraScene, sets the camera's public look or
 * orbit fields directly instead of going through input, steps the harness and compares the
 * camera's transform with the vehicle or the view point. The view starts in chase, and
 * SwitchCameras moves it on to the first view point. Chase movement is eased, so those tests step
 * for seconds before they measure, and tests about exact timing step in eighths of a second.
 */
#include <gtest/gtest.h>

#include "camera_scene.h"
#include "cameras/cinematic_camera.h"
#include "cameras/orbit_around_camera.h"
#include "engine/physics/collider.h"

namespace cameras_test {
namespace {

using cameras::CameraMode;
using cameras::PlayerCamera;

// Leaves height out because the chase distance is kept in the ground plane: at distance 5 and
// height 1.5 the straight line to the vehicle would be about 5.2.
float HorizontalDistance(const Vector3& a, const Vector3& b) {
    return Vec3::Magnitude(Vector3(a.x - b.x, 0.0f, a.z - b.z));
}

TEST(PlayerCamera, ChaseDistanceGrowsWithSpeedUnlessTurnedOff) {
    struct Case {
        bool basedOnVelocity;
        float speed;
        float expected;
    };
    // A standing vehicle gives the base distance of 5 and a speed of 50 adds 2.5. With the option
    // off, the same speed adds nothing.
    for (Case c : {Case{true, 0.0f, 5.0f}, Case{true, 50.0f, 7.5f}, Case{false, 50.0f, 5.0f}}) {
        SCOPED_TRACE(c.speed);
        CameraScene s;
        s.Build({}, true);
        s.view->distanceBasedOnVelocity = c.basedOnVelocity;
        s.rigid->SetVelocity(Vector3(0, 0, c.speed));
        // Long enough for the eased distance to settle within the 0.01 allowed below.
        s.harness.StepSeconds(4.0f);
        EXPECT_NEAR(s.view->currentDistance, c.expected, 0.01f);
        EXPECT_NEAR(HorizontalDistance(s.player->transform()->position(), s.vehicle->position()),
                    s.view->currentDistance, 1e-3f);
        EXPECT_NEAR(s.view->velocityDir.z, c.speed, 1e-3f);
        // Behind the vehicle, at the chase height, aiming at the look point.
        EXPECT_LT(s.player->transform()->position().z, s.vehicle->position().z);
        EXPECT_NEAR(s.player->transform()->position().y, s.vehicle->position().y + 1.5f, 0.01f);
    }
}

TEST(PlayerCamera, LookBackWinsOverRightAndRightOverLeft) {
    struct Case {
        bool left, right, back;
        float offset;  // degrees from the vehicle's heading
    };
    // The mixed rows settle the priority: left with right gives right, and back beats both.
    const Case cases[] = {{true, false, false, -90.0f}, {false, true, false, 90.0f},
                          {true, true, false, 90.0f},   {false, true, true, 180.0f},
                          {true, true, true, 180.0f},   {false, false, false, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        CameraScene s;
        s.Build();
        s.vehicle->SetRotation(Quat::Euler(0, 30, 0));
        s.harness.Step();
        s.view->lookLeft = c.left;
        s.view->lookRight = c.right;
        s.view->lookBack = c.back;
        s.harness.StepSeconds(6.0f);
        // The wanted angle is compared tightly since it is set outright, while the camera's own
        // yaw below is eased towards it and gets half a degree. DeltaAngle treats angles a full
        // turn apart as equal, so -60 and 300 both pass for a look to the left.
        EXPECT_NEAR(Mathf::DeltaAngle(s.view->wantedRotationAngle, 30.0f + c.offset), 0.0f, 1e-3f);
        EXPECT_NEAR(Mathf::DeltaAngle(s.player->transform()->eulerAngles().y, 30.0f + c.offset),
                    0.0f, 0.5f);
    }
}

TEST(PlayerCamera, ReleasedLookSwingsBackAlongTheShorterArc) {
    CameraScene s;
    s.Build();
    s.harness.Step();
    s.view->lookRight = true;
    s.harness.StepSeconds(6.0f);
    s.view->lookRight = false;
    // The vehicle heads along 0 degrees, so the released view has to go from 90 down to 0. The
    // long way round would first climb towards 180 and fail the first check in the loop.
    float previous = s.player->transform()->eulerAngles().y;
    ASSERT_NEAR(previous, 90.0f, 0.5f);
    for (int i = 0; i < 300; ++i) {
        s.harness.Step();
        const float yaw = s.player->transform()->eulerAngles().y;
        // Never through the back half: it comes round the same side it went.
        ASSERT_LE(yaw, previous + 1e-3f);
        ASSERT_GE(yaw, -1e-3f);
        previous = yaw;
    }
    EXPECT_NEAR(previous, 0.0f, 0.5f);
}

TEST(PlayerCamera, FirstPersonStopsAtItsYawAndPitchLimits) {
    struct Case {
        float orbitX, orbitY;
        float x, y;
    };
    // A positive orbitY drives y down to -20 and a negative one up to 30, so the pitch range is
    // not symmetric while the yaw range is 60 to either side.
    for (Case c : {Case{1, 1, 60, -20}, Case{-1, -1, -60, 30}}) {
        CameraScene s;
        s.Build({CameraMode::FirstPerson});
        s.vehicle->SetRotation(Quat::Euler(0, 45, 0));
        s.harness.Step();
        s.view->SwitchCameras();
        s.view->orbitX = c.orbitX;
        s.view->orbitY = c.orbitY;
        // Yaw turns at 100 degrees per second (the snap test below gets 25 in a quarter of a
        // second), so three seconds would reach 300 without the limit.
        s.harness.StepSeconds(3.0f);
        EXPECT_FLOAT_EQ(s.view->x, c.x);
        EXPECT_FLOAT_EQ(s.view->y, c.y);
        const Transform* point = s.view->fixedCamPosition[0].Get();
        EXPECT_EQ(s.player->transform()->position(), point->position());
        // The turn is applied on top of the view point's rotation, so the limits are relative to
        // the vehicle's heading of 45 degrees and not to the world.
        EXPECT_LT(Quat::Angle(s.player->transform()->rotation(),
                              point->rotation() * Quat::Euler(c.y, c.x, 0)),
                  0.01f);
    }
}

TEST(PlayerCamera, AutoSnapStartsAfterExactlyOneSecondOfIdleOrbit) {
    CameraScene s;
    s.Build({CameraMode::FirstPerson});
    s.harness.Step();
    s.view->SwitchCameras();
    s.view->orbitX = 1.0f;
    // Two frames of 1/8 s at full input turn the view by 0.25 * 100 = 25 degrees.
    s.harness.Step(2, kEighth);
    s.view->orbitX = 0.0f;
    const float turned = s.view->x;
    ASSERT_FLOAT_EQ(turned, 25.0f);

    // Any orbit input starts the second again.
    s.harness.Step(5, kEighth);
    // The nudge is on the other axis and tiny, which shows that input on either axis restarts the
    // idle time, however small.
    s.view->orbitY = 0.01f;
    s.harness.Step(1, kEighth);
    s.view->orbitY = 0.0f;
    const float afterNudge = s.view->x;
    // Seven idle frames make 0.875 s, so nothing may move yet. Had the nudge not restarted the
    // count, the five earlier frames would have taken it past one second here.
    s.harness.Step(7, kEighth);
    EXPECT_FLOAT_EQ(s.view->x, afterNudge);
    // The eighth idle frame reaches exactly 1.0 s, and the view must start back in that same
    // frame. This relies on 1/8 adding up without rounding.
    s.harness.Step(1, kEighth);
    EXPECT_LT(s.view->x, afterNudge);

    // Switched off, the view stays turned.
    s.view->autoSnapRotation = false;
    // Taken partway through the snap, so switching it off has to stop a return already under way.
    const float held = s.view->x;
    s.harness.Step(20, kEighth);
    EXPECT_FLOAT_EQ(s.view->x, held);
}

TEST(PlayerCamera, ViewPointOfAnyOtherModeIsShownFixed) {
    CameraScene s;
    s.Build({CameraMode::Chase});
    s.vehicle->SetPositionAndRotation(Vector3(3, 0, 4), Quat::Euler(0, 70, 0));
    s.harness.Step();
    s.view->SwitchCameras();
    // Orbit input is given on purpose: a fixed view has to ignore it and keep the view point's
    // rotation.
    s.view->orbitX = 1.0f;
    s.harness.Step(10);
    EXPECT_EQ(s.view->cameraMode, CameraMode::Fixed);
    const Transform* point = s.view->fixedCamPosition[0].Get();
    EXPECT_EQ(s.player->transform()->position(), point->position());
    EXPECT_LT(Quat::Angle(s.player->transform()->rotation(), point->rotation()), 0.01f);
}

TEST(PlayerCamera, HoldsStillAtTimeScaleZeroWhileCinematicZoomAndOrbitKeepMoving) {
    CameraScene s;
    cameras::CinematicCamera* film = nullptr;
    cameras::OrbitAroundCamera* orbit = nullptr;
    s.Build({}, false, [&] {
        GameObject* spots = GameObject::Create("Spots");
        GameObject::Create("Spot", spots->transform())->transform()->SetPosition(Vector3(80, 5, 0));
        film = s.cinematic->gameObject()->AddComponent<cameras::CinematicCamera>();
        film->CameraPositionsParent = spots->transform();
        orbit = GameObject::Create("Orbit")->AddComponent<cameras::OrbitAroundCamera>();
    });
    // Turned after the build, so the chase camera has a long swing to make and would visibly move
    // if it ignored the time scale.
    s.vehicle->SetRotation(Quat::Euler(0, 120, 0));
    s.harness.Step(20);  // the chase is still swinging round
    Time::timeScale = 0.0f;
    // One frame at scale zero passes before the readings are taken, so they hold nothing from the
    // last moving frame.
    s.harness.Step();
    const Vector3 position = s.player->transform()->position();
    const Quaternion rotation = s.player->transform()->rotation();
    const float fov = s.cinematic->fieldOfView;
    const float angle = orbit->x;
    s.harness.Step(50);
    EXPECT_LT(Vec3::Distance(s.player->transform()->position(), position), 1e-4f);
    EXPECT_LT(Quat::Angle(s.player->transform()->rotation(), rotation), 1e-3f);
    EXPECT_LT(s.cinematic->fieldOfView, fov);
    // Fifty frames of 1/125 s are 0.4 s of real time, so the orbit advances by 0.4 * rotateSpeed
    // although game time stands still.
    EXPECT_NEAR(orbit->x, angle + 50 * (1.0f / 125.0f) * orbit->rotateSpeed, 1e-3f);
    // The orbit keeps its distance and height around the vehicle.
    const Vector3 o = orbit->transform()->position();
    EXPECT_NEAR(HorizontalDistance(o, s.vehicle->position()), 7.0f, 1e-3f);
    EXPECT_NEAR(o.y, 1.0f, 1e-3f);
}

// The chase view keeps out of solid things: a wall across the line to the camera or another
// racer riding just behind and beside the player pulls the camera in front of it, and the
// view eases back out to the full distance once it is clear.
TEST(PlayerCamera, ChaseViewStaysInFrontOfWallsAndOtherRacers) {
    struct Case {
        const char* what;
        Vector3 at, size;
        bool racer;
        float maxDistance;  // horizontal, from the vehicle
    };
    // The free camera would sit 5 behind the vehicle. The wall's near face is at 3 - 0.2 = 2.8,
    // and the racer behind starts at 4 - 1 = 3. The racer alongside spans x from 1.1 to 1.7, so it
    // never crosses the straight line to the camera and still has to pull it in.
    const Case cases[] = {
        {"wall", Vector3(0.0f, 1.0f, -3.0f), Vector3(8.0f, 4.0f, 0.4f), false, 2.8f},
        {"racer behind", Vector3(0.0f, 0.6f, -4.0f), Vector3(0.6f, 1.2f, 2.0f), true, 2.8f},
        {"racer alongside", Vector3(1.4f, 0.6f, -4.6f), Vector3(0.6f, 1.2f, 2.0f), true, 2.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CameraScene s;
        GameObject* block = nullptr;
        s.Build({}, true, [&] {
            block = GameObject::Create("Obstacle");
            block->transform()->SetPosition(c.at);
            block->AddComponent<BoxCollider>()->size = c.size;
            // Two kinds of obstacle: a racer is known by its rigid body, while the wall has none
            // and sits on the Track layer.
            if (c.racer)
                block->AddComponent<Rigidbody>()->useGravity = false;
            else
                block->layer = Layers::NameToLayer("Track");
        });
        s.harness.StepSeconds(3.0f);
        const Vector3 eye = s.player->transform()->position();
        EXPECT_LT(HorizontalDistance(eye, s.vehicle->position()), c.maxDistance);
        EXPECT_GT(HorizontalDistance(eye, s.vehicle->position()), 1.0f) << "never on the vehicle";
        // Still behind the vehicle and looking at it.
        EXPECT_LT(eye.z, s.vehicle->position().z);
        if (c.racer) {
            Rigidbody* body = block->GetComponent<Rigidbody>();
            // Made kinematic first so that the simulation does not move the body and it stays
            // where the transform puts it.
            body->isKinematic = true;
            block->transform()->SetPosition(Vector3(50.0f, 0.0f, 50.0f));
        } else {
            block->SetActive(false);
        }
        s.harness.StepSeconds(3.0f);
        EXPECT_NEAR(HorizontalDistance(s.player->transform()->position(), s.vehicle->position()),
                    s.view->currentDistance, 0.05f)
            << "back out once clear";
    }
}

TEST(PlayerCamera, ClampAngleWrapsOnceThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    // One turn is added below -360 or taken off above 360, and only then are the limits applied:
    // -400 becomes -40 and 370 becomes 10. Since this happens once, -730 ends at -370, and exactly
    // -360 is left alone.
    const Case cases[] = {{-400, -360, 360, -40},  {400, -360, 360, 40}, {-730, -1000, 1000, -370},
                          {370, 0, 90, 10},        {100, -60, 60, 60},   {-100, -60, 60, -60},
                          {-360, -360, 360, -360}, {25, -20, 30, 25}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PlayerCamera::ClampAngle(c.angle, c.min, c.max), c.expected)
            << c.angle << " in " << c.min << ".." << c.max;
}

}  // namespace
}  // namespace cameras_test
