// The on-screen controls as the race scene builds them: panels by the stored control type,
// buttons handed to the input record, several fingers at once, tilt with its calibration, and
// bad touches and readings that must never leave an input held.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cameras/player_camera.h"
#include "content/mobile_controls_builder.h"
#include "control/input_manager.h"
#include "control/mobile_control_manager.h"
#include "control/player_control.h"
#include "control/ui_button.h"
#include "control_fixture.h"
#include "data/pref_keys.h"
#include "engine/input/input_system.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"
#include "vehicles/car_controller.h"

namespace {

using namespace engine;
using control::InputTypes;
using control::MobileControlManager;
using control::MobileSteerType;
using control::PlayerControl;
using testing_support::GameHarness;
using testing_support::InputScript;

/// The mobile canvas and a player's car riding with touch controls; `stored` is the control
/// type in the store before the scene starts (empty: a new device).
struct TouchRig {
    // The stored type goes into the preferences before BuildScene, because the manager chooses its
    // panel while the scene starts. One frame then runs, so the panels, buttons and player are
    // ready when a test begins.
    explicit TouchRig(const std::string& stored = "", bool camera = false) : script(game) {
        if (!stored.empty()) Prefs::SetString("MobileControlType", stored);
        game.BuildScene("Touch", [&] {
            GameObject::Create("Input")->AddComponent<control::InputManager>();
            manager = content::BuildMobileControls();
            if (camera) cam = GameObject::Create("Cam")->AddComponent<cameras::PlayerCamera>();
            GameObject* car = GameObject::Create("Player");
            car->tag = "Player";
            controller = car->AddComponent<vehicles::Car_Controller>();
            player = car->AddComponent<PlayerControl>();
            player->inputType = InputTypes::Mobile;
        });
        game.Step();
    }
    ScriptedInput& input() { return InputSystem::current()->scripted(); }
    // A name that is not on the canvas is recorded as a failure and the default point is returned,
    // since a gtest ASSERT cannot be used in a function that returns a value.
    Vector2 Centre(const std::string& name) {
        Vector2 c;
        EXPECT_TRUE(script.UiCenter(name, c)) << name;
        return c;
    }
    GameObject* Panel(const char* name) { return GameObject::Find(name); }

    // Declared before `script`, which is constructed from it. Members are initialised in this
    // order, so swapping the two would hand `script` a harness that does not exist yet.
    GameHarness game;
    InputScript script;
    MobileControlManager* manager = nullptr;
    cameras::PlayerCamera* cam = nullptr;
    vehicles::Car_Controller* controller = nullptr;
    PlayerControl* player = nullptr;
};

TEST(MobileControlsTest, NewDeviceStoresTouchShowsTouchPanelAndHandsOverItsButtons) {
    TouchRig rig;
    EXPECT_EQ("Touch", Prefs::GetString("MobileControlType"));
    EXPECT_TRUE(rig.manager->touchPanel->activeSelf());
    EXPECT_FALSE(rig.manager->tiltPanel->activeSelf());
    EXPECT_EQ(MobileSteerType::TouchSteer, rig.player->mobileSteerType);
    const auto& record = control::InputManager::instance->mobileInput;
    Transform* touch = rig.manager->touchPanel->transform();
    for (const auto* b : {&record.accelerate, &record.brake, &record.handBrake, &record.nitro,
                          &record.steerLeft, &record.steerRight}) {
        ASSERT_TRUE(*b);
        // The tilt panel has an accelerate button too, so a filled handle alone would not show
        // which panel it came from; the parent does.
        EXPECT_TRUE((*b)->transform()->IsChildOf(touch)) << (*b)->gameObject()->name;
    }
}

// An unrecognised type such as Sideways hides both panels and leaves the accelerate handle empty,
// yet the steering type still becomes tilt.
TEST(MobileControlsTest, StoredTypeChoosesThePanelAndTheSteering) {
    struct Case {
        const char* stored;
        bool touchShown, tiltShown;
        MobileSteerType steer;
        bool wired;
    };
    for (const Case& c : {Case{"Tilt", false, true, MobileSteerType::TiltToSteer, true},
                          Case{"Sideways", false, false, MobileSteerType::TiltToSteer, false}}) {
        SCOPED_TRACE(c.stored);
        TouchRig rig(c.stored);
        EXPECT_EQ(c.touchShown, rig.manager->touchPanel->activeSelf());
        EXPECT_EQ(c.tiltShown, rig.manager->tiltPanel->activeSelf());
        EXPECT_EQ(c.steer, rig.player->mobileSteerType);
        const auto& record = control::InputManager::instance->mobileInput;
        EXPECT_EQ(c.wired, static_cast<bool>(record.accelerate));
        // The tilt panel has no steer buttons.
        EXPECT_FALSE(record.steerLeft);
    }
}

TEST(MobileControlsTest, ThrottleHeldWhileTheOtherThumbSteers) {
    TouchRig rig;
    rig.input().TouchDown(0, rig.Centre("Throttle"));
    rig.game.StepSeconds(0.2f);
    rig.input().TouchDown(1, rig.Centre("SteerLeft"));
    rig.game.StepSeconds(0.4f);
    // The throttle has been down for 0.2 + 0.4 = 0.6 s and the steer button for 0.4 s. At 1.5 per
    // second that gives 0.9 and, to the left, -0.6. The tolerance of 0.03 is 0.02 s of ramp.
    EXPECT_NEAR(0.9f, rig.controller->motorInput, 0.03f);
    EXPECT_NEAR(-0.6f, rig.controller->steerInput, 0.03f);
    // A second finger joining and leaving the throttle does not let go of it.
    rig.input().TouchDown(2, rig.Centre("Throttle"));
    rig.game.Step(2);
    rig.input().TouchUp(2, rig.Centre("Throttle"));
    rig.input().TouchUp(1, rig.Centre("SteerLeft"));
    rig.game.StepSeconds(0.5f);
    // Half a second takes the throttle from about 0.9 to its cap of 1, and is also enough for the
    // steering to run back from about -0.6 to exactly 0.
    EXPECT_FLOAT_EQ(1.0f, rig.controller->motorInput);
    EXPECT_EQ(0.0f, rig.controller->steerInput);
}

TEST(MobileControlsTest, BadTouchesNeverLeaveAnInputHeld) {
    TouchRig rig;
    const Vector2 throttle = rig.Centre("Throttle");
    const Vector2 right = rig.Centre("SteerRight");
    // Off the screen on every side.
    for (Vector2 p : {Vector2(-50, 300), Vector2(5000, 300), Vector2(600, -80), Vector2(600, 1e9f),
                      Vector2(std::numeric_limits<float>::quiet_NaN(), 10)})
        rig.input().TouchDown(40, p), rig.game.Step(), rig.input().TouchUp(40, p);
    rig.game.Step();
    // A thousand fingers in one frame, some on the throttle and the steering.
    for (int f = 0; f < 1000; ++f)
        rig.input().TouchDown(100 + f, f % 3 == 0   ? throttle
                                       : f % 3 == 1 ? right
                                                    : Vector2(560 + f % 160, 300 + f % 90));
    // One second is more than the 1 / 1.5 = 0.67 s a full ramp takes. Hundreds of fingers share
    // each button, so a result of 1 also shows that presses do not add up.
    rig.game.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(1.0f, rig.controller->motorInput);
    EXPECT_FLOAT_EQ(1.0f, rig.controller->steerInput);
    // Every finger slides off to the middle of the screen and lifts there.
    for (int f = 0; f < 1000; ++f) {
        // No frame runs between the move and the lift, and the lift is reported at the middle of
        // the screen. The buttons have to let go although no finger is lifted over them.
        rig.input().TouchMove(100 + f, Vector2(640, 360));
        rig.input().TouchUp(100 + f, Vector2(640, 360));
    }
    rig.game.StepSeconds(1.0f);
    EXPECT_EQ(0.0f, rig.controller->motorInput);
    EXPECT_EQ(0.0f, rig.controller->steerInput);
    EXPECT_EQ(0.0f, rig.controller->brakeInput);
    EXPECT_FALSE(rig.controller->usingNitro);
    // A finger that vanishes without an end (the app lost the screen) lets go as well.
    rig.input().TouchDown(7, throttle);
    // Builds up some throttle first; without it the zero below would prove nothing.
    rig.game.Step(3);
    rig.input().TouchCancel(7);
    rig.game.StepSeconds(1.0f);
    EXPECT_EQ(0.0f, rig.controller->motorInput);
}

TEST(MobileControlsTest, TiltSteersAroundItsRestWithADeadZoneAndIgnoresBadReadings) {
    TouchRig rig("Tilt");
    rig.input().SetAcceleration(Vector3(0.2f, 0.0f, -0.9f));
    rig.game.Step();
    rig.manager->UpdateControls(rig.player);  // the panel asked for again takes the new rest
    struct Case {
        float x;
        float steer;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case& c : {Case{0.23f, 0.0f}, Case{0.7f, 0.5f}, Case{-1.6f, -1.8f}, Case{nan, 0.0f},
                          Case{inf, 0.0f}, Case{0.2f, 0.0f}}) {
        SCOPED_TRACE(c.x);
        rig.input().SetAcceleration(Vector3(c.x, 0.0f, -0.9f));
        rig.game.Step(2);
        EXPECT_NEAR(c.steer, rig.controller->steerInput, 1e-4f);
    }
    // The player's sensitivity scales the offset, never the dead zone.
    rig.manager->tilt.sensitivity = 1.5f;
    for (const Case& c : {Case{0.7f, 0.75f}, Case{0.23f, 0.0f}}) {
        rig.input().SetAcceleration(Vector3(c.x, 0.0f, -0.9f));
        rig.game.Step(2);
        EXPECT_NEAR(c.steer, rig.controller->steerInput, 1e-4f) << c.x;
    }
    rig.manager->tilt.sensitivity = 1.0f;
    // A NaN at the moment of calibration is not taken as the rest.
    rig.input().SetAcceleration(Vector3(nan, nan, nan));
    rig.game.Step();
    rig.manager->UpdateControls(rig.player);
    EXPECT_FLOAT_EQ(0.2f, rig.manager->tilt.calibrationX());
}

TEST(MobileControlsTest, TheStoredTiltSensitivityStaysInItsRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& [stored, used] : {std::pair{1.5f, 1.5f}, std::pair{9.0f, 2.0f},
                                       std::pair{0.1f, 0.5f}, std::pair{nan, 1.0f}}) {
        TouchRig rig("Tilt");
        Prefs::SetFloat(data::kTiltSensitivity, stored);
        EXPECT_FLOAT_EQ(used, control::MobileControlManager::StoredTiltSensitivity()) << stored;
    }
}

TEST(MobileControlsTest, KeysAndAControllerWinOverARealTiltSensor) {
    TouchRig rig("Tilt");
    rig.input().SetAcceleration(Vector3(-0.8f, 0.0f, -0.6f));
    rig.game.Step(2);
    EXPECT_LT(rig.controller->steerInput, -0.5f);
    rig.input().Press(KeyCode::RightArrow);
    rig.game.StepSeconds(0.5f);
    // The sensor still reads -0.8. If key and tilt were added, even a full key would give 1 - 0.8
    // = 0.2, so a value above 0.5 means the key replaces the tilt. The same holds for the stick
    // below, where a sum would be 0.9 - 0.8 = 0.1.
    EXPECT_GT(rig.controller->steerInput, 0.5f);
    rig.input().Release(KeyCode::RightArrow);
    const int pad = rig.input().ConnectController("Pad");
    rig.input().SetControllerAxis(pad, ControllerAxis::LeftX, 0.9f);
    rig.game.StepSeconds(0.3f);
    EXPECT_GT(rig.controller->steerInput, 0.5f);
}

TEST(MobileControlsTest, WithoutASensorTheKeysTiltTheVirtualDevice) {
    TouchRig rig("Tilt");
    rig.input().ClearAccelerometer();
    rig.game.Step(2);
    EXPECT_EQ(0.0f, rig.controller->steerInput);
    rig.input().Press(KeyCode::LeftArrow);
    rig.game.StepSeconds(0.5f);
    EXPECT_LT(rig.controller->steerInput, -0.5f);
    // The pedals stay on the screen: the mouse is a finger.
    rig.input().Release(KeyCode::LeftArrow);
    ASSERT_TRUE(rig.script.PressUi("Throttle"));
    rig.game.StepSeconds(0.4f);
    EXPECT_NEAR(0.6f, rig.controller->motorInput, 0.03f);
    rig.script.ReleasePointer();
}

TEST(MobileControlsTest, CameraButtonCyclesViewsOnlyWithAPlayerCamera) {
    {
        // The block destroys this rig before the bare one is built, so its camera is gone when the
        // button is tapped again.
        TouchRig rig("Touch", true);
        rig.cam->fixedCamPosition.push_back(GameObject::Create("Tank view")->transform());
        ASSERT_TRUE(rig.script.TapUi("Camera"));
        EXPECT_EQ(0, rig.cam->index);
        EXPECT_EQ(cameras::CameraMode::Fixed, rig.cam->cameraMode);
    }
    TouchRig bare;
    EXPECT_TRUE(bare.script.TapUi("Camera"));  // nothing to switch, nothing breaks
    EXPECT_EQ(0.0f, bare.controller->motorInput);
}

TEST(MobileControlsTest, RaceStartTakesTheTiltRest) {
    control_test::ControlRace race;
    Prefs::SetString("MobileControlType", "Tilt");
    MobileControlManager* manager = nullptr;
    race.Build(1, [&](race::RaceManager&) { manager = content::BuildMobileControls(); });
    auto* player = race.Player()->GetComponent<PlayerControl>();
    player->inputType = InputTypes::Mobile;
    // The input type is changed after the scene was built, so the controls are applied to this
    // player again. The call comes before the 0.3 reading below, which leaves the race start as
    // the moment that can take 0.3 as the rest.
    manager->UpdateControls(player);
    InputSystem::current()->scripted().SetAcceleration(Vector3(0.3f, 0.0f, -0.9f));
    race.RunToStart();
    race.harness.Step();
    EXPECT_FLOAT_EQ(0.3f, manager->tilt.calibrationX());
    // Reading and rest are both 0.3, so a device held at that angle drives straight.
    EXPECT_EQ(0.0f, race.Player()->GetComponent<vehicles::Car_Controller>()->steerInput);
}

}  // namespace
