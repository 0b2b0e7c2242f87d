/*
 * Feeds scripted keyboard, mouse, controller, touch and sensor events into the engine and checks
 * what the static Input calls report. A test queues events through ev(), runs a frame with
 * game.Step() and then reads Input; events take effect in the step, so that order matters. Down
 * and up states last a single frame, which is why many checks are repeated after one more step.
 * Held keys and axes carry over from one part of a test to the next.
 */
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "harness/game_harness.h"
#include "harness/input_script.h"

namespace {

using namespace engine;
using testing_support::GameHarness;
using testing_support::InputScript;

// GoogleTest builds a new fixture for each test, so held keys and controllers do not leak between
// tests. The script takes game in its initialiser, so game has to be declared first.
class InputTest : public ::testing::Test {
  protected:
    GameHarness game;
    InputScript script{game};
    ScriptedInput& ev() { return script.events(); }
};

TEST_F(InputTest, KeyDownAndUpLastExactlyOneFrame) {
    ev().Press(KeyCode::Space);
    game.Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::anyKeyDown());
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    game.Step();
    // The key is still held with no new event, so only the held state remains.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    // A key held since an earlier frame is "any key" but not "any key down".
    EXPECT_TRUE(Input::anyKey());
    EXPECT_FALSE(Input::anyKeyDown());
    ev().Release(KeyCode::Space);
    game.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetButtonUp("Jump"));
    game.Step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::anyKey());
}

TEST_F(InputTest, TapShorterThanAFrameIsStillSeen) {
    ev().Tap(KeyCode::Escape);
    game.Step();
    // Press and release arrive in the same frame: both edges are reported, while the held state
    // already reads released.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    game.Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

TEST_F(InputTest, KeyboardAxisRampsBySensitivityAndReturnsByGravity) {
    const float dt = 0.1f;  // sensitivity and gravity 3 per second: 0.3 per frame
    // Traced at 0.3 a frame: 0.3 after one frame, 1.8 clamped to 1 after six, 0.7 one frame after
    // release, then -0.3 once the opposite key takes over from zero.
    ev().Press(KeyCode::RightArrow);
    game.Step(1, dt);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    game.Step(5, dt);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);  // clamped
    ev().Release(KeyCode::RightArrow);
    game.Step(1, dt);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.7f, 1e-4f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
    // The opposite key snaps through zero instead of ramping back first.
    ev().Press(KeyCode::A);
    game.Step(1, dt);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    // Both directions held cancel out.
    ev().Press(KeyCode::D);
    // Ten frames allow 3.0 of travel, far more than the 0.3 needed to get back to zero.
    game.Step(10, dt);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
}

TEST_F(InputTest, ButtonAxesJumpStraightToFull) {
    ev().Press(KeyCode::Space);
    game.Step();
    // A single frame reaches 1, where the Horizontal axis would still be ramping.
    EXPECT_FLOAT_EQ(Input::GetAxis("Jump"), 1.0f);
    // The left mouse button drives Fire1 as a button.
    ev().PressMouse(0);
    game.Step();
    EXPECT_TRUE(Input::GetButton("Fire1"));
    EXPECT_TRUE(Input::GetButtonDown("Fire1"));
}

TEST_F(InputTest, ControllerAxesApplyDeadZoneRescaleAndDirection) {
    int pad = ev().ConnectController("Wireless Gamepad");
    struct Case {
        const char* axis;
        int source;
        float value;
        float expected;
    };
    // Values past the dead zone are stretched to start at 0 and still end at 1. For the stick,
    // 0.595 gives 0.405 / 0.81 = 0.5; without the rescale it would jump to 0.19 at the edge.
    const float stick = 0.19f, trigger = 0.05f;
    const Case cases[] = {
        {"LeftAnalogHorizontal", ControllerAxis::LeftX, 0.1f, 0.0f},  // inside the dead zone
        {"LeftAnalogHorizontal", ControllerAxis::LeftX, 0.595f, (0.595f - stick) / (1 - stick)},
        {"LeftAnalogHorizontal", ControllerAxis::LeftX, -1.0f, -1.0f},
        {"LeftAnalogVertical", ControllerAxis::LeftY, -1.0f, 1.0f},  // stick pushed up reads +
        {"RightAnalogHorizontal", ControllerAxis::RightX, 0.5f, (0.5f - stick) / (1 - stick)},
        {"RightAnalogVertical", ControllerAxis::RightY, 1.0f, -1.0f},
        {"RT", ControllerAxis::RightTrigger, 0.8f, (0.8f - trigger) / (1 - trigger)},
        {"LT", ControllerAxis::LeftTrigger, 0.02f, 0.0f},
        {"LT", ControllerAxis::LeftTrigger, 3.0f, 1.0f},  // clamped
    };
    for (const Case& c : cases) {
        ev().SetControllerAxis(pad, c.source, c.value);
        game.Step();
        EXPECT_NEAR(Input::GetAxis(c.axis), c.expected, 1e-4f) << c.axis << " at " << c.value;
        // Raw and smoothed values match because controller axes are not ramped.
        EXPECT_NEAR(Input::GetAxisRaw(c.axis), c.expected, 1e-4f) << c.axis;
        // Back to rest, so that this row cannot influence the next one.
        ev().SetControllerAxis(pad, c.source, 0.0f);
    }
    ev().SetControllerAxis(pad, ControllerAxis::RightTrigger, 1.0f);
    ev().SetControllerAxis(pad, ControllerAxis::LeftTrigger, 0.5f);
    game.Step();
    // With the right trigger full and the left at half, the combined axis reads 0.45 / 0.95, about
    // 0.474, which is the left trigger's own value.
    EXPECT_NEAR(Input::GetAxis("Triggers"), (0.5f - trigger) / (1 - trigger), 1e-4f);
    // The stick also drives the keyboard axis names, without their key smoothing.
    ev().SetControllerAxis(pad, ControllerAxis::LeftX, 1.0f);
    game.Step();
    // Full after one frame, while a key would have covered only part of the way.
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
}

TEST_F(InputTest, ControllerDetectionAndButtonsOfTheFirstController) {
    EXPECT_TRUE(Input::GetJoystickNames().empty());
    int first = ev().ConnectController("Wireless Gamepad");
    int second = ev().ConnectController("Arcade Stick");
    game.Step();
    EXPECT_EQ(Input::GetJoystickNames(),
              (std::vector<std::string>{"Wireless Gamepad", "Arcade Stick"}));

    // Stays held to the end of the test. It is ignored for now because only the first controller
    // drives the joystick key codes.
    ev().SetControllerButton(second, ControllerButton::A, true);
    game.Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::JoystickButton0));

    ev().SetControllerButton(first, ControllerButton::Start, true);
    game.Step();
    // The Start button answers to a numbered key code and to a named button, and also counts as
    // any key.
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::JoystickButton7));
    EXPECT_TRUE(Input::GetButtonDown("Start"));
    EXPECT_TRUE(Input::anyKeyDown());
    game.Step();
    EXPECT_TRUE(Input::GetButton("Start"));
    EXPECT_FALSE(Input::GetButtonDown("Start"));

    // Unplugging releases what it held; the next pad becomes the first.
    ev().DisconnectController(first);
    game.Step();
    // The lost pad's held button is reported as released, so game code does not see it stuck down.
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::JoystickButton7));
    // The second pad's A was pressed long before and needs no new event to count once that pad is
    // first.
    EXPECT_TRUE(Input::GetKey(KeyCode::JoystickButton0));
    EXPECT_EQ(Input::GetJoystickNames(), (std::vector<std::string>{"Arcade Stick"}));
}

TEST_F(InputTest, UnknownAxisReadsIdleAndIsReportedOnce) {
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0.0f);
    EXPECT_FALSE(Input::GetButton("Throttle"));
    // Two different calls with the same unknown name leave one log line, so polling it per frame
    // does not flood the log.
    EXPECT_EQ(game.log().Count("\"Throttle\" is not set up"), 1);
}

TEST_F(InputTest, MouseMovementAxes) {
    // Sets a known starting position; the movement is measured from here.
    ev().SetMousePosition(Vector2(100, 100));
    game.Step();
    ev().SetMousePosition(Vector2(130, 80));
    game.Step();
    EXPECT_EQ(Input::mousePosition(), Vector2(130, 80));
    // The axis is 0.1 per pixel: 130 - 100 = 30 gives 3, and 80 - 100 = -20 gives -2.
    EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-4f);
    EXPECT_NEAR(Input::GetAxis("Mouse Y"), -2.0f, 1e-4f);
    // No event in this frame, so the movement falls back to zero instead of repeating.
    game.Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputTest, TouchPhasesMovementAndThePointer) {
    ev().TouchDown(0, Vector2(200, 300));
    game.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The first finger is the mouse too.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector2(200, 300));

    // No touch event this time; a finger that rests turns from Began to Stationary by itself.
    game.Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    ev().TouchMove(0, Vector2(230, 290));
    ev().TouchDown(1, Vector2(900, 100));
    game.Step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the move since the last frame: 230 - 200 and 290 - 300.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(30, -10));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), Vector2(230, 290));  // the second finger is not the mouse

    ev().TouchUp(0, Vector2(230, 290));
    game.Step();
    // An ended touch stays in the list for this one frame, so callers can see it finish.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    game.Step();
    ASSERT_EQ(Input::touchCount(), 1);
    // The list closes up, so the second finger is now at index 0 but keeps its id. Follow a finger
    // by fingerId, not by index.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);

    // A tap between two frames still shows its begin, then its end.
    ev().TouchDown(2, Vector2(10, 10));
    ev().TouchUp(2, Vector2(10, 10));
    game.Step();
    // Index 1, because finger 1 is still down at index 0. Began and Ended cannot share a frame, so
    // the end waits for the next step.
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    game.Step();
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
}

TEST_F(InputTest, AccelerometerAndItsDesktopStandIn) {
    game.Step();
    EXPECT_FALSE(Input::hasAccelerometer());
    // With no sensor and no controller this reads as a device lying flat at rest.
    EXPECT_EQ(Input::acceleration(), Vector3(0, 0, -1));
    int pad = ev().ConnectController("Wireless Gamepad");
    ev().SetControllerAxis(pad, ControllerAxis::LeftX, 0.5f);
    game.Step();
    EXPECT_FLOAT_EQ(Input::acceleration().x, 0.5f);
    // A real sensor wins over the stand-in; its readings pass through unclamped.
    ev().SetAcceleration(Vector3(1.4f, 0.1f, -0.8f));
    game.Step();
    EXPECT_TRUE(Input::hasAccelerometer());
    EXPECT_FLOAT_EQ(Input::acceleration().x, 1.4f);
}

// Uses plain TEST without the fixture, so no harness is created here and Input has to answer with
// idle values.
TEST(InputWithoutEngine, EverythingReadsIdle) {
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
