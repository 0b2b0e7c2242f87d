#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/two_bone_ik.h"
#include "engine/core/core.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;

/// A straight arm along +x from the origin: upper 0.3 m, lower 0.25 m.
struct Arm {
    Arm() {
        root = GameObject::Create("Body");
        upper = GameObject::Create("Upper", root->transform())->transform();
        lower = GameObject::Create("Lower", upper)->transform();
        lower->SetLocalPosition(Vector3(0.3f, 0, 0));
        end = GameObject::Create("Hand", lower)->transform();
        end->SetLocalPosition(Vector3(0.25f, 0, 0));
    }
    GameObject* root;
    Transform *upper, *lower, *end;
};

TEST(AnimatorTest, TwoBoneIKReachesBendsTowardsThePoleAndStraightensOutOfReach) {
    testing_support::GameHarness game;
    struct Case {
        Vector3 target, pole;
        bool reachable;
    };
    for (const Case& c : {Case{Vector3(0.3f, 0.1f, 0.2f), Vector3(0, -1, 0), true},
                          Case{Vector3(0.2f, 0.0f, 0.1f), Vector3(0, 1, 0), true},
                          Case{Vector3(0.0f, 0.0f, 2.0f), Vector3(0, -1, 0), false}}) {
        Arm arm;
        SolveTwoBoneIK(*arm.upper, *arm.lower, *arm.end, c.target, c.pole);
        // The segments keep their lengths.
        EXPECT_NEAR(0.3f, glm::length(arm.lower->position() - arm.upper->position()), 1e-4f);
        EXPECT_NEAR(0.25f, glm::length(arm.end->position() - arm.lower->position()), 1e-4f);
        if (c.reachable) {
            EXPECT_NEAR(0.0f, glm::length(arm.end->position() - c.target), 1e-3f);
            // The elbow sits on the pole's side of the line to the target.
            const Vector3 dir = glm::normalize(c.target);
            const Vector3 elbow = arm.lower->position();
            EXPECT_GT(glm::dot(elbow - dir * glm::dot(elbow, dir), c.pole), 0.0f);
        } else {
            EXPECT_NEAR(0.55f, glm::length(arm.end->position()), 1e-3f);
            EXPECT_GT(glm::dot(glm::normalize(arm.end->position()), Vector3(0, 0, 1)), 0.999f);
        }
    }
}

/// An animator whose goals come from a component on its object, as a rider's do.
class Reacher : public Component {
    ENGINE_COMPONENT(Reacher)
  public:
    Vector3 goal{0.0f};
    float weight = 1.0f;
    int calls = 0;
    void OnAnimatorIK(int) override {
        ++calls;
        auto* a = GetComponent<Animator>();
        a->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
        a->SetIKPosition(AvatarIKGoal::RightHand, goal);
    }
};

TEST(AnimatorTest, PassRunsAfterLateUpdateStartsFromRestAndWeighsTheGoal) {
    testing_support::GameHarness game;
    Arm* arm = nullptr;
    Reacher* reacher = nullptr;
    Animator* anim = nullptr;
    game.BuildScene("Anim", [&] {
        arm = new Arm();
        anim = arm->root->AddComponent<Animator>();
        anim->SetBone(HumanBodyBones::RightUpperArm, arm->upper);
        anim->SetBone(HumanBodyBones::RightLowerArm, arm->lower);
        anim->SetBone(HumanBodyBones::RightHand, arm->end);
        reacher = arm->root->AddComponent<Reacher>();
        reacher->goal = Vector3(0.3f, 0.2f, 0.1f);
    });
    game.Step();
    EXPECT_EQ(1, reacher->calls);
    EXPECT_NEAR(0.0f, glm::length(arm->end->position() - reacher->goal), 1e-3f);
    // Half weight: half way from the rest pose (the pass starts from rest every frame, so
    // last frame's reach does not add up).
    reacher->weight = 0.5f;
    game.Step(3);
    const Vector3 half = glm::mix(Vector3(0.55f, 0, 0), reacher->goal, 0.5f);
    EXPECT_NEAR(0.0f, glm::length(arm->end->position() - half), 1e-3f);
    // Switched off, the arm rests.
    anim->SetEnabled(false);
    reacher->weight = 1.0f;
    game.Step();
    EXPECT_EQ(4, reacher->calls);
    delete arm;
}

}  // namespace
