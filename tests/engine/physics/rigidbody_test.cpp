/*
 * Checks how rigid bodies fall, slow down, respond to forces, push one another, sleep and find
 * their colliders. The tests build a scene, advance it by frames or seconds and compare poses and
 * velocities with simple mechanics, with tolerances where the simulation only comes close.
 * Settings such as gravity or constraints are changed after the build, directly on the component,
 * and must take effect in later steps. One test changes the global time scale and has to put it
 * back.
 */
#include "physics_fixture.h"

namespace physics_test {
namespace {

TEST_F(PhysicsTest, DroppedBoxComesToRestOnTheGround) {
    GameObject* box = nullptr;
    Build([&] {
        Ground();
        box = Box("Crate", {0, 3, 0}, {1, 1, 1}, 10.0f);
    });
    Rigidbody* rb = box->GetComponent<Rigidbody>();
    // The box has 2.5 m to fall, which takes about 0.7 s, so it is still in the air here.
    game.StepSeconds(0.3f);
    // Free fall: about g·t after 0.3 s.
    EXPECT_NEAR(rb->velocity().y, -9.81f * 0.3f, 0.15f);
    game.StepSeconds(3.0f);
    // Half the box's height above a floor at y = 0.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
    EXPECT_LT(Vec3::Magnitude(rb->velocity()), 0.05f);
    EXPECT_LT(Quat::Angle(box->transform()->rotation(), Quat::identity), 1.0f);
}

TEST_F(PhysicsTest, DragSlowsAndGravityCanBeSwitchedOff) {
    GameObject* a = nullptr;
    GameObject* b = nullptr;
    Build([&] {
        a = Box("Free", {0, 10, 0}, {1, 1, 1}, 1.0f);
        b = Box("Dragged", {5, 10, 0}, {1, 1, 1}, 1.0f);
    });
    for (GameObject* go : {a, b}) {
        go->GetComponent<Rigidbody>()->useGravity = false;
        go->GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
    }
    b->GetComponent<Rigidbody>()->drag = 1.0f;
    game.StepSeconds(1.0f);
    EXPECT_NEAR(a->GetComponent<Rigidbody>()->velocity().z, 10.0f, 1e-3f);
    // An unchanged height shows that gravity really is off; the velocity along z would not reveal
    // it.
    EXPECT_NEAR(a->transform()->position().y, 10.0f, 1e-3f);
    // 100 steps of 1 / (1 + 0.01): about e^-1.
    EXPECT_NEAR(b->GetComponent<Rigidbody>()->velocity().z, 10.0f * std::pow(1 / 1.01f, 100),
                0.05f);
}

TEST_F(PhysicsTest, ForceModesScaleWithMassAsDocumented) {
    GameObject* light = nullptr;
    GameObject* heavy = nullptr;
    Build([&] {
        light = Box("Light", {0, 10, 0}, {1, 1, 1}, 1.0f);
        heavy = Box("Heavy", {5, 10, 0}, {1, 1, 1}, 4.0f);
    });
    struct Case {
        ForceMode mode;
        // One step lasts 0.01 s. Force gives 100 * 0.01 / mass, so 1 and 0.25; Acceleration leaves
        // out the mass; Impulse gives 100 / mass, so 100 and 25; VelocityChange leaves out both
        // time and mass.
        float lightDv, heavyDv;  // after one step with a push of 100 along x
    };
    for (Case c : {Case{ForceMode::Force, 1.0f, 0.25f}, Case{ForceMode::Acceleration, 1.0f, 1.0f},
                   Case{ForceMode::Impulse, 100.0f, 25.0f},
                   Case{ForceMode::VelocityChange, 100.0f, 100.0f}}) {
        for (GameObject* go : {light, heavy}) {
            auto* rb = go->GetComponent<Rigidbody>();
            rb->useGravity = false;
            // Starts each case from rest, or the speed gained in the previous mode would be added
            // to this one.
            rb->SetVelocity(Vec3::zero);
            rb->AddForce({100, 0, 0}, c.mode);
        }
        game.Step(1, 0.01f);
        EXPECT_NEAR(light->GetComponent<Rigidbody>()->velocity().x, c.lightDv, 1e-3f)
            << static_cast<int>(c.mode);
        EXPECT_NEAR(heavy->GetComponent<Rigidbody>()->velocity().x, c.heavyDv, 1e-3f)
            << static_cast<int>(c.mode);
    }
}

TEST_F(PhysicsTest, FrozenRotationAxesHoldUnderAnOffCentrePush) {
    GameObject* box = nullptr;
    Build([&] { box = Box("Bike", {0, 10, 0}, {0.5f, 1, 2}, 100.0f); });
    auto* rb = box->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->constraints.freezeRotationZ = true;
    // Turn the body first: the frozen axis is its own roll axis, wherever it faces.
    box->transform()->SetRotation(Quat::Euler(0, 60, 0));
    game.Step(2);
    for (int i = 0; i < 100; ++i) {
        // Pushed sideways high up: would roll it over and yaw it.
        rb->AddForceAtPosition(box->transform()->right() * 500.0f,
                               box->transform()->TransformPoint({0, 0.5f, 0.8f}));
        game.Step(1, 0.01f);
    }
    // Angular velocity is in world space. Undoing the body's rotation gives the spin about its own
    // axes, where z is the frozen one even though the body faces 60 degrees away.
    Vector3 localSpin = glm::inverse(box->transform()->rotation()) * rb->angularVelocity();
    EXPECT_NEAR(localSpin.z, 0.0f, 1e-4f);
    // Without this check, a body that could not turn at all would pass too.
    EXPECT_GT(std::fabs(localSpin.y), 0.1f);  // yaw is free
    Vector3 e = box->transform()->eulerAngles();
    // Euler angles can come back as 0 to 360, so a slight negative roll such as 359.8 is mapped to
    // -0.2 before comparing.
    float roll = e.z > 180 ? e.z - 360 : e.z;
    EXPECT_NEAR(roll, 0.0f, 0.5f);
}

TEST_F(PhysicsTest, CompoundBodyTakesChildCollidersAndCentreOfMass) {
    GameObject* root = nullptr;
    Build([&] {
        Ground();
        root = GameObject::Create("Cart");
        root->transform()->SetPosition({0, 2, 0});
        root->AddComponent<Rigidbody>()->mass = 50.0f;
        // The root has a body but no collider of its own; it can only rest on the floor through
        // the boxes of its children.
        for (float x : {-1.0f, 1.0f}) {
            GameObject* part = GameObject::Create("Pontoon", root->transform());
            part->transform()->SetLocalPosition({x, 0, 0});
            part->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 2};
        }
    });
    game.StepSeconds(2.0f);
    auto* rb = root->GetComponent<Rigidbody>();
    // Two pontoons 2 m apart rest level, their bottoms on the floor.
    EXPECT_NEAR(root->transform()->position().y, 0.25f, 0.03f);
    // The pontoons lie symmetrically at x = -1 and 1, so the computed centre falls between them.
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-4f);
    // The new centre is given in the body's local space. Changing it must not shift the object
    // itself, which the height check after five more frames confirms.
    rb->SetCenterOfMass({0, -0.2f, 0.3f});
    EXPECT_NEAR(rb->worldCenterOfMass().z, root->transform()->position().z + 0.3f, 1e-3f);
    game.Step(5);
    EXPECT_NEAR(root->transform()->position().y, 0.25f, 0.03f);
}

TEST_F(PhysicsTest, KinematicMovePositionPushesAndInterpolationSmoothsTheTransform) {
    GameObject* pusher = nullptr;
    GameObject* crate = nullptr;
    Build([&] {
        Ground();
        pusher = Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1}, 1.0f);
        crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5.0f);
    });
    auto* rb = pusher->GetComponent<Rigidbody>();
    // A kinematic body ignores gravity and contacts and goes where MovePosition sends it, so the
    // crate has to give way.
    rb->isKinematic = true;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    game.Step(2);
    float x = -3.0f;
    std::vector<float> shown;
    for (int i = 0; i < 250; ++i) {
        // Each frame adds 0.032 m; 250 frames carry the pusher 8 m, from x = -3 to 5, well past
        // where the crate started.
        x += 4.0f / 125.0f;  // 4 m/s, one frame at a time
        rb->MovePosition({x, 0.5f, 0});
        game.Step(1);
        shown.push_back(pusher->transform()->position().x);
    }
    EXPECT_GT(crate->transform()->position().x, 2.0f);  // pushed along
    // Frames of 8 ms over steps of 10 ms: the shown pose never jumps back and moves every frame.
    int still = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], shown[i - 1] - 1e-5f);
        if (shown[i] == shown[i - 1]) ++still;
    }
    EXPECT_EQ(still, 0);
}

TEST_F(PhysicsTest, MovingTheTransformTeleportsTheBody) {
    GameObject* box = nullptr;
    Build([&] {
        Ground();
        box = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
    });
    game.Step(10);
    box->transform()->SetPosition({20, 5, 0});
    // The body must report the new place at once, before any step has run.
    EXPECT_NEAR(box->GetComponent<Rigidbody>()->position().x, 20.0f, 1e-4f);
    game.StepSeconds(2.0f);
    EXPECT_NEAR(box->transform()->position().x, 20.0f, 0.01f);
    // Dropped from y = 5 at the new spot, it lands there within a second; the old resting place
    // must not pull it back.
    EXPECT_NEAR(box->transform()->position().y, 0.5f, 0.03f);
}

TEST_F(PhysicsTest, RestingBodySleepsAndWakesWhenPushed) {
    GameObject* box = nullptr;
    Build([&] {
        Ground();
        box = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 1.0f);
    });
    auto* rb = box->GetComponent<Rigidbody>();
    game.StepSeconds(4.0f);
    EXPECT_TRUE(rb->IsSleeping());
    rb->AddForce({0, 0, 500});
    // Waking happens in the AddForce call itself, not in the next step. The push of 500 on 1 kg
    // then gives about 5 m/s after one step of 0.01 s.
    EXPECT_FALSE(rb->IsSleeping());
    game.StepSeconds(0.5f);
    EXPECT_GT(box->transform()->position().z, 0.1f);
}

TEST_F(PhysicsTest, NothingStepsWhileTimeStandsStill) {
    GameObject* box = nullptr;
    Build([&] { box = Box("Crate", {0, 5, 0}, {1, 1, 1}, 1.0f); });
    auto* physics = game.engine().GetSystem<PhysicsSystem>();
    ASSERT_NE(physics, nullptr);
    Time::timeScale = 0.0f;
    long before = physics->stepCount();
    game.Step(50);
    // Frames still run at time scale zero, but none of them may add a physics step.
    EXPECT_EQ(physics->stepCount(), before);
    EXPECT_FLOAT_EQ(box->transform()->position().y, 5.0f);
    // The time scale is static and would outlive this test. EXPECT does not return on failure, so
    // this line is reached even if a check above fails.
    Time::timeScale = 1.0f;
    game.Step(50);
    EXPECT_LT(box->transform()->position().y, 5.0f);
}

// A collider moves with the nearest enabled body above it, found again after every change that
// can move it, and not fooled by lamps switched on and off around it.
TEST_F(PhysicsTest, ACollidersBodyFollowsEveryChangeAboveIt) {
    GameObject *outer = nullptr, *inner = nullptr, *part = nullptr, *lamp = nullptr;
    Rigidbody *outerBody = nullptr, *innerBody = nullptr;
    Collider* collider = nullptr;
    Build([&] {
        outer = GameObject::Create("Outer");
        outerBody = outer->AddComponent<Rigidbody>();
        inner = GameObject::Create("Inner", outer->transform());
        innerBody = inner->AddComponent<Rigidbody>();
        part = GameObject::Create("Part", inner->transform());
        collider = part->AddComponent<BoxCollider>();
        lamp = GameObject::Create("Lamp", inner->transform());
    });
    game.Step(1);
    Rigidbody* own = nullptr;
    struct Change {
        const char* what;
        std::function<void()> make;
        // Points to the variable, not the body, because own is still null when the table is built
        // and is only set by the last change.
        Rigidbody* const* expected;  ///< read after the change
    };
    const Change changes[] = {
        {"at first", [] {}, &innerBody},
        {"a lamp switched off", [&] { lamp->SetActive(false); }, &innerBody},
        {"the inner body disabled", [&] { innerBody->SetEnabled(false); }, &outerBody},
        {"a lamp switched on", [&] { lamp->SetActive(true); }, &outerBody},
        {"the inner body enabled", [&] { innerBody->SetEnabled(true); }, &innerBody},
        {"the part moved out", [&] { part->transform()->SetParent(outer->transform()); },
         &outerBody},
        {"the part moved back under the inner object, deactivated",
         [&] {
             // A body on an inactive object does not count, so the part belongs to the outer body
             // although it hangs under the inner one again.
             inner->SetActive(false);
             part->transform()->SetParent(inner->transform());
         },
         &outerBody},
        {"the inner object active again", [&] { inner->SetActive(true); }, &innerBody},
        {"the inner body destroyed", [&] { Destroy(innerBody); }, &outerBody},
        {"a body added on the part itself", [&] { own = part->AddComponent<Rigidbody>(); }, &own},
    };
    // Each change starts from the state the previous one left, so the order of the table matters.
    // The frame after it lets deferred work such as Destroy finish before the collider is asked.
    for (const Change& c : changes) {
        c.make();
        game.Step(1);
        EXPECT_EQ(collider->attachedRigidbody(), *c.expected) << c.what;
    }
}

}  // namespace
}  // namespace physics_test
