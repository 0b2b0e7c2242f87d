#include "physics_fixture.h"

namespace physics_test {
namespace {

constexpr int kDefault = 0, kIgnoreRaycast = 2, kIgnoreCollision = 8, kTrack = 9;

/// A body gliding without gravity through a trigger gate along +z.
class TriggerTest : public PhysicsTest {
  protected:
    GameObject* gate = nullptr;
    GameObject* racer = nullptr;
    // The gate spans z 4.75 to 5.25 and the racer is 1 m deep, so they overlap while its centre is
    // between 4.25 and 5.75. At 5 m/s that is from 0.85 s to 1.15 s.
    void SetUp() override {
        Build([&] {
            gate = TriggerBox("FinishLine", {0, 0, 5}, {4, 4, 0.5f});
            gate->AddComponent<EventLog>();
            racer = Box("Racer", {0, 0, 0}, {1, 1, 1}, 100.0f);
            racer->AddComponent<EventLog>();
        });
        auto* rb = racer->GetComponent<Rigidbody>();
        rb->useGravity = false;
        rb->SetVelocity({0, 0, 5});
    }
};

TEST_F(TriggerTest, OneEnterAndOneExitPerCrossingWithStaysBetween) {
    // Two seconds carry the racer to about z = 10, well past the gate.
    game.StepSeconds(2.0f);
    auto* onRacer = racer->GetComponent<EventLog>();
    auto* onGate = gate->GetComponent<EventLog>();
    EXPECT_EQ(onRacer->enters, 1);
    EXPECT_EQ(onRacer->exits, 1);
    ASSERT_EQ(onRacer->enteredNames.size(), 1u);
    EXPECT_EQ(onRacer->enteredNames[0], "FinishLine");
    EXPECT_EQ(onGate->enters, 1);
    EXPECT_EQ(onGate->exits, 1);
    // 1.5 m of overlap at 5 m/s is about 30 steps inside.
    EXPECT_NEAR(onRacer->stays, 29, 3);
    EXPECT_EQ(onRacer->collisions, 0);  // triggers never collide

    // Back through the gate: a second crossing.
    racer->GetComponent<Rigidbody>()->SetVelocity({0, 0, -5});
    // Two seconds back from z = 10 to about 0 take it through the whole gate again.
    game.StepSeconds(2.0f);
    EXPECT_EQ(onRacer->enters, 2);
    EXPECT_EQ(onRacer->exits, 2);
}

TEST_F(TriggerTest, AGateTheGameMovesIsCrossedWhereItNowStands) {
    // Still scenery is boxed once and again only when the game moves it: a gate moved ahead
    // of the racer, long after it was placed, is met there; one moved off the racer lets it go.
    game.StepSeconds(2.0f);
    auto* onRacer = racer->GetComponent<EventLog>();
    ASSERT_EQ(onRacer->enters, 1);
    ASSERT_EQ(onRacer->exits, 1);
    // The racer is near z = 10, heading on: at z = 13 it is not there yet, at z = 15 inside.
    gate->transform()->SetPosition({0, 0, 15});
    game.StepSeconds(0.6f);
    EXPECT_EQ(onRacer->enters, 1);
    game.StepSeconds(0.4f);
    EXPECT_EQ(onRacer->enters, 2);
    EXPECT_EQ(onRacer->exits, 1);
    gate->transform()->SetPosition({0, 40, 0});  // lifted away with the racer inside
    game.Step(2);
    EXPECT_EQ(onRacer->exits, 2);
}

TEST_F(TriggerTest, NoTriggerEventsWhileTimeScaleIsZero) {
    game.StepSeconds(1.0f);  // inside the gate
    auto* onRacer = racer->GetComponent<EventLog>();
    ASSERT_EQ(onRacer->enters, 1);
    int stays = onRacer->stays;
    Time::timeScale = 0.0f;
    // Frames still run, but no physics step does, so the stay count must not grow though the
    // bodies overlap.
    game.Step(100);
    EXPECT_EQ(onRacer->stays, stays);
    EXPECT_EQ(onRacer->exits, 0);
    Time::timeScale = 1.0f;
    // Another second moves the racer on to z = 10, and the pending exit arrives.
    game.StepSeconds(1.0f);
    EXPECT_EQ(onRacer->exits, 1);
}

TEST_F(TriggerTest, DestroyedObjectGetsNoFurtherCallbacks) {
    game.StepSeconds(1.0f);
    auto* onGate = gate->GetComponent<EventLog>();
    ASSERT_EQ(onGate->enters, 1);
    // Held as a Ref because the component dies with the racer, and a plain pointer would dangle.
    Ref<EventLog> racerLog(racer->GetComponent<EventLog>());
    Destroy(racer);
    game.StepSeconds(1.0f);
    EXPECT_FALSE(racerLog);
    // Destroying a body inside a trigger does not count as leaving it, so code that counts
    // occupants must not rely on an exit.
    EXPECT_EQ(onGate->exits, 0);
    int stays = onGate->stays;
    game.StepSeconds(0.2f);
    EXPECT_EQ(onGate->stays, stays);
}

TEST_F(PhysicsTest, ObjectDestroyedInsideItsFirstCallbackIsSkippedAfterwards) {
    GameObject* ball = nullptr;
    Build([&] {
        Ground(kTrack);
        ball = Box("Ball", {0, 1, 0}, {0.5f, 0.5f, 0.5f}, 1.0f);
        auto* log = ball->AddComponent<EventLog>();
        log->destroySelfOnEvent = true;
        // A second listener after the first on the same object: must not hear the hit.
        ball->AddComponent<EventLog>();
    });
    auto logs = ball->GetComponents<EventLog>();
    // Taken before the step, while the second listener still exists; afterwards logs holds
    // dangling pointers.
    Ref<EventLog> second(logs[1]);
    game.StepSeconds(1.0f);
    EXPECT_FALSE(second);  // destroyed with its object
    // The callback that destroys its own object must not end in a logged script error either.
    EXPECT_EQ(game.log().Count("stopped on an error"), 0);
}

TEST_F(PhysicsTest, CollisionReportsImpactSpeedAndEveryContactPoint) {
    std::vector<GameObject*> boxes;
    Build([&] {
        Ground(kTrack);
        for (int i = 0; i < 2; ++i) {
            // Placed 5 m apart so the boxes cannot touch each other. The bottoms start 2.5 m up
            // and land after about 0.51 s and 0.42 s, both inside the one second stepped.
            GameObject* b = Box("Faller" + std::to_string(i), {i * 5.0f, 3, 0}, {1, 1, 1}, 1.0f);
            b->AddComponent<EventLog>();
            boxes.push_back(b);
        }
    });
    // Timed so the bottoms meet the floor at 4.9 m/s and at 6 m/s.
    boxes[0]->GetComponent<Rigidbody>()->useGravity = false;
    boxes[0]->GetComponent<Rigidbody>()->SetVelocity({0, -4.9f, 0});
    boxes[1]->GetComponent<Rigidbody>()->useGravity = false;
    boxes[1]->GetComponent<Rigidbody>()->SetVelocity({0, -6.0f, 0});
    game.StepSeconds(1.0f);
    for (int i = 0; i < 2; ++i) {
        auto* log = boxes[i]->GetComponent<EventLog>();
        // Resting on the floor afterwards must not count as a new collision.
        ASSERT_EQ(log->collisions, 1) << i;
        EXPECT_NEAR(log->impactSpeeds[0], i == 0 ? 4.9f : 6.0f, 0.05f);
        // A flat face on a floor: four corners.
        EXPECT_EQ(log->contactCounts[0], 4);
        EXPECT_NEAR(log->firstNormals[0].y, 1.0f, 1e-3f);  // from the floor towards the box
    }
    // The two speeds lie on either side of 5, so a game rule with that threshold can tell them
    // apart.
    EXPECT_LT(boxes[0]->GetComponent<EventLog>()->impactSpeeds[0], 5.0f);
    EXPECT_GT(boxes[1]->GetComponent<EventLog>()->impactSpeeds[0], 5.0f);
}

TEST_F(PhysicsTest, LayerMatrixLetsKnockedOutRacersPassThroughOthers) {
    // The defaults: layer 8 ignores layer 0 and itself, but still meets the track and layer 2,
    // where the checkpoint below is placed.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kIgnoreCollision, kDefault));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kIgnoreCollision, kIgnoreCollision));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kIgnoreCollision, kTrack));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kIgnoreCollision, kIgnoreRaycast));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kDefault, kDefault));

    GameObject* ghost = nullptr;
    GameObject* other = nullptr;
    GameObject* marker = nullptr;
    Build([&] {
        Ground(kTrack);
        other = Box("Racer", {0, 0.5f, 3}, {1, 1, 1}, 100.0f, kDefault);
        ghost = Box("Ghost", {0, 0.5f, 0}, {1, 1, 1}, 100.0f, kIgnoreCollision);
        ghost->AddComponent<EventLog>();
        marker = TriggerBox("Checkpoint", {0, 0.5f, 8}, {4, 4, 0.5f}, kIgnoreRaycast);
        // Ice, so the boxes slide like rolling racers.
        auto ice = PhysicMaterial::Create("Ice");
        ice->dynamicFriction = ice->staticFriction = 0.0f;
        // Minimum lets the zero friction win over whatever the ground has; an average would still
        // slow the boxes.
        ice->frictionCombine = PhysicMaterialCombine::Minimum;
        for (GameObject* go : {ghost, other})
            go->GetComponent<BoxCollider>()->sharedMaterial = ice;
    });
    auto* ghostRb = ghost->GetComponent<Rigidbody>();
    // Lets the boxes settle on the track before the push.
    game.Step(5);
    ghostRb->SetVelocity({0, 0, 6});
    game.StepSeconds(2.0f);
    auto* log = ghost->GetComponent<EventLog>();
    // Passed through the racer, still stands on the track, fired the checkpoint.
    EXPECT_GT(ghost->transform()->position().z, 9.0f);
    EXPECT_NEAR(ghost->transform()->position().y, 0.5f, 0.05f);
    EXPECT_NEAR(other->transform()->position().z, 3.0f, 0.01f);
    EXPECT_EQ(log->enters, 1);

    // Back on "Default" it bumps into the racer again.
    ghost->layer = kDefault;
    ghost->transform()->SetPosition({0, 0.5f, 0});
    // The faces are 2 m apart, so the hit comes after about a third of a second.
    ghostRb->SetVelocity({0, 0, 6});
    game.StepSeconds(1.5f);
    EXPECT_GT(log->collisions, 0);
    EXPECT_GT(other->transform()->position().z, 3.5f);
    // The ghost has to stay behind the racer it pushes; passing it would mean the old layer still
    // applied.
    EXPECT_LT(ghost->transform()->position().z, other->transform()->position().z);
}

TEST_F(PhysicsTest, SceneChangesToTheMatrixApplyAtTheNextStep) {
    GameObject* a = nullptr;
    Build([&] {
        Ground(kTrack);
        a = Box("Crate", {0, 2, 0}, {1, 1, 1}, 1.0f, 12);
    });
    // Changed after the scene was built, so bodies that already exist must pick it up as well.
    Physics::IgnoreLayerCollision(12, kTrack);
    game.StepSeconds(1.0f);
    EXPECT_LT(a->transform()->position().y, -1.0f);  // fell through the floor
    Physics::IgnoreLayerCollision(12, kTrack, false);
    a->transform()->SetPosition({0, 2, 0});
    // Clears the speed gained in the fall, so the box drops onto the floor from rest. It then
    // stands with its centre at 0.5, half its height.
    a->GetComponent<Rigidbody>()->SetVelocity(Vec3::zero);
    game.StepSeconds(1.5f);
    EXPECT_NEAR(a->transform()->position().y, 0.5f, 0.05f);
    // A scene load restores the defaults.
    game.BuildScene("Next", [] {});
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(12, kTrack));
}

}  // namespace
}  // namespace physics_test
