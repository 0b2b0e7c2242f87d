/*
 * Puts one AI racer in a small scene and checks what it asks of its car: the speed aimed for, the
 * pedals and steering, and nitro. Most tests change the rig's AI, statistics, target or car, run
 * some frames and then read `requiredSpeed` or the car's inputs, which are worked out during a
 * frame. SetDifficulty and NitroTriggerEntered differ, as their effect can be read straight after
 * the call.
 */
#include <gtest/gtest.h>

#include "control/opponent_control.h"
#include "harness/game_harness.h"
#include "race/statistics.h"
#include "vehicles/car_controller.h"

namespace {

using namespace engine;
using control::OpponentControl;
using race::AiDifficulty;
using testing_support::GameHarness;

/// One AI racer on a car controller with a route target 20 m ahead, pointing the same way.
struct AiRig {
    AiRig() {
        game.BuildScene("Ai", [&] {
            GameObject* racer = GameObject::Create("Racer");
            stats = racer->AddComponent<race::Statistics>();
            car = racer->AddComponent<vehicles::Car_Controller>();
            car->topSpeed = 100.0f;
            ai = racer->AddComponent<OpponentControl>();
            ai->randomBehaviour = false;
            target = GameObject::Create("Target")->transform();
            target->SetPosition(Vector3(0, 0, 20));
        });
        stats->target = target;
        game.Step();
    }
    GameHarness game;
    race::Statistics* stats = nullptr;
    vehicles::Car_Controller* car = nullptr;
    OpponentControl* ai = nullptr;
    Transform* target = nullptr;
};

TEST(OpponentControlTest, BrakeZoneAndKnockoutSetTheSpeedAimedFor) {
    AiRig rig;
    rig.game.Step(2);
    EXPECT_FLOAT_EQ(100.0f, rig.ai->requiredSpeed);

    rig.ai->InBrakezone(40.0f);
    rig.game.Step(2);
    EXPECT_FLOAT_EQ(40.0f, rig.ai->requiredSpeed);
    rig.ai->LeftBrakezone();
    rig.game.Step(2);
    EXPECT_FLOAT_EQ(100.0f, rig.ai->requiredSpeed);

    // Out of the race it cruises at the brake speed: 50 unless a zone changed it.
    AiRig fresh;
    fresh.stats->knockedOut = true;
    fresh.game.Step(2);
    EXPECT_FLOAT_EQ(50.0f, fresh.ai->requiredSpeed);
    // This rig has left its zone, yet it cruises at 40 and not 50: LeftBrakezone ends the braking
    // but keeps the zone's speed stored.
    rig.stats->knockedOut = true;
    rig.game.Step(2);
    EXPECT_FLOAT_EQ(40.0f, rig.ai->requiredSpeed);
}

TEST(OpponentControlTest, FacingFortyFiveDegreesOffTheRouteAimsAtCautionSpeed) {
    AiRig rig;
    // The target keeps facing +z, so the yaw is the full angle off the route. 45 degrees already
    // brings the speed down to 30, and 180 goes no lower.
    rig.ai->transform()->SetRotation(Quat::Euler(0, 45, 0));
    rig.game.Step(2);
    EXPECT_NEAR(30.0f, rig.ai->requiredSpeed, 1e-3f);
    rig.ai->transform()->SetRotation(Quat::Euler(0, 180, 0));
    rig.game.Step(2);
    EXPECT_NEAR(30.0f, rig.ai->requiredSpeed, 1e-3f);
}

TEST(OpponentControlTest, DifficultyTable) {
    AiRig rig;
    OpponentControl* ai = rig.ai;
    ai->accelerationSensitivity = 0.33f;
    ai->difficulty = AiDifficulty::Easy;
    // Custom changes neither the stored level nor the tuned sensitivity.
    ai->SetDifficulty(AiDifficulty::Custom);
    EXPECT_EQ(AiDifficulty::Easy, ai->difficulty);
    EXPECT_FLOAT_EQ(0.33f, ai->accelerationSensitivity);

    // Wander and nitro probability are drawn from a range, so a single round could pass by luck.
    // Setting the levels in turn also shows that each overwrites the last: Easy's wander starts at
    // 0.5, above Medium's limit of 0.25.
    for (int i = 0; i < 20; ++i) {
        ai->SetDifficulty(AiDifficulty::Easy);
        EXPECT_FLOAT_EQ(0.5f, ai->brakeSensitivity);
        EXPECT_GE(ai->accelerationWander, 0.5f);
        EXPECT_LE(ai->accelerationWander, 0.75f);
        EXPECT_LE(ai->nitroProbability, 0.25f);
        ai->SetDifficulty(AiDifficulty::Meduim);
        EXPECT_FLOAT_EQ(0.8f, ai->accelerationSensitivity);
        EXPECT_GE(ai->accelerationWander, 0.1f);
        EXPECT_LE(ai->accelerationWander, 0.25f);
        EXPECT_GE(ai->nitroProbability, 0.25f);
        EXPECT_LE(ai->nitroProbability, 0.75f);
        ai->SetDifficulty(AiDifficulty::Hard);
        EXPECT_EQ(0.0f, ai->accelerationWander);
        EXPECT_GE(ai->nitroProbability, 0.5f);
    }
    EXPECT_EQ(AiDifficulty::Hard, ai->difficulty);

    // At Hard the throttle does not fluctuate over time.
    rig.car->currentSpeed = 90.0f;
    // Lies outside the throttle range and marks that no sample has been taken yet; the first pass
    // replaces it.
    float first = -2.0f;
    for (int i = 0; i < 50; ++i) {
        rig.game.Step(5);
        if (first < -1.0f) first = rig.ai->throttle;
        EXPECT_FLOAT_EQ(first, rig.ai->throttle);
    }
}

TEST(OpponentControlTest, FeedsBrakeForNegativeDemandAndMirrorsWhenReversing) {
    AiRig rig;
    rig.target->SetPosition(Vector3(10, 0, 20));  // off to the right
    // Without wander the steering stays the same from frame to frame, which the exact comparison
    // with -steer below relies on.
    rig.ai->maxWanderDistance = 0.0f;
    rig.ai->accelerationWander = 0.0f;
    // Above the top speed of 100, so the demand is negative: no motor and full brake.
    rig.car->currentSpeed = 120.0f;
    rig.game.Step(2);
    EXPECT_EQ(0.0f, rig.car->motorInput);
    EXPECT_FLOAT_EQ(1.0f, rig.car->brakeInput);
    EXPECT_GT(rig.car->steerInput, 0.0f);
    const float steer = rig.car->steerInput;

    rig.ai->reverse = true;
    rig.game.Step(1);
    EXPECT_FLOAT_EQ(1.0f, rig.car->brakeInput);
    EXPECT_FLOAT_EQ(-steer, rig.car->steerInput);
    EXPECT_EQ(0.0f, rig.car->handbrakeInput);
}

TEST(OpponentControlTest, NitroTriggerFiresOnADrawOfZeroEvenAtProbabilityZero) {
    AiRig rig;
    rig.ai->nitroProbability = 0.0f;
    // The argument is the draw, and nitro fires when it is not above the probability: 0.001 is
    // above 0 and fails, while 0 equals 0 and fires.
    rig.ai->NitroTriggerEntered(0.001f);
    EXPECT_FALSE(rig.car->usingNitro);
    rig.ai->NitroTriggerEntered(0.0f);
    EXPECT_TRUE(rig.car->usingNitro);
    rig.game.StepSeconds(4.9f);
    EXPECT_TRUE(rig.car->usingNitro);
    // On at 4.9 s and off at 4.9 + 0.2 = 5.1 s, so one burst lasts about five seconds.
    rig.game.StepSeconds(0.2f);
    EXPECT_FALSE(rig.car->usingNitro);

    // A car with something right ahead gets no nitro, and the sequence still waits it out.
    rig.ai->nitroProbability = 1.0f;
    rig.ai->somethingFront = true;
    rig.ai->NitroTriggerEntered(0.5f);
    EXPECT_FALSE(rig.car->usingNitro);
    // A knocked-out racer never fires.
    rig.ai->somethingFront = false;
    rig.stats->knockedOut = true;
    rig.ai->NitroTriggerEntered(0.0f);
    EXPECT_FALSE(rig.car->usingNitro);
}

}  // namespace
