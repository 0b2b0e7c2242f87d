/*
 * Pins down the arithmetic behind the AI driver: how much caution a bend asks for, the speed,
 * throttle and steering that follow, and when an overtake, a reverse or a stuck spell ends. The
 * rules are static functions that take what they need as arguments. Those that run over time get a
 * counter owned by the caller, add the frame time to it and clear it on certain outcomes, so the
 * tests drive them frame by frame with plain floats and no scene.
 */
#include <gtest/gtest.h>

#include "control/ai_driving_rules.h"

namespace {

using control::AiDrivingRules;

TEST(AiDrivingRulesTest, CautionSlowsToCautionSpeedAtFortyFiveDegreesOrSpin) {
    struct Case {
        float approach, spin, expectedShare;
    };
    // The share grows with the approach angle up to 45: 22.5 is half of it, and 170 is held at 1.
    // Spin counts through the factor 30, so 1.5 * 30 = 45 asks for full caution on a straight
    // approach.
    const Case cases[] = {{0, 0, 0}, {22.5f, 0, 0.5f}, {45, 0, 1}, {170, 0, 1}, {0, 1.5f, 1}};
    for (const Case& c : cases) {
        const float caution = AiDrivingRules::CautionRequired(c.approach, c.spin, 30.0f, 45.0f);
        EXPECT_FLOAT_EQ(c.expectedShare, caution) << c.approach << " " << c.spin;
    }
    // Full caution brings 100 down to 100 * 0.3 = 30; no caution leaves it at 100.
    EXPECT_FLOAT_EQ(30.0f, AiDrivingRules::RequiredSpeed(100.0f, 0.3f, 1.0f));
    EXPECT_FLOAT_EQ(100.0f, AiDrivingRules::RequiredSpeed(100.0f, 0.3f, 0.0f));
}

TEST(AiDrivingRulesTest, TooFastBrakesBySensitivityAndNoWanderMeansNoFluctuation) {
    // 0.5 over the required speed at brake sensitivity 0.5: a quarter brake.
    EXPECT_FLOAT_EQ(-0.25f, AiDrivingRules::ThrottleDemand(50.0f, 50.5f, 1.0f, 0.5f, 0.0f, 0.7f));
    // Far too slow: full throttle, shaped by the wander term.
    EXPECT_FLOAT_EQ(1.0f, AiDrivingRules::ThrottleDemand(100.0f, 0.0f, 0.8f, 0.8f, 0.0f, 0.0f));
    // Same call as above with the last argument at 1 instead of 0. With a wander amount of 0 that
    // argument must make no difference.
    EXPECT_FLOAT_EQ(1.0f, AiDrivingRules::ThrottleDemand(100.0f, 0.0f, 0.8f, 0.8f, 0.0f, 1.0f));
    // With a wander amount of 0.5 and a last argument of 0, half of the full throttle is lost.
    EXPECT_FLOAT_EQ(0.5f, AiDrivingRules::ThrottleDemand(100.0f, 0.0f, 1.0f, 1.0f, 0.5f, 0.0f));

    // A negative demand comes out as a positive brake with no throttle, so the two pedals are not
    // pressed together.
    const auto braking = AiDrivingRules::ShapeInput(-0.25f, -0.25f, 0.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, braking.throttle);
    EXPECT_FLOAT_EQ(0.25f, braking.brake);
}

TEST(AiDrivingRulesTest, NegativeSpeedAndReversingEachMirrorSteerAndTogetherCancel) {
    // 30 * 0.01 = 0.3, and a negative speed flips the sign. The -300 case below would give -3 and
    // is clamped to -1.
    const float forward = AiDrivingRules::SteerDemand(30.0f, 0.01f, 20.0f);
    const float backward = AiDrivingRules::SteerDemand(30.0f, 0.01f, -2.0f);
    EXPECT_FLOAT_EQ(0.3f, forward);
    EXPECT_FLOAT_EQ(-0.3f, backward);
    EXPECT_FLOAT_EQ(0.3f, AiDrivingRules::SteerDemand(30.0f, 0.01f, 0.0f));  // zero is forward
    EXPECT_FLOAT_EQ(-1.0f, AiDrivingRules::SteerDemand(-300.0f, 0.01f, 5.0f));

    // While reversing, the full demand goes to the brake and the steer is mirrored. The input is
    // the already mirrored -0.3, so the second flip brings back the forward value.
    const auto reversing = AiDrivingRules::ShapeInput(1.0f, 1.0f, backward, true, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, reversing.throttle);
    EXPECT_FLOAT_EQ(1.0f, reversing.brake);
    EXPECT_FLOAT_EQ(forward, reversing.steer);
    // The avoidance steer counts twice and may push past full lock.
    EXPECT_FLOAT_EQ(1.1f, AiDrivingRules::ShapeInput(1, 1, 1.0f, false, 0.05f).steer);
}

TEST(AiDrivingRulesTest, OvertakeEndsAfterFiveSecondsBeyondTwentyMetresOrOnceBehindAndClear) {
    const engine::Vector3 aheadLeft(-1.0f, 0.0f, 8.0f);
    float counter = 0.0f;
    // The local position has x = -1, left of the driver, so the offset is +1.5, to the right. The
    // cases below use x = 1 and expect -1.5.
    auto frame =
        AiDrivingRules::OvertakeStep(counter, 0.01f, 5.0f, 1.5f, 0.0f, true, aheadLeft, 7.0f, 8.1f);
    EXPECT_FALSE(frame.ended);
    EXPECT_FLOAT_EQ(1.5f, frame.avoidOffset);  // away from the racer on the left

    struct Case {
        float angle, distance;
        bool ends;
    };
    // Distance alone ends an overtake above 20. Once the other racer is behind, as at 120 degrees,
    // more than 5 is enough; at 80 degrees it is still alongside, so 6 does not end it.
    const Case cases[] = {
        {10, 19.9f, false}, {10, 20.1f, true}, {120, 4.9f, false},
        {120, 5.1f, true},  {80, 6.0f, false},
    };
    for (const Case& c : cases) {
        // Set again for each case because an ending clears it. Starting at 1 keeps it far from the
        // limit of 5, so the time limit plays no part here.
        counter = 1.0f;
        frame = AiDrivingRules::OvertakeStep(counter, 0.01f, 5.0f, 1.5f, 0.0f, true,
                                             engine::Vector3(1, 0, -1), c.angle, c.distance);
        EXPECT_EQ(c.ends, frame.ended) << c.angle << " " << c.distance;
        EXPECT_FLOAT_EQ(-1.5f, frame.avoidOffset);
        if (c.ends) {
            EXPECT_EQ(0.0f, counter);
        }
    }

    counter = 0.0f;
    int frames = 0;
    // The position, angle and distance stay within bounds, so time alone ends this: 5 / 0.01 = 500
    // frames. The tolerance of one allows for rounding as 0.01 is added up in a float.
    while (
        !AiDrivingRules::OvertakeStep(counter, 0.01f, 5.0f, 1.5f, 0.0f, true, aheadLeft, 7.0f, 8.0f)
             .ended)
        ++frames;
    EXPECT_NEAR(500, frames, 1);
}

TEST(AiDrivingRulesTest, CreepingWithSomethingAheadReversesAfterThreeSecondsRespawnsAfterTen) {
    float stuck = 0.0f;
    bool reversed = false;
    bool respawned = false;
    float reverseStartedAt = -1.0f;
    float respawnAt = -1.0f;
    // 1100 frames are 11 seconds, a little more than the 10 the respawn needs, so a rule that
    // never fires fails the checks below instead of hanging the test.
    for (int frame = 1; frame <= 1100 && !respawned; ++frame) {
        // The speed of 2 is under the limit of 3. The reversed flag is fed back in, which shows
        // that the same timer runs on through the reversing from 3 seconds to 10.
        const auto action = AiDrivingRules::StuckStep(stuck, 0.01f, 2.0f, reversed, true, 10.0f);
        if (action.startReverse && !reversed) {
            reversed = true;
            reverseStartedAt = frame * 0.01f;
        }
        if (action.respawn) {
            respawned = true;
            respawnAt = frame * 0.01f;
        }
    }
    EXPECT_NEAR(3.0f, reverseStartedAt, 0.02f);
    EXPECT_NEAR(10.0f, respawnAt, 0.02f);

    // Nothing ahead: no reversing, but a respawn still comes.
    stuck = 2.99f;
    // 2.99 + 0.02 passes the three seconds, so the missing obstacle is what holds the reverse
    // back.
    EXPECT_FALSE(AiDrivingRules::StuckStep(stuck, 0.02f, 1.0f, false, false, 10.0f).startReverse);
    // Any speed above 3 resets the timer at once.
    stuck = 9.0f;
    AiDrivingRules::StuckStep(stuck, 0.01f, 3.5f, false, true, 10.0f);
    EXPECT_EQ(0.0f, stuck);

    // Backing up is part of being stuck: the timer runs on whatever the speed while reversing, so
    // a racer rocking back and forth is respawned. Rolling backwards without reversing is no
    // progress either; only riding forwards faster than the limit, in m/s, clears the timer.
    struct Case {
        float forwardSpeed;
        bool reversing;
        bool cleared;
    };
    // A single step of one second takes the timer from 9 to exactly 10, which must already respawn
    // unless the step cleared it. The respawn itself leaves the timer above zero.
    const Case cases[] = {{-2.5f, true, false},
                          {4.0f, true, false},
                          {-6.0f, false, false},
                          {2.9f, false, false},
                          {3.2f, false, true}};
    for (const Case& c : cases) {
        stuck = 9.0f;
        const auto action =
            AiDrivingRules::StuckStep(stuck, 1.0f, c.forwardSpeed, c.reversing, true, 10.0f);
        EXPECT_EQ(stuck == 0.0f, c.cleared) << c.forwardSpeed << " " << c.reversing;
        EXPECT_EQ(action.respawn, !c.cleared) << c.forwardSpeed << " " << c.reversing;
    }

    float reverseTimer = 0.0f;
    int frames = 0;
    // Returns true while the reverse goes on. The call that ends it after three seconds also
    // clears the timer, ready for the next one.
    while (AiDrivingRules::ReverseStep(reverseTimer, 0.01f))
        ++frames;
    EXPECT_NEAR(300, frames, 2);
    EXPECT_EQ(0.0f, reverseTimer);
}

}  // namespace
