/*
 * Checks how a player's input component turns keys, a controller, tilt and touch buttons into the
 * inputs of the car it sits on. The rig sets up an input manager and a car; the tests feed
 * scripted input, run frames and read the car controller or the component's own state. The input
 * manager must be in the scene when the component starts, since without it the component switches
 * itself off.
 */
#include <gtest/gtest.h>

#include "control/input_manager.h"
#include "control/player_control.h"
#include "control/ui_button.h"
#include "engine/input/input_system.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "vehicles/car_controller.h"

namespace {

using namespace engine;
using control::InputTypes;
using control::PlayerControl;
using testing_support::GameHarness;

/// A player's car with its input component, in a scene with an input manager.
struct PlayerRig {
    explicit PlayerRig(InputTypes type = InputTypes::Desktop) {
        game.BuildScene("Input", [&] {
            GameObject::Create("Input")->AddComponent<control::InputManager>();
            GameObject* car = GameObject::Create("Player");
            car->tag = "Player";
            controller = car->AddComponent<vehicles::Car_Controller>();
            player = car->AddComponent<PlayerControl>();
            // Set while the scene is being built, so the first stepped frame already runs with
            // this input type.
            player->inputType = type;
        });
        game.Step();
    }
    ScriptedInput& input() { return InputSystem::current()->scripted(); }

    GameHarness game;
    vehicles::Car_Controller* controller = nullptr;
    PlayerControl* player = nullptr;
};

TEST(PlayerControlTest, BrakeCancelsThrottleAndAutomaticAccelerationHoldsFullThrottle) {
    PlayerRig rig;
    // A brake of 0.4 drops the throttle to 0; it is not subtracted from the 0.8. The call writes
    // to the car at once, so no frame is needed before the checks.
    rig.player->SendInputs(0.8f, 0.4f, 0.2f, 1.0f, true);
    EXPECT_EQ(0.0f, rig.controller->motorInput);
    EXPECT_FLOAT_EQ(0.4f, rig.controller->brakeInput);
    EXPECT_FLOAT_EQ(1.0f, rig.controller->handbrakeInput);
    EXPECT_TRUE(rig.controller->usingNitro);

    rig.player->autoAcceleration = true;
    rig.game.Step(5);
    EXPECT_EQ(1.0f, rig.controller->motorInput);
    rig.input().Press(KeyCode::DownArrow);
    // The brake ramps up, so it is checked only for being above 0. The throttle is cut in full
    // although automatic acceleration stays on.
    rig.game.Step(20);
    EXPECT_EQ(0.0f, rig.controller->motorInput);
    EXPECT_GT(rig.controller->brakeInput, 0.0f);
    rig.input().Release(KeyCode::DownArrow);
    rig.game.Step(60);
    EXPECT_EQ(1.0f, rig.controller->motorInput);
    EXPECT_EQ(0.0f, rig.controller->brakeInput);
}

TEST(PlayerControlTest, AutomaticAccelerationComesFromTheStoredChoice) {
    GameHarness game;
    // Stored as text, and before the scene is built, because the component picks it up when it
    // starts.
    Prefs::SetString("AutoAcceleration", "True");
    PlayerControl* player = nullptr;
    game.BuildScene("Input", [&] {
        GameObject::Create("Input")->AddComponent<control::InputManager>();
        player = GameObject::Create("Player")->AddComponent<PlayerControl>();
    });
    game.Step();
    EXPECT_TRUE(player->autoAcceleration);
}

TEST(PlayerControlTest, WithoutInputManagerItLogsAndSwitchesOff) {
    GameHarness game;
    PlayerControl* player = nullptr;
    game.BuildScene("Bare",
                    [&] { player = GameObject::Create("P")->AddComponent<PlayerControl>(); });
    game.Step();
    EXPECT_FALSE(player->enabled());
    EXPECT_TRUE(game.log().Contains("No Input Manager Found!"));
}

TEST(PlayerControlTest, TiltSteeringPassesValuesBeyondFullLockUnchanged) {
    PlayerRig rig(InputTypes::Mobile);
    // 1.6 arrives as 1.6: it is not limited to 1, and no rest is taken off, as nothing has
    // calibrated the tilt here.
    rig.input().SetAcceleration(Vector3(1.6f, 0.0f, -0.5f));
    rig.game.Step(2);
    EXPECT_FLOAT_EQ(1.6f, rig.controller->steerInput);
}

TEST(PlayerControlTest, TouchButtonsRampAndDrive) {
    PlayerRig rig(InputTypes::Mobile);
    rig.player->mobileSteerType = control::MobileSteerType::TouchSteer;
    control::UIButton* accelerate = nullptr;
    control::UIButton* right = nullptr;
    control::UIButton* left = nullptr;
    {
        GameObject* panel = GameObject::Create("Touch Panel");
        accelerate = panel->AddComponent<control::UIButton>();
        right = GameObject::Create("Right", panel->transform())->AddComponent<control::UIButton>();
        left = GameObject::Create("Left", panel->transform())->AddComponent<control::UIButton>();
    }
    // A reference, because the buttons must land in the record the player reads; assignments to a
    // copy would be lost.
    auto& record = control::InputManager::instance->mobileInput;
    record.accelerate = accelerate;
    record.steerRight = right;
    record.steerLeft = left;
    // The pressed state is set by hand in place of a touch. The left button is wired but stays up,
    // so the steering is the right button's +0.6.
    accelerate->buttonPressed = true;
    right->buttonPressed = true;
    rig.game.StepSeconds(0.4f);
    // 0.4 s at 1.5 per second.
    EXPECT_NEAR(0.6f, accelerate->inputValue, 0.02f);
    EXPECT_NEAR(accelerate->inputValue, rig.controller->motorInput, 0.02f);
    EXPECT_NEAR(0.6f, rig.controller->steerInput, 0.02f);
    accelerate->buttonPressed = false;
    // Going from 0.6 to 0 in 0.42 s needs a fall of at least 1.43 per second, and the value stops
    // at exactly 0.
    rig.game.StepSeconds(0.42f);
    EXPECT_EQ(0.0f, accelerate->inputValue);
}

TEST(PlayerControlTest, SwitchesBetweenKeyboardAndControllerWithLogLines) {
    PlayerRig rig;
    const int pad = rig.input().ConnectController("Test Pad");
    // Connecting a controller is not enough to switch; it has to be used.
    rig.game.Step();
    EXPECT_EQ(control::InputController::Keyboard, rig.player->inputController);

    rig.input().SetControllerAxis(pad, ControllerAxis::RightTrigger, 0.9f);
    rig.game.Step(2);
    EXPECT_EQ(control::InputController::XboxController, rig.player->inputController);
    EXPECT_EQ(1, rig.game.log().Count("Switched to Controller input"));
    EXPECT_GT(rig.controller->motorInput, 0.5f);

    // A key while the trigger is still held does not switch back.
    rig.input().Tap(KeyCode::W);
    rig.game.Step(2);
    EXPECT_EQ(control::InputController::XboxController, rig.player->inputController);

    rig.input().SetControllerAxis(pad, ControllerAxis::RightTrigger, 0.0f);
    // Letting go of the trigger does not switch either, but it lets the next key take over.
    rig.game.Step(2);
    EXPECT_EQ(control::InputController::XboxController, rig.player->inputController);
    rig.input().Tap(KeyCode::W);
    rig.game.Step(2);
    EXPECT_EQ(control::InputController::Keyboard, rig.player->inputController);
    // The count is one, so the key ignored while the trigger was held logged no switch.
    EXPECT_EQ(1, rig.game.log().Count("Switched to Keyboard input"));
}

}  // namespace
