/*
 * Drives two motorbikes and two cars at random inside a walled arena for ten simulated minutes and
 * checks that no number in their state becomes infinite or NaN. New inputs are drawn at intervals
 * and held in between, the scene is stepped, and StateFinite regularly walks the bodies, wheels
 * and transforms. At the end the bikes' lean and nitro must still lie within their limits.
 */
#include <gtest/gtest.h>

#include "vehicle_scene.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_drive.h"
#include "vehicles/car_physics_controller.h"

namespace vehicles_test {
namespace {

using vehicles::Car_Controller;
using vehicles::CarPhysicsController;

/// A square arena walled in on the "Track" layer, so random driving keeps hitting things.
void MakeClosedTrack(float size) {
    MakeFlatRoad(size);
    const int track = Layers::NameToLayer("Track");
    // The first two walls run along x and the other two along z, one at each end. For a size of
    // 240 they stand at +120 and -120.
    for (int i = 0; i < 4; ++i) {
        GameObject* wall = GameObject::Create("Barrier");
        wall->layer = track;
        auto* box = wall->AddComponent<BoxCollider>();
        const bool alongX = i < 2;
        const float side = (i % 2 == 0 ? 1.0f : -1.0f) * size / 2;
        box->size = alongX ? Vector3(size, 2, 1) : Vector3(1, 2, size);
        // The walls are 2 m high and centred at y = 1, so they stand on the road surface.
        wall->transform()->SetPosition(alongX ? Vector3(0, 1, side) : Vector3(side, 1, 0));
    }
}

bool StateFinite(GameObject* vehicle) {
    auto* body = vehicle->GetComponent<Rigidbody>();
    if (!Finite(body->position()) || !Finite(body->rotation()) || !Finite(body->velocity()) ||
        !Finite(body->angularVelocity()))
        return false;
    // Wheels are checked on their own because slip, force and rpm can go bad before the body shows
    // it.
    for (WheelCollider* w : vehicle->GetComponentsInChildren<WheelCollider>()) {
        Vector3 p;
        Quaternion q;
        w->GetWorldPose(p, q);
        WheelHit hit;
        w->GetGroundHit(hit);
        if (!std::isfinite(w->rpm()) || !Finite(p) || !Finite(q) || !std::isfinite(hit.force) ||
            !std::isfinite(hit.forwardSlip) || !std::isfinite(hit.sidewaysSlip))
            return false;
    }
    // Covers the child objects too, so a bad lean or wheel visual is found even when the body is
    // fine.
    for (Transform* t : vehicle->GetComponentsInChildren<Transform>())
        if (!Finite(t->position()) || !Finite(t->rotation())) return false;
    return true;
}

TEST(VehicleSoak, TenMinutesOfRandomDrivingKeepsEveryStateFinite) {
    testing_support::GameHarness harness(7);
    std::vector<vehicles::Motorbike_Controller*> bikes;
    GameObject *car = nullptr, *physicsCar = nullptr;
    harness.BuildScene("Soak", [&] {
        MakeClosedTrack(240.0f);
        vehicles::MotorbikeSettings bike;
        bike.enableNitro = true;
        bikes.push_back(vehicles::BuildMotorbike(bike, Vector3(-20, 0.05f, 0)));
        bikes.push_back(vehicles::BuildMotorbike(bike, Vector3(20, 0.05f, 0)));
        // The flag selects the controller: this car is driven through Car_Controller, the next one
        // through CarPhysicsController.
        car = vehicles::BuildCar(vehicles::CarSettings{}, false, Vector3(0, 0.1f, 30));
        physicsCar = vehicles::BuildCar(vehicles::CarSettings{}, true, Vector3(0, 0.1f, -30));
    });
    for (auto* b : bikes)
        b->controllable = true;
    car->GetComponent<Car_Controller>()->controllable = true;
    physicsCar->GetComponent<CarPhysicsController>()->canControl = true;
    physicsCar->GetComponent<CarPhysicsController>()->externalInput = true;

    std::vector<GameObject*> all{bikes[0]->gameObject(), bikes[1]->gameObject(), car, physicsCar};
    // 125 steps a second for 600 seconds, 75,000 frames in all.
    const int frames = 125 * 600;
    for (int f = 0; f < frames; ++f) {
        // Inputs change about every half second, long enough for the vehicles to pick up speed and
        // hit a wall.
        if (f % 60 == 0) {
            for (auto* b : bikes) {
                b->motorInput = Random::Range(0.0f, 1.0f);
                b->brakeInput = Random::value() < 0.2f ? Random::Range(0.0f, 1.0f) : 0.0f;
                // Goes past full lock on purpose, so the steering clamp is exercised as well.
                b->steerInput = Random::Range(-1.5f, 1.5f);
                b->usingNitro = Random::value() < 0.3f;
            }
            auto* c = car->GetComponent<Car_Controller>();
            c->motorInput = Random::Range(0.0f, 1.0f);
            c->brakeInput = Random::value() < 0.2f ? 1.0f : 0.0f;
            c->steerInput = Random::Range(-1.0f, 1.0f);
            c->handbrakeInput = Random::value() < 0.15f ? 1.0f : 0.0f;
            c->usingNitro = Random::value() < 0.3f;
            auto* p = physicsCar->GetComponent<CarPhysicsController>();
            p->throttleInput = Random::Range(0.0f, 1.0f);
            p->brakeInput = Random::value() < 0.2f ? 1.0f : 0.0f;
            p->steerInput = Random::Range(-2.0f, 2.0f);
        }
        harness.Step();
        // Checking five times a simulated second keeps the run short, and a NaN in the physics
        // state tends to stay there until the next check.
        if (f % 25 == 0) {
            for (GameObject* v : all) {
                // Stops at the first failure, so the message names the vehicle and the frame near
                // where the trouble began.
                ASSERT_TRUE(StateFinite(v)) << v->name << " at frame " << f;
            }
        }
    }
    for (auto* b : bikes) {
        EXPECT_TRUE(std::isfinite(b->lean));
        // No tolerance is given, so the clamp has to hold exactly.
        EXPECT_LE(std::fabs(b->lean), b->maxLeanAngle);
        EXPECT_GE(b->nitroCapacity, 0.0f);
        EXPECT_LE(b->nitroCapacity, 1.0f);
    }
}

}  // namespace
}  // namespace vehicles_test
