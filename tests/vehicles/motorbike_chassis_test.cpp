/*
 * Puts a motorbike through fixed simulation steps and checks its nitro tank, its lean and the
 * parts that are only drawn. The tests write input fields such as throttle, steering and nitro
 * straight onto the controller, step the scene, then read the controller, the rigid body or the
 * visual transforms. BikeScene settles the bike for one second and then gives it control, so the
 * inputs count from the first step a test takes. Lean belongs to the chassis child and not to the
 * rigid body, so the two are measured separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "vehicle_scene.h"

namespace vehicles_test {
namespace {

TEST(MotorbikeNitro, BurnsOnlyWithThrottleAndCapacityAndRegeneratesOnlyWhenReleased) {
    // The callback changes the settings before the bike is built from them, so nitro is on from
    // the start.
    BikeScene s([](vehicles::MotorbikeSettings& m) { m.enableNitro = true; });
    auto* bike = s.bike;
    const float cache = bike->topspeedCache;
    ASSERT_FLOAT_EQ(bike->nitroTopSpeed, cache + bike->nitroAddedSpeed);

    // Held without throttle: neither burns nor refills.
    bike->nitroCapacity = 0.5f;
    bike->usingNitro = true;
    bike->motorInput = 0.0f;
    s.harness.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(bike->nitroCapacity, 0.5f);
    EXPECT_FLOAT_EQ(bike->topSpeed, cache);

    // Held with throttle: burns at the depletion rate and lifts the top speed.
    bike->motorInput = 1.0f;
    s.harness.StepSeconds(1.0f);
    // The drain adds up over many small steps, so the result is compared with a tolerance and not
    // exactly.
    EXPECT_NEAR(bike->nitroCapacity, 0.5f - bike->nitroDepletionRate, 0.02f);
    EXPECT_FLOAT_EQ(bike->topSpeed, bike->nitroTopSpeed);

    // Released: refills at the regeneration rate.
    bike->usingNitro = false;
    // Read after the burn and before the next steps, so the refill is measured from what the burn
    // left.
    const float before = bike->nitroCapacity;
    s.harness.StepSeconds(1.0f);
    EXPECT_NEAR(bike->nitroCapacity, before + bike->nitroRegenerationRate, 0.02f);
    EXPECT_FLOAT_EQ(bike->topSpeed, cache);
}

TEST(MotorbikeNitro, RunningDryRestoresTopSpeedInTheSameStepAndWaitsForRelease) {
    BikeScene s([](vehicles::MotorbikeSettings& m) { m.enableNitro = true; });
    auto* bike = s.bike;
    bike->motorInput = 1.0f;
    bike->usingNitro = true;
    bike->nitroCapacity = 0.001f;  // less than one step's burn
    // Called directly so that exactly one controller step runs. Emptying the tank and dropping the
    // top speed must both happen within it.
    bike->FixedUpdate();
    EXPECT_FLOAT_EQ(bike->nitroCapacity, 0.0f);
    EXPECT_FLOAT_EQ(bike->topSpeed, bike->topspeedCache);
    // The button is still held with an empty tank. If it refilled here, nitro would burn and
    // refill in turn from step to step.
    s.harness.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(bike->nitroCapacity, 0.0f) << "refilled while still held";
    bike->usingNitro = false;
    s.harness.StepSeconds(0.5f);
    EXPECT_GT(bike->nitroCapacity, 0.04f);
}

TEST(MotorbikeNitro, NitroTakesTheBikePastItsNormalTopSpeed) {
    BikeScene s([](vehicles::MotorbikeSettings& m) { m.enableNitro = true; });
    // The top speed is in miles per hour here: dividing by 2.237 gives metres per second and
    // multiplying by 3.6 gives km/h. 100 mph becomes about 160.9, so the target would be 157.9.
    // The throttle stays at full after the call, which carries the bike through the rest of the
    // test.
    ASSERT_TRUE(s.AccelerateTo(s.bike->topSpeed / 2.237f * 3.6f - 3.0f, 30.0f));
    s.harness.StepSeconds(2.0f);
    const float normal = s.bike->currentSpeed;
    s.bike->usingNitro = true;
    // The peak is tracked on each step because the speed may already be falling when the tank runs
    // dry.
    float highest = 0.0f;
    s.harness.StepUntil(
        [&] {
            highest = std::max(highest, s.bike->currentSpeed);
            return s.bike->nitroCapacity <= 0.0f;
        },
        10.0f);
    EXPECT_GT(highest, normal + 5.0f);
    EXPECT_LE(highest, s.bike->nitroTopSpeed + 1.0f);
}

TEST(MotorbikeChassis, FullSteerAt50KphCirclesSteadilyLeaningIntoTheTurnWithoutRolling) {
    BikeScene s;
    ASSERT_TRUE(s.AccelerateTo(50.0f));
    s.bike->steerInput = 1.0f;  // right

    // Euler yaw wraps at a full turn, so the turn is summed from signed shortest differences. A
    // step from 350° to 5° adds 15°, not -345°.
    float yawTravelled = 0.0f;
    float lastYaw = Quat::EulerAngles(s.body->rotation()).y;
    float minLean = 0.0f, maxAbsLean = 0.0f, maxRoll = 0.0f;
    bool grounded = true;
    // The limits start inside out, so the first sample sets both. If no second lap comes, the
    // extent stays negative and the size check fails.
    Vector3 lo(1e9f), hi(-1e9f);
    s.HoldSpeed(50.0f, 12.0f, [&] {
        float yaw = Quat::EulerAngles(s.body->rotation()).y;
        yawTravelled += Mathf::DeltaAngle(lastYaw, yaw);
        lastYaw = yaw;
        minLean = std::min(minLean, s.bike->lean);
        maxAbsLean = std::max(maxAbsLean, std::fabs(s.bike->lean));
        maxRoll = std::max(
            maxRoll, std::fabs(Mathf::DeltaAngle(0.0f, Quat::EulerAngles(s.body->rotation()).z)));
        grounded &= s.BothGrounded();
        if (yawTravelled > 360.0f) {  // the second lap gives the circle's extent
            lo = glm::min(lo, s.body->position());
            hi = glm::max(hi, s.body->position());
        }
    });
    EXPECT_GT(yawTravelled, 360.0f) << "did not turn right";
    EXPECT_LT(minLean, -10.0f) << "right turn must lean the chassis negative";
    EXPECT_LE(maxAbsLean, s.bike->maxLeanAngle + 1e-3f);
    EXPECT_LT(maxRoll, 0.01f) << "the body itself rolled";
    EXPECT_TRUE(grounded) << "a wheel left the ground in the turn";
    EXPECT_NEAR(Kph(s.body), 50.0f, 6.0f);
    // Steady: both axes of the circle are about the same size.
    const Vector3 extent = hi - lo;
    EXPECT_GT(extent.x, 4.0f);
    // A circle that drifts would stretch along one axis, so the ratio of the two extents must stay
    // between 0.75 and 1.25.
    EXPECT_NEAR(extent.x / extent.z, 1.0f, 0.25f);

    // Straight again: the lean returns towards upright.
    s.bike->steerInput = 0.0f;
    const float leanInTurn = std::fabs(s.bike->lean);
    s.HoldSpeed(50.0f, 3.0f);
    // The lean must end below 5° and also below what it was in the turn, so a bike that barely
    // leaned cannot pass by standing still.
    EXPECT_LT(std::fabs(s.bike->lean), std::min(5.0f, leanInTurn));
}

TEST(MotorbikeChassis, LeanIsClampedAtTheMaximumForAHardYawRate) {
    BikeScene s;
    s.bike->controllable = false;
    s.body->SetVelocity(Vector3(0, 0, 10.0f));
    // Yaw faster than the lean can follow: 2 rad/s asks for 120°.
    for (int i = 0; i < 300; ++i) {
        // Both velocities are set again before each step because the simulation changes them. The
        // forward speed is turned with the body so the bike keeps moving along its own nose.
        s.body->SetAngularVelocity(Vector3(0, 2.0f, 0));
        s.body->SetVelocity(s.body->rotation() * Vector3(0, 0, 10.0f));
        s.harness.Step();
        ASSERT_LE(std::fabs(s.bike->lean), 40.0f + 1e-3f);
    }
    EXPECT_NEAR(s.bike->lean, -40.0f, 1e-3f);
    const Vector3 chassis = s.bike->chassis->transform()->localEulerAngles();
    // DeltaAngle maps 320° to -40°, so the check holds whichever way the Euler angle is reported.
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, chassis.z), -40.0f, 0.01f);
}

TEST(MotorbikeChassis, DuringReplayOrGhostPlaybackTheChassisIsLeftAlone) {
    for (int which = 0; which < 2; ++which) {
        BikeScene s;
        (which == 0 ? s.bike->replayPlaying : s.bike->ghostPlaying) = true;
        Transform* chassis = s.bike->chassis->transform();
        const Quaternion recorded = Quat::Euler(0, 0, 17.0f);
        chassis->SetLocalRotation(recorded);
        const float leanBefore = s.bike->lean;
        // This yaw and speed would normally make the bike lean, so an unchanged chassis shows that
        // playback really stops the lean update.
        s.body->SetAngularVelocity(Vector3(0, 1.5f, 0));
        s.body->SetVelocity(Vector3(0, 0, 10.0f));
        s.harness.StepSeconds(0.5f);
        EXPECT_LT(Quat::Angle(chassis->localRotation(), recorded), 1e-3f) << which;
        EXPECT_FLOAT_EQ(s.bike->lean, leanBefore);
    }
}

TEST(MotorbikeChassis, WheelVisualsSpinWithTheWheelAndTheFrontTurnsWithTheSteering) {
    BikeScene s;
    ASSERT_TRUE(s.AccelerateTo(30.0f));
    s.bike->steerInput = 0.5f;
    s.bike->motorInput = 0.3f;
    const Quaternion rearBefore = s.bike->rearWheelTransform->localRotation();
    s.harness.Step(3);
    // The angle between two rotations has no sign, so this shows that the wheel turned but not in
    // which direction.
    EXPECT_GT(Quat::Angle(rearBefore, s.bike->rearWheelTransform->localRotation()), 1.0f);
    // The front visual's heading follows the collider's steer angle whatever its spin.
    const Vector3 fwd = s.bike->frontWheelTransform->localRotation() * Vec3::right;
    const float heading = std::atan2(-fwd.z, fwd.x) * Mathf::Rad2Deg;
    EXPECT_NEAR(heading, s.bike->frontWheelCollider->steerAngle, 0.5f);
    const Quaternion bars = s.bike->handlebars->transform()->rotation();
    // The steer angle is applied after the collider's own rotation, so it turns about the
    // collider's up axis and not the world's.
    const Quaternion expected = s.bike->frontWheelCollider->transform()->rotation() *
                                Quat::AngleAxis(s.bike->frontWheelCollider->steerAngle, Vec3::up);
    EXPECT_LT(Quat::Angle(bars, expected), 0.5f);
}

}  // namespace
}  // namespace vehicles_test
