/*
 * Counts fixed steps, coroutine waits and repeated invokes while the time scale and frame length
 * change. A Clock component starts its timers in Start and only counts; the tests step the harness
 * and compare the counters. Time::timeScale is global state, so the tests set it before the frames
 * it should affect.
 */
#include <gtest/gtest.h>

#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

class Clock : public Component {
    ENGINE_COMPONENT(Clock)
  public:
    int fixedSteps = 0;
    int gameWaits = 0;
    int realWaits = 0;
    int invokes = 0;
    // Starts at an impossible value, so a FixedUpdate that did not run cannot pass for one that
    // did.
    float fixedDelta = -1.0f;
    void Start() override {
        StartCoroutine(GameLoop());
        StartCoroutine(RealLoop());
        // The first call comes after 0.5 s and the next ones every 0.5 s, in step with GameLoop.
        InvokeRepeating(
            "tick", [this] { ++invokes; }, 0.5f, 0.5f);
    }
    void FixedUpdate() override {
        ++fixedSteps;
        fixedDelta = Time::deltaTime;
    }
    Routine GameLoop() {
        for (;;) {
            co_await Wait(0.5f);
            ++gameWaits;
        }
    }
    Routine RealLoop() {
        for (;;) {
            co_await WaitRealtime(0.5f);
            ++realWaits;
        }
    }
};

TEST(TimeTest, PauseHoldsGameTimeWaitsInvokesAndStepsButNotRealtimeWaits) {
    GameHarness game;
    Clock* clock = nullptr;
    game.BuildScene("Test", [&] { clock = GameObject::Create("Clock")->AddComponent<Clock>(); });
    game.StepSeconds(1.1f);  // Start ran in the first frame, so waits end at 0.5 s and 1 s after it
    // 1.1 s at 0.01 s a step is 110, give or take one for the frame boundary.
    EXPECT_NEAR(110, clock->fixedSteps, 1);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime, clock->fixedDelta);
    EXPECT_EQ(2, clock->gameWaits);
    EXPECT_EQ(2, clock->invokes);
    int steps = clock->fixedSteps, real = clock->realWaits;

    Time::timeScale = 0.0f;
    game.Step(250);  // two seconds of wall time
    EXPECT_EQ(steps, clock->fixedSteps);
    EXPECT_EQ(2, clock->gameWaits);
    EXPECT_EQ(2, clock->invokes);
    // Two seconds hold about four waits of 0.5 s; asking for three leaves room at the edges.
    EXPECT_GE(clock->realWaits, real + 3);

    Time::timeScale = 1.0f;
    game.StepSeconds(1.0f);
    // Game time goes on from 1.1 s to 2.1 s, passing the waits due near 1.5 s and 2 s.
    EXPECT_EQ(4, clock->gameWaits);
    EXPECT_EQ(4, clock->invokes);
    EXPECT_NEAR(steps + 100, clock->fixedSteps, 1);
}

TEST(TimeTest, FixedStepsFollowScaledTimeAndFrameTimeIsCapped) {
    GameHarness game;
    Clock* clock = nullptr;
    game.BuildScene("Test", [&] { clock = GameObject::Create("Clock")->AddComponent<Clock>(); });
    game.Step(1, 0.0f);
    struct Case {
        float timeScale;
        float frame;
        int steps;
    };
    // Steps are the capped frame times the scale, divided by 0.01: 0.1 x 0.5 gives 5, and 1.0 is
    // cut to 0.25, which gives 25.
    for (Case c :
         {Case{1.0f, 0.05f, 5}, Case{0.5f, 0.1f, 5}, Case{2.0f, 0.02f, 4}, Case{1.0f, 1.0f, 25}}) {
        Time::timeScale = c.timeScale;
        int before = clock->fixedSteps;
        game.Step(1, c.frame);
        EXPECT_EQ(c.steps, clock->fixedSteps - before)
            << "scale " << c.timeScale << " frame " << c.frame;
    }
    // Reads the last frame stepped, so the one-second case has to stay last in the list.
    EXPECT_FLOAT_EQ(0.25f, Time::unscaledDeltaTime) << "a long frame is capped";
}

}  // namespace
