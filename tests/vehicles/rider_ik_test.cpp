/*
 * Poses a rider on a bare vehicle and checks that inverse kinematics keeps hands and feet on their
 * targets, turns the head and folds the body at speed. The test writes steering and speed into the
 * vehicle's controller, and a step of the game lets the rider component read them and the animator
 * solve the pose. Bones and targets are then compared in world space. No motorbike is involved, so
 * the test has to turn the handlebars itself.
 */
#include <gtest/gtest.h>

#include "content/vehicle/rider_builder.h"
#include "engine/anim/animator.h"
#include "engine/core/core.h"
#include "harness/game_harness.h"
#include "vehicles/car_controller.h"
#include "vehicles/ik_racer.h"

namespace {

using namespace engine;
using vehicles::IKRacer;

/// A rider on a plain vehicle whose controller the test steers; `bars` turns like handlebars.
struct RiderRig {
    // A flag set to false removes the target on one side only: the left foot or the right hand.
    explicit RiderRig(bool feet = true, bool hands = true) {
        game.BuildScene("Rider", [&] {
            GameObject* root = GameObject::Create("Vehicle");
            controller = root->AddComponent<vehicles::Car_Controller>();
            controller->topSpeed = 200.0f;
            Transform* chassis = GameObject::Create("Chassis", root->transform())->transform();
            bars = GameObject::Create("Handlebars", chassis)->transform();
            bars->SetLocalPosition(Vector3(0, 1.05f, 0.45f));
            content::RiderMounts m;
            m.seat = Vector3(0, 0.86f, -0.32f);
            // The handlebars are passed as a transform and not as a point, so the grips can follow
            // when a test turns them. The seat and pegs are fixed positions.
            m.handlebars = bars;
            m.leftPeg = Vector3(-0.17f, 0.42f, -0.12f);
            m.rightPeg = Vector3(0.17f, 0.42f, -0.12f);
            ik = content::BuildRider(chassis, {Color(0.2f), Color(0.9f)}, m);
            if (!feet) ik->leftFootTarget = nullptr;
            if (!hands) ik->rightHandTarget = nullptr;
        });
        // One step runs so that the rider has been posed before a test reads a bone.
        game.Step();
    }
    Transform* Bone(HumanBodyBones b) { return ik->animator->GetBoneTransform(b); }
    float Gap(HumanBodyBones b, const Ref<Transform>& target) {
        return glm::length(Bone(b)->position() - target->position());
    }

    testing_support::GameHarness game;
    // These point to objects that live in the scene, and the rig does not delete them.
    vehicles::Car_Controller* controller = nullptr;
    Transform* bars = nullptr;
    IKRacer* ik = nullptr;
};

TEST(RiderIKTest, HandsHoldTheGripsAsTheBarsTurnAndFeetStayOnThePegs) {
    RiderRig rig;
    for (float angle : {-30.0f, 0.0f, 25.0f}) {
        SCOPED_TRACE(angle);
        rig.bars->SetLocalRotation(Quat::Euler(0, angle, 0));
        // Keeps the steering in line with the bars: 30° is full steer, so -30° gives -1 and 25°
        // gives about 0.83.
        rig.controller->steerInput = angle / 30.0f;
        rig.game.Step();
        EXPECT_LT(rig.Gap(HumanBodyBones::LeftHand, rig.ik->leftHandTarget), 0.01f);
        EXPECT_LT(rig.Gap(HumanBodyBones::RightHand, rig.ik->rightHandTarget), 0.01f);
        EXPECT_LT(rig.Gap(HumanBodyBones::LeftFoot, rig.ik->leftFootTarget), 0.01f);
        EXPECT_LT(rig.Gap(HumanBodyBones::RightFoot, rig.ik->rightFootTarget), 0.01f);
        // A hand can be in the right place but twisted, so its rotation is checked too.
        EXPECT_LT(Quat::Angle(rig.Bone(HumanBodyBones::RightHand)->rotation(),
                              rig.ik->rightHandTarget->rotation()),
                  0.5f);
    }
    // The fingers take the grip of the reference hands.
    EXPECT_LT(Quat::Angle(rig.Bone(HumanBodyBones::LeftHand)->GetChild(0)->localRotation(),
                          rig.ik->leftHandRef->GetChild(0)->localRotation()),
              0.01f);
    // Pinned to the seat whatever moved it.
    rig.ik->transform()->SetLocalPosition(Vector3(3, 3, 3));
    rig.game.Step();
    // The local position must equal the seat exactly, which shows that the shift to (3, 3, 3) was
    // overwritten and not blended away.
    EXPECT_EQ(rig.ik->seatPosition, rig.ik->transform()->localPosition());
}

TEST(RiderIKTest, LookTargetSlidesWithTheSteeringAndTheHeadTurnsToIt) {
    RiderRig rig;
    Transform* look = rig.ik->driverLookTarget.Get();
    const float rest = rig.ik->initialDriverLookX;
    const Vector3 headRest = rig.Bone(HumanBodyBones::Head)->forward();
    rig.controller->steerInput = 1.0f;
    const float dt = 1.0f / 125.0f;
    float x = look->localPosition().x;
    for (int i = 0; i < 3; ++i) {
        rig.game.Step(1, dt);
        // Each step closes 3·dt of the remaining gap, which is 0.024 at this step length. From
        // rest the target moves 0.024 and then 0.0234 more.
        const float expected = x + (rest + 1.0f - x) * 3.0f * dt;
        EXPECT_NEAR(expected, look->localPosition().x, 1e-4f);
        // Starts the next prediction from the real position, so small rounding errors do not add
        // up.
        x = look->localPosition().x;
    }
    rig.game.StepSeconds(3.0f);
    // After three seconds about e^-9 of the gap is left, far below the tolerance.
    EXPECT_NEAR(rest + 1.0f, look->localPosition().x, 0.01f);
    // Steering right turns the head right.
    const Vector3 head = rig.Bone(HumanBodyBones::Head)->forward();
    // Compared with the head's direction at rest, because the rider may not look exactly straight
    // ahead to begin with.
    EXPECT_GT(head.x, headRest.x + 0.05f);
}

TEST(RiderIKTest, GoalsOnlyWhereTheirTargetsAreAndNoneWithIKOff) {
    struct Case {
        bool feet, hands, enableIK;
        bool feetPulled, handsPulled, look;
    };
    // The weights are read on the side whose target is still there, the right foot and the left
    // hand. One missing target must therefore switch off the whole pair.
    for (const Case& c :
         {Case{false, true, true, false, true, true}, Case{true, false, true, true, false, true},
          Case{true, true, false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.feet << c.hands << c.enableIK);
        RiderRig rig(c.feet, c.hands);
        // IK was on during the rig's first step, so the weights have to be brought back to zero
        // and not just left unset.
        rig.ik->enableIK = c.enableIK;
        rig.game.Step();
        Animator* a = rig.ik->animator.Get();
        EXPECT_EQ(c.feetPulled ? 1.0f : 0.0f, a->GetIKPositionWeight(AvatarIKGoal::RightFoot));
        EXPECT_EQ(c.handsPulled ? 1.0f : 0.0f, a->GetIKPositionWeight(AvatarIKGoal::LeftHand));
        EXPECT_EQ(c.look ? 1.0f : 0.0f, a->GetLookAtWeight());
    }
}

TEST(RiderIKTest, TucksInAtSpeed) {
    RiderRig rig;
    const float slow = rig.Bone(HumanBodyBones::Head)->position().y;
    // Equals the top speed set in the rig, so the rider is at the fast end of the range.
    rig.controller->currentSpeed = 200.0f;
    rig.game.Step(2);
    EXPECT_LT(rig.Bone(HumanBodyBones::Head)->position().y, slow - 0.03f);
    // The hands stay on the grips while the body folds.
    EXPECT_LT(rig.Gap(HumanBodyBones::RightHand, rig.ik->rightHandTarget), 0.01f);
}

}  // namespace
