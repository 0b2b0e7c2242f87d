/*
 * Checks the shared settings of the physics car: fitting a wheel set to the player's vehicle and
 * turning the stored controls preference into a touch mode. The wheel test goes through the shared
 * instance, which outlives a single test, so it resets it at both ends. The preference test uses
 * an object of its own and needs no scene.
 */
#include <gtest/gtest.h>

#include "harness/game_harness.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/car_physics_settings.h"

namespace {

using namespace engine;
using vehicles::CarPhysicsController;
using vehicles::CarPhysicsSettings;

TEST(CarPhysicsSettings, WheelSetIsFittedOnEveryMount) {
    testing_support::GameHarness h;
    CarPhysicsSettings& settings = CarPhysicsSettings::Instance();
    settings.Reset();
    Resources::RegisterTemplate("Wheels/Sport", [] { return GameObject::Create("Sport"); });
    // Two sets make 0 and 1 the valid indices. Both use the same template, so only the index
    // recorded on the car tells them apart.
    settings.wheelSets = {{Resources::Load("Wheels/Sport")}, {Resources::Load("Wheels/Sport")}};
    CarPhysicsController* car = nullptr;
    h.BuildScene("Garage", [&] {
        GameObject* root = GameObject::Create("Car");
        car = root->AddComponent<CarPhysicsController>();
        for (const char* name : {"Front", "Rear"}) {
            GameObject* mount = GameObject::Create(name, root->transform());
            // Each mount starts with a wheel of its own, so fitting has to replace it and not
            // merely add another.
            GameObject::Create("Stock", mount->transform());
            car->wheelMounts.emplace_back(mount->transform());
        }
    });

    // No player car yet, and indices outside the table: nothing changes.
    EXPECT_FALSE(settings.ChangeWheels(0));
    settings.activePlayerVehicle = car;
    EXPECT_FALSE(settings.ChangeWheels(2));
    EXPECT_FALSE(settings.ChangeWheels(-1));
    // -1 means that no set was fitted, and the refused calls must leave it so.
    EXPECT_EQ(car->fittedWheelSet, -1);

    EXPECT_TRUE(settings.ChangeWheels(1));
    // A frame passes before the children are counted, so that the removed stock wheels are really
    // gone.
    h.Step();
    for (const auto& mount : car->wheelMounts) {
        ASSERT_EQ(mount->childCount(), 1);
        // The suffix shows that each mount received its own copy and not the template object.
        EXPECT_EQ(mount->GetChild(0)->gameObject()->name, "Sport(Clone)");
    }
    EXPECT_EQ(car->fittedWheelSet, 1);
    settings.Reset();
}

TEST(CarPhysicsSettings, ControlsPreferenceMapsToTouchModes) {
    using vehicles::TouchControlMode;
    CarPhysicsSettings settings;
    // Several stored values share a mode: 1 and 3 give the steering wheel, 2 and -1 the gyro, and
    // 0 the touch screen. The cases run on the same object, so each call must also replace the
    // mode set before it.
    const std::pair<int, TouchControlMode> cases[] = {{1, TouchControlMode::SteeringWheel},
                                                      {3, TouchControlMode::SteeringWheel},
                                                      {2, TouchControlMode::Gyro},
                                                      {-1, TouchControlMode::Gyro},
                                                      {0, TouchControlMode::TouchScreen}};
    for (const auto& [stored, expect] : cases) {
        settings.ApplyControlsPreference(stored);
        EXPECT_EQ(settings.touchControlMode, expect) << stored;
    }
}

}  // namespace
