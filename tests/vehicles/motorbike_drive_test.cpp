/*
 * Drives the bike by its throttle, brake and steering inputs and checks speed, gears, braking,
 * reverse and coasting against numbers. Most tests let the whole simulation run. The steering test
 * instead plants a speed and calls the controller's fixed step directly, so that no measured speed
 * gets in the way. Two speeds appear side by side: Kph works from the rigid body in km/h, while
 * currentSpeed is the controller's rounded value in its own unit, the one that top speed, speed
 * limit and gear bands are compared with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "vehicle_scene.h"

namespace vehicles_test {
namespace {

TEST(MotorbikeDrive, FullThrottleReaches100KphQuicklyThenHoldsTheLimiterThroughGearsOneToFive) {
    BikeScene s;
    EXPECT_EQ(s.bike->gearSpeeds, (std::vector<float>{0, 25, 50, 75, 100, 210}));
    EXPECT_EQ(s.bike->currentGear, 1);

    const float start = Time::time;
    ASSERT_TRUE(s.AccelerateTo(100.0f, 6.0f)) << "reached only " << Kph(s.body) << " km/h";
    EXPECT_LT(Time::time - start, 6.0f);

    std::set<int> gears;
    int lastGear = s.bike->currentGear;
    // Starts true and is cleared by a single downshift, so one bad step anywhere in the 25 seconds
    // fails the test.
    bool gearOnlyRose = true;
    float highest = 0.0f;
    bool grounded = true;
    const float until = Time::time + 25.0f;
    while (Time::time < until) {
        s.harness.Step();
        highest = std::max(highest, s.bike->currentSpeed);
        gears.insert(s.bike->currentGear);
        gearOnlyRose &= s.bike->currentGear >= lastGear;
        lastGear = s.bike->currentGear;
        grounded &= s.BothGrounded();
    }
    EXPECT_LE(highest, s.bike->topSpeed + 1.0f);
    EXPECT_GE(s.bike->currentSpeed, s.bike->topSpeed - 2.0f) << "did not reach the limiter";
    EXPECT_EQ(s.bike->currentGear, 5);
    EXPECT_TRUE(gearOnlyRose);
    // The set is sorted, so its last element is the highest gear seen. The bike must never have
    // gone above fifth.
    EXPECT_EQ(*gears.rbegin(), 5);
    EXPECT_TRUE(grounded) << "a wheel left the road flat out";
    // Stable in a straight line at top speed: no yaw and no drift off the line.
    EXPECT_LT(std::fabs(s.body->position().x), 2.0f);
    const Vector3 e = Quat::EulerAngles(s.body->rotation());
    EXPECT_LT(std::fabs(Mathf::DeltaAngle(0.0f, e.x)), 5.0f);
    EXPECT_LT(std::fabs(Mathf::DeltaAngle(0.0f, e.z)), 0.1f);
}

TEST(MotorbikeDrive, GearRisesOnlyWhileTheRearWheelTurnsForwards) {
    BikeScene s;
    // Thrown backwards fast: the speed passes the first gear's band but the wheel rolls back.
    s.body->SetVelocity(Vector3(0.0f, 0.0f, -20.0f));
    bool anyAboveBand = false;
    for (int i = 0; i < 40; ++i) {
        s.harness.Step();
        // Without this flag the test could pass just because the bike never got fast enough to
        // change gear.
        anyAboveBand |= s.bike->currentSpeed >= s.bike->gearSpeeds[1];
        EXPECT_EQ(s.bike->currentGear, 1);
    }
    EXPECT_TRUE(anyAboveBand);
    EXPECT_LT(s.bike->rearWheelCollider->rpm(), 0.0f);
}

TEST(MotorbikeDrive, FullBrakeFrom100KphStopsWithin40Metres) {
    BikeScene s;
    ASSERT_TRUE(s.AccelerateTo(100.0f));
    // AccelerateTo leaves the throttle at full, so it has to be released before braking.
    s.bike->motorInput = 0.0f;
    s.bike->brakeInput = 1.0f;
    const Vector3 from = s.body->position();
    // Stops at a small forward speed because a brake still held at standstill turns into reverse.
    ASSERT_TRUE(s.harness.StepUntil([&] { return s.bike->velocityDir.z <= 0.05f; }, 10.0f));
    const float distance = Vec3::Distance(from, s.body->position());
    // 100 km/h is 27.8 m/s, so stopping within 40 m needs a mean deceleration of about 9.6 m/s² or
    // more.
    EXPECT_LT(distance, 40.0f);
    EXPECT_GT(distance, 5.0f) << "stopped implausibly short";
}

TEST(MotorbikeDrive, HoldingBrakeAtStandstillReversesCappedAtTenWithoutTheBrake) {
    BikeScene s;
    s.bike->brakeInput = 1.0f;
    s.harness.StepSeconds(0.1f);
    EXPECT_TRUE(s.bike->reversing);
    EXPECT_FLOAT_EQ(s.bike->speedLimit, 10.0f);
    // In reverse the brake input acts as the throttle. The brakes must let go, or they would fight
    // the negative engine torque.
    EXPECT_FLOAT_EQ(s.bike->rearWheelCollider->brakeTorque, 0.0f);
    EXPECT_FLOAT_EQ(s.bike->rearWheelCollider->motorTorque, -s.bike->engineTorque);

    float highest = 0.0f;
    const float until = Time::time + 6.0f;
    while (Time::time < until) {
        s.harness.Step();
        highest = std::max(highest, s.bike->currentSpeed);
        EXPECT_FLOAT_EQ(s.bike->rearWheelCollider->brakeTorque, 0.0f);
    }
    EXPECT_LT(s.bike->velocityDir.z, -2.0f) << "not rolling backwards";
    // currentSpeed has no direction and stays positive in reverse, so the sign is checked on
    // velocityDir instead.
    EXPECT_GE(highest, 8.0f);
    EXPECT_LE(highest, 11.0f);

    // Throttle again ends the reverse.
    s.bike->brakeInput = 0.0f;
    s.bike->motorInput = 1.0f;
    s.harness.StepSeconds(0.1f);
    EXPECT_FALSE(s.bike->reversing);
    EXPECT_FLOAT_EQ(s.bike->speedLimit, s.bike->topSpeed);
}

// Two bikes coasting side by side, one under the drive (which adds rolling resistance when both
// controls are released) and one not: the difference in their deceleration is that force.
TEST(MotorbikeDrive, RollingResistanceActsOnlyAboveOneMetrePerSecondWithBothControlsReleased) {
    struct Case {
        float speed;
        bool expectResistance;
    };
    for (Case c : {Case{8.0f, true}, Case{0.8f, false}}) {
        SCOPED_TRACE(c.speed);
        testing_support::GameHarness harness;
        vehicles::Motorbike_Controller *driven = nullptr, *idle = nullptr;
        // BikeScene holds one bike, so this scene is built by hand. The bikes stand 20 m apart so
        // that they cannot touch.
        harness.BuildScene("Coast", [&] {
            MakeFlatRoad();
            vehicles::MotorbikeSettings settings;
            driven = vehicles::BuildMotorbike(settings, Vector3(-10, 0.05f, 0));
            idle = vehicles::BuildMotorbike(settings, Vector3(10, 0.05f, 0));
        });
        harness.StepSeconds(1.0f);
        // Control is the one difference between the two bikes. The other keeps its default and
        // gets no rolling resistance from the drive.
        driven->controllable = true;
        Rigidbody* a = driven->GetComponent<Rigidbody>();
        Rigidbody* b = idle->GetComponent<Rigidbody>();
        a->SetVelocity(Vector3(0, 0, c.speed));
        b->SetVelocity(Vector3(0, 0, c.speed));
        // One step passes before the starting speeds are read, so the first reaction to the
        // velocity change is left out of the measurement.
        harness.Step();
        const float va0 = a->velocity().z, vb0 = b->velocity().z;
        harness.StepSeconds(0.3f);
        // Losses that both bikes share cancel out in the subtraction. What remains is the extra
        // force divided by mass: 250 N on a 200 kg body would give 1.25 m/s².
        const float extraDecel = ((va0 - a->velocity().z) - (vb0 - b->velocity().z)) / 0.3f;
        const float expected = c.expectResistance ? 250.0f / a->mass : 0.0f;
        EXPECT_NEAR(extraDecel, expected, 0.35f);
    }
}

TEST(MotorbikeDrive, CurrentSpeedIsRoundedHalfToEvenInItsUnit) {
    BikeScene s([](vehicles::MotorbikeSettings& m) { m.speedUnit = vehicles::SpeedUnit::KPH; });
    s.bike->controllable = false;
    s.body->SetVelocity(Vector3(0, 0, 10.0f));
    s.harness.Step();
    EXPECT_EQ(s.bike->currentSpeed, std::round(s.bike->currentSpeed));
    EXPECT_NEAR(s.bike->currentSpeed, 36.0f, 1.0f);
    // Ties go to the even neighbour, so 2.5 shows as 2 but 3.5 as 4. -0.5 gives a zero, and
    // negative zero compares equal to it.
    for (auto [raw, shown] : {std::pair{2.5f, 2.0f}, {3.5f, 4.0f}, {4.4f, 4.0f}, {-0.5f, 0.0f}})
        EXPECT_EQ(Mathf::Round(raw), shown) << raw;
}

TEST(MotorbikeDrive, SteeringAngleNarrowsWithSpeed) {
    BikeScene s;
    s.bike->steerInput = 1.0f;
    struct Case {
        float speed, angle;
    };
    const float top = s.bike->topSpeed, lock = s.bike->maxSteerAngle;
    // The angle falls in a straight line from full lock to half lock at three times the top speed,
    // then stays there. At top speed a third of that fall is done: 1 - 0.5 / 3 = 5/6.
    for (Case c : {Case{0, lock}, Case{top, lock * 5 / 6}, Case{3 * top, lock / 2},
                   Case{5 * top, lock / 2}}) {
        s.bike->currentSpeed = c.speed;
        s.bike->speedLimit = 1e6f;  // keep the limiter out of this
        s.bike->FixedUpdate();
        EXPECT_NEAR(s.bike->currentSteerAngle, c.angle, 1e-3f) << c.speed;
        EXPECT_NEAR(s.bike->frontWheelCollider->steerAngle, c.angle, 1e-3f);
    }
    s.bike->steerInput = -3.0f;  // the AI may oversteer; the lock still holds
    s.bike->currentSpeed = 0.0f;
    s.bike->FixedUpdate();
    // An input of -3 is cut to -1, so the wheel stops at full left lock and not at three times
    // that angle.
    EXPECT_FLOAT_EQ(s.bike->frontWheelCollider->steerAngle, -lock);
}

TEST(MotorbikeDrive, NotControllableTakesNoDriveFromItsInputs) {
    BikeScene s;
    s.bike->controllable = false;
    s.bike->motorInput = 1.0f;
    s.harness.StepSeconds(2.0f);
    EXPECT_LT(Kph(s.body), 1.0f);
    // The torque is checked as well as the speed, since a standing bike alone would not prove that
    // the throttle was ignored.
    EXPECT_FLOAT_EQ(s.bike->rearWheelCollider->motorTorque, 0.0f);
}

}  // namespace
}  // namespace vehicles_test
