/*
 * Builds a small vehicle on flat ground, runs the physics for a set time and compares the outcome
 * with rough hand calculations. A test that simulates calls one build method first, because the
 * speed and yaw helpers read the body it creates. It then mostly lets the springs settle, sets
 * torque, brake or steer on the wheels and steps the game. Contact data comes back through
 * WheelHit and motion through the body. Bounds are wide where grip decides and tight where
 * geometry does.
 */
#include "physics_fixture.h"

namespace physics_test {
namespace {

/// A 1000 kg four-wheeled test cart (or a 200 kg two-wheeler) on a flat track.
class WheelTest : public PhysicsTest {
  protected:
    GameObject* cart = nullptr;
    std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right

    Rigidbody* body() const { return cart->GetComponent<Rigidbody>(); }
    float Speed() const { return Vec3::Magnitude(body()->velocity()); }
    float Yaw() const { return cart->transform()->eulerAngles().y; }

    // The default height lets the wheels touch at once: a wheel reaches 0.3 of suspension plus
    // 0.35 of radius, 0.65 in all, below a mount at 0.6. Wheels are appended to the list, so a
    // test builds one vehicle.
    void BuildCart(float y = 0.6f) {
        Build([&] {
            Ground();
            cart = GameObject::Create("Cart");
            cart->transform()->SetPosition({0, y, 0});
            auto* rb = cart->AddComponent<Rigidbody>();
            rb->mass = 1000.0f;
            GameObject* shell = GameObject::Create("Shell", cart->transform());
            auto* box = shell->AddComponent<BoxCollider>();
            box->size = {1.6f, 0.4f, 3.0f};
            box->center = {0, 0.3f, 0};
            for (Vector3 p : {Vector3{-0.8f, 0, 1.2f}, Vector3{0.8f, 0, 1.2f},
                              Vector3{-0.8f, 0, -1.2f}, Vector3{0.8f, 0, -1.2f}}) {
                GameObject* w = GameObject::Create("Wheel", cart->transform());
                w->transform()->SetLocalPosition(p);
                auto* wc = w->AddComponent<WheelCollider>();
                wc->radius = 0.35f;
                wheels.push_back(wc);
            }
        });
        body()->SetCenterOfMass({0, -0.1f, 0});
    }

    void BuildBike() {
        Build([&] {
            Ground();
            cart = GameObject::Create("Bike");
            cart->transform()->SetPosition({0, 0.6f, 0});
            auto* rb = cart->AddComponent<Rigidbody>();
            rb->mass = 200.0f;
            // Both wheels touch the ground along the line x = 0, so nothing else would hold the
            // bike up sideways.
            rb->constraints.freezeRotationZ = true;
            auto* box = cart->AddComponent<BoxCollider>();
            box->size = {0.3f, 0.6f, 1.8f};
            box->center = {0, 0.5f, 0};
            for (float z : {0.7f, -0.7f}) {
                GameObject* w = GameObject::Create("Wheel", cart->transform());
                w->transform()->SetLocalPosition({0, 0, z});
                auto* wc = w->AddComponent<WheelCollider>();
                wc->radius = 0.35f;
                wc->mass = 150.0f;
                wc->suspensionSpring.spring = 60000.0f;
                wheels.push_back(wc);
            }
        });
    }

    // Writes the settings, then steps. They stay on the wheels until changed, so a later plain
    // step still drives or brakes. Wheels before firstDriven get zero torque, so 2 means rear
    // drive on the cart.
    void Drive(float torque, float brake, float steer, float seconds, size_t firstDriven = 0) {
        for (size_t i = 0; i < wheels.size(); ++i) {
            wheels[i]->motorTorque = i >= firstDriven ? torque : 0.0f;
            wheels[i]->brakeTorque = brake;
            if (i < wheels.size() / 2) wheels[i]->steerAngle = steer;
        }
        game.StepSeconds(seconds);
    }
};

TEST_F(WheelTest, DefaultsMatchTheWheelModel) {
    WheelCollider w;
    EXPECT_FLOAT_EQ(w.radius, 0.5f);
    EXPECT_FLOAT_EQ(w.suspensionDistance, 0.3f);
    EXPECT_FLOAT_EQ(w.suspensionSpring.spring, 35000.0f);
    EXPECT_FLOAT_EQ(w.suspensionSpring.damper, 4500.0f);
    EXPECT_FLOAT_EQ(w.suspensionSpring.targetPosition, 0.5f);
    EXPECT_FLOAT_EQ(w.mass, 20.0f);
    EXPECT_FLOAT_EQ(w.wheelDampingRate, 0.25f);
    EXPECT_FLOAT_EQ(w.forwardFriction.extremumSlip, 0.4f);
    EXPECT_FLOAT_EQ(w.forwardFriction.asymptoteValue, 0.5f);
    EXPECT_FLOAT_EQ(w.sidewaysFriction.extremumSlip, 0.2f);
    EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteSlip, 0.5f);
    EXPECT_FLOAT_EQ(w.sidewaysFriction.asymptoteValue, 0.75f);
    // The curve: rising to the extremum, falling to the asymptote, then flat.
    const WheelFrictionCurve& f = w.forwardFriction;
    EXPECT_FLOAT_EQ(f.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(f.Evaluate(0.4f), 1.0f);
    EXPECT_FLOAT_EQ(f.Evaluate(-0.4f), 1.0f);
    EXPECT_FLOAT_EQ(f.Evaluate(2.0f), 0.5f);
    EXPECT_GT(f.Evaluate(0.6f), 0.5f);
    EXPECT_LT(f.Evaluate(0.6f), 1.0f);
}

TEST_F(WheelTest, CartSettlesOnItsSpringsAndCarriesItsWeight) {
    BuildCart();
    game.StepSeconds(2.0f);
    // The four wheels together carry 1000 * 9.81 = 9810 N; the sum may miss this by 150 N for
    // leftover spring motion.
    float total = 0.0f;
    for (WheelCollider* w : wheels) {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_TRUE(w->isGrounded());
        EXPECT_EQ(hit.collider->gameObject()->name, "Ground");
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(w->sprungMass(), 250.0f);
        total += hit.force;
        Vector3 pos;
        Quaternion rot;
        w->GetWorldPose(pos, rot);
        EXPECT_NEAR(pos.y, 0.35f, 0.01f);  // the visual wheel sits on the ground
    }
    EXPECT_NEAR(total, 1000.0f * 9.81f, 150.0f)
        << body()->IsSleeping() << " " << cart->transform()->position().y;
    EXPECT_LT(Speed(), 0.05f);
}

TEST_F(WheelTest, CartAcceleratesBrakesToRestAndTurns) {
    BuildCart();
    game.StepSeconds(1.0f);
    // 300 / 0.35 is about 857 N at each tyre, 3429 N from four, or 3.4 m/s2 on 1000 kg. Three
    // seconds give roughly 10 m/s before losses, well above the 4 required.
    Drive(300.0f, 0.0f, 0.0f, 3.0f);
    // Kept for the tyre check: rpm * 2 pi / 60 * radius is the tyre's surface speed, and 1.07 plus
    // or minus 0.07 accepts 1.00 to 1.14 times the ground speed.
    float speed = Speed();
    EXPECT_GT(speed, 4.0f);
    EXPECT_GT(body()->velocity().z, 0.95f * speed);  // straight ahead
    // Driven tyres turn a little faster than the ground goes by; rolling free, they match.
    for (WheelCollider* w : wheels)
        EXPECT_NEAR(w->rpm() * 2 * Mathf::PI / 60.0f * w->radius, speed * 1.07f, 0.07f * speed);
    // A short coast lets the wheel spin fall back to the ground speed, which is read again because
    // it has changed too.
    Drive(0.0f, 0.0f, 0.0f, 0.3f);
    speed = Speed();
    for (WheelCollider* w : wheels)
        EXPECT_NEAR(w->rpm() * 2 * Mathf::PI / 60.0f * w->radius, speed, 0.01f * speed);

    Drive(0.0f, 1500.0f, 0.0f, 3.0f);
    EXPECT_LT(Speed(), 0.05f);
    float z = cart->transform()->position().z;
    // The brakes are still set from the last Drive, so this checks that a braked cart does not
    // creep.
    game.StepSeconds(1.0f);
    EXPECT_NEAR(cart->transform()->position().z, z, 0.02f);  // stays stopped
    for (WheelCollider* w : wheels)
        EXPECT_NEAR(w->rpm(), 0.0f, 1.0f);

    // DeltaAngle yields a signed turn between -180 and 180, so a heading that passes 360 does no
    // harm, but a longer drive that turned past half a circle would flip the sign.
    float yaw = Yaw();
    Drive(300.0f, 0.0f, 20.0f, 3.0f);
    EXPECT_GT(Mathf::DeltaAngle(yaw, Yaw()), 30.0f);  // positive steer turns right
    EXPECT_GT(cart->transform()->position().x, z * 0.0f + 1.0f);
    EXPECT_LT(Vec3::Angle(cart->transform()->up(), Vec3::up), 10.0f);  // upright
}

TEST_F(WheelTest, FullTorqueOnLowGripSpinsTheWheel) {
    BuildCart();
    game.StepSeconds(1.0f);
    // The stiffness must drop before the torque arrives. At 0.3 a rear tyre bearing about 2450 N
    // holds at most some 740 N, while 1000 / 0.35 asks for about 2860 N, so it spins.
    for (size_t i = 2; i < 4; ++i)
        wheels[i]->forwardFriction.stiffness = 0.3f;
    Drive(1000.0f, 0.0f, 0.0f, 0.5f, 2);
    WheelHit hit;
    ASSERT_TRUE(wheels[2]->GetGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.6f);
    EXPECT_GT(wheels[2]->rpm() * 2 * Mathf::PI / 60.0f * 0.35f, 2.0f * Speed());
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));  // free front wheel rolls along
    EXPECT_LT(std::fabs(hit.forwardSlip), 0.1f);
}

TEST_F(WheelTest, SlidingSidewaysShowsSidewaysSlip) {
    BuildCart();
    game.StepSeconds(1.0f);
    body()->SetVelocity({6, 0, 0});  // facing +z, thrown to its right
    game.Step(3);
    WheelHit hit;
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_GT(hit.sidewaysSlip, 0.35f);
    EXPECT_NEAR(hit.sidewaysDir.x, 1.0f, 0.05f);
    game.StepSeconds(3.0f);
    EXPECT_LT(Speed(), 0.1f);  // the tyres scrub it to a stop
    ASSERT_TRUE(wheels[0]->GetGroundHit(hit));
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.05f);  // and at rest nothing slips
    EXPECT_LT(std::fabs(hit.forwardSlip), 0.05f);
}

TEST_F(WheelTest, AirborneWheelsReportNoContact) {
    BuildCart(20.0f);
    game.Step(3);
    for (WheelCollider* w : wheels) {
        WheelHit hit;
        // A nonzero force shows that a miss clears the struct and does not just return false.
        hit.force = 1.0f;
        EXPECT_FALSE(w->GetGroundHit(hit));
        EXPECT_FALSE(w->isGrounded());
        EXPECT_EQ(hit.collider, nullptr);
        EXPECT_EQ(hit.force, 0.0f);
        Vector3 pos;
        Quaternion rot;
        w->GetWorldPose(pos, rot);
        // Hanging at full extension below the mount.
        EXPECT_NEAR(pos.y, w->transform()->position().y - 0.3f, 1e-3f);
    }
    // Torque on a free wheel only spins it.
    wheels[2]->motorTorque = 100.0f;
    game.Step(10);
    EXPECT_GT(wheels[2]->rpm(), 10.0f);
}

TEST_F(WheelTest, WheelsOnAnotherLayerAreNotCast) {
    BuildCart();
    // The cart on "IgnoreCollision" still stands on "Track"; on a layer that ignores the
    // track it falls through, wheels and all.
    game.StepSeconds(1.0f);
    // Proves that contact exists beforehand, so the later loss comes from the layer change.
    EXPECT_TRUE(wheels[0]->isGrounded());
    Physics::IgnoreLayerCollision(15, 9);
    // The wheels and the shell are child objects with layers of their own; changing the cart alone
    // would leave them standing on the track.
    cart->SetLayerRecursively(15);
    game.StepSeconds(1.0f);
    EXPECT_FALSE(wheels[0]->isGrounded());
    EXPECT_LT(cart->transform()->position().y, -1.0f);
}

TEST_F(WheelTest, TwoWheelerWithFrozenRollStaysUprightWhileDrivenAndSteered) {
    BuildBike();
    game.StepSeconds(1.0f);
    wheels[1]->motorTorque = 250.0f;
    game.StepSeconds(3.0f);
    EXPECT_GT(Speed(), 5.0f);
    float yaw = Yaw();
    wheels[0]->steerAngle = -10.0f;  // left
    game.StepSeconds(2.0f);
    EXPECT_LT(Mathf::DeltaAngle(yaw, Yaw()), -20.0f);
    wheels[0]->steerAngle = 10.0f;
    game.StepSeconds(2.0f);
    Vector3 e = cart->transform()->eulerAngles();
    // DeltaAngle from zero folds an angle such as 359.8 to -0.2. Roll is frozen and gets 0.5
    // degrees, while pitch moves with the suspension and gets 5.
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, e.z), 0.0f, 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.0f, e.x), 0.0f, 5.0f);
    EXPECT_TRUE(wheels[0]->isGrounded());
    EXPECT_TRUE(wheels[1]->isGrounded());
    EXPECT_GT(Speed(), 5.0f);
}

}  // namespace
}  // namespace physics_test
