/*
 * Drives complete cars on a flat road through the physics simulation and checks speed, gears,
 * braking, reversing, drifting and nitro. Each test builds a scene with either the standard or the
 * physics car, lets it settle, sets the inputs directly on the controller and steps time. Results
 * are read from the rigidbody, the shared drive or the controller, so the figures a controller
 * reports are held against the real motion. Neither kind of car moves off until its control flag
 * is set, which each test has to do itself.
 */
#include <gtest/gtest.h>

#include "vehicle_scene.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_drive.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"
#include "vehicles/drift_flag.h"

namespace vehicles_test {
namespace {

using vehicles::Car_Controller;
using vehicles::CarDrive;
using vehicles::CarPhysicsController;

// A bare drift flag, enough for the drive to have something on the car to report its slides to.
class TestDriftScore : public vehicles::DriftFlag {
    ENGINE_COMPONENT(TestDriftScore)
};

struct CarScene {
    testing_support::GameHarness harness;
    GameObject* car = nullptr;
    Rigidbody* body = nullptr;
    CarDrive* drive = nullptr;

    explicit CarScene(bool physicsKind) {
        harness.BuildScene("CarTest", [&] {
            MakeFlatRoad();
            car = vehicles::BuildCar(vehicles::CarSettings{}, physicsKind, Vector3(0, 0.1f, 0));
            car->AddComponent<TestDriftScore>();
        });
        body = car->GetComponent<Rigidbody>();
        drive = car->GetComponent<CarDrive>();
        // The car is placed slightly above the road, so it gets a second to drop and come to rest
        // before a test starts.
        harness.StepSeconds(1.0f);
    }
};

TEST(CarDrive, CarControllerAcceleratesThroughGearsBrakesAndReverses) {
    CarScene s(false);
    auto* car = s.car->GetComponent<Car_Controller>();
    car->_speedUnit = vehicles::SpeedUnit::KPH;
    car->motorInput = 1.0f;
    s.harness.StepSeconds(2.0f);
    EXPECT_LT(Kph(s.body), 1.0f) << "drove before the race made it controllable";

    car->controllable = true;
    s.harness.StepSeconds(8.0f);
    EXPECT_GT(Kph(s.body), 100.0f);
    // The reported speed is a whole number, so the body's speed is rounded before the two are
    // compared.
    EXPECT_EQ(car->currentSpeed, std::round(Kph(s.body))) << "whole km/h";
    EXPECT_GE(car->currentGear, 3);
    EXPECT_NEAR(car->topSpeed, 200.0f, 0.01f);
    EXPECT_LT(std::fabs(s.body->position().x), 3.0f) << "pulls to one side";

    car->motorInput = 0.0f;
    // The brake stays pressed from here on: it first stops the car and then, still held, drives it
    // backwards.
    car->brakeInput = 1.0f;
    EXPECT_TRUE(s.harness.StepUntil([&] { return s.drive->localVelocity.z < 0.3f; }, 8.0f));
    // Near standstill the drive may already have changed over to reverse, so either sign of
    // braking is accepted.
    EXPECT_TRUE(car->brakelightGroup->activeSelf() || s.drive->reversing);

    s.harness.StepSeconds(4.0f);
    EXPECT_TRUE(s.drive->reversing);
    EXPECT_LT(s.drive->localVelocity.z, -3.0f);
    // The limit is 1.5 km/h above the set reverse speed, to allow for a small overshoot.
    EXPECT_LE(Kph(s.body), vehicles::CarSettings{}.reverseSpeedKph + 1.5f);
    car->brakeInput = 0.0f;
    s.harness.Step();
    EXPECT_FALSE(car->brakelightGroup->activeSelf());
}

TEST(CarDrive, HandbrakeInATurnSlidesTheRearAndReportsADrift) {
    CarScene s(false);
    auto* car = s.car->GetComponent<Car_Controller>();
    auto* drift = s.car->GetComponent<TestDriftScore>();
    car->controllable = true;
    car->motorInput = 1.0f;
    ASSERT_TRUE(s.harness.StepUntil([&] { return Kph(s.body) > 70.0f; }, 10.0f));
    EXPECT_FALSE(drift->drifting);
    car->motorInput = 0.0f;
    car->steerInput = 1.0f;
    car->handbrakeInput = 1.0f;
    bool drifted = false;
    // The flag may drop again between frames, so its first appearance is latched, and that also
    // ends the wait.
    s.harness.StepUntil([&] { return drifted |= drift->drifting; }, 2.0f);
    EXPECT_TRUE(drifted);
    EXPECT_GT(s.car->GetComponentsInChildren<WheelCollider>()[2]->brakeTorque, 0.0f);
}

TEST(CarDrive, NitroBurnsOnlyWithThrottleAndRefillsWhenReleased) {
    CarScene s(false);
    auto* car = s.car->GetComponent<Car_Controller>();
    car->controllable = true;
    car->usingNitro = true;
    car->nitroCapacity = 1.0f;
    s.harness.StepSeconds(1.0f);
    // Nitro is held without throttle for a second and the full tank must not change.
    EXPECT_FLOAT_EQ(car->nitroCapacity, 1.0f);
    car->motorInput = 1.0f;
    s.harness.StepSeconds(1.0f);
    // A second of burning uses about a quarter of the tank, 1.0 to 0.75. A second of refilling
    // then returns about a tenth, to 0.85, so the tank fills more slowly than it empties.
    EXPECT_NEAR(car->nitroCapacity, 0.75f, 0.03f);
    car->usingNitro = false;
    s.harness.StepSeconds(1.0f);
    EXPECT_NEAR(car->nitroCapacity, 0.85f, 0.03f);
}

TEST(CarDrive, PhysicsCarObeysItsControlFlagAndReportsSpeedInTheSharedUnit) {
    // These settings are one shared instance, so values left by another test are cleared before
    // the car is built.
    vehicles::CarPhysicsSettings::Instance().Reset();
    CarScene s(true);
    auto* car = s.car->GetComponent<CarPhysicsController>();
    car->externalInput = true;
    car->throttleInput = 1.0f;
    s.harness.StepSeconds(1.0f);
    EXPECT_LT(car->speed, 1.0f);
    car->canControl = true;
    s.harness.StepSeconds(4.0f);
    EXPECT_NEAR(car->speed, Kph(s.body), 0.5f);
    EXPECT_GT(car->speed, 40.0f);
    EXPECT_GE(car->currentGear, 2);
    EXPECT_NEAR(car->maxSpeed, 200.0f, 0.01f);
}

}  // namespace
}  // namespace vehicles_test
