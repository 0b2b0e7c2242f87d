#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/attached_body.h"

namespace engine {

class Collider;
class Rigidbody;

/// Tyre grip against slip: the curve rises from 0 to (extremumSlip, extremumValue), then falls
/// to (asymptoteSlip, asymptoteValue) and stays there; the result times `stiffness` times the
/// suspension load is the friction force. Forward slip is the wheel's surface speed minus the
/// ground speed over the larger of the two (−1 locked .. +1 spinning); sideways slip is the
/// angle in radians between the wheel's heading and its travel over the ground.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1.0f;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    /// Multiplier of the whole curve; lower it for ice, raise it for sticky tyres.
    float stiffness = 1.0f;

    /// Friction coefficient at |slip| (stiffness included).
    float Evaluate(float slip) const;
};

/// Suspension spring: N/m, N·s/m, and the rest point 0 (fully extended) .. 1 (compressed).
struct JointSpring {
    float spring = 35000.0f;
    float damper = 4500.0f;
    float targetPosition = 0.5f;
};

/// The wheel's contact with the ground in the last physics step. Pointers valid this frame.
struct WheelHit {
    Vector3 point{0.0f};
    Vector3 normal{0.0f};
    /// The ground's collider.
    Collider* collider = nullptr;
    /// Suspension force pushing the body up, N.
    float force = 0.0f;
    /// Direction of travel of the wheel along the ground (world).
    Vector3 forwardDir{0.0f};
    Vector3 sidewaysDir{0.0f};
    /// See WheelFrictionCurve; positive forward slip spins faster than the ground.
    float forwardSlip = 0.0f;
    /// Positive when the wheel slides to its right.
    float sidewaysSlip = 0.0f;
};

/// A wheel with suspension and tyre on the rigid body above it (on its object or an ancestor).
/// Each step it casts along the body's down axis from its object's position (plus `center`)
/// against the layers the body's layer collides with, pushes the body up with its spring and
/// damper, turns under motor and brake torque and the tyre's reaction, and applies the tyre's
/// traction and cornering forces at the contact point. It has no collision shape of its own.
class WheelCollider final : public Component {
    ENGINE_COMPONENT(WheelCollider)
  public:
    /// Suspension mount in the object's local space, metres.
    Vector3 center{0.0f};
    /// Metres.
    float radius = 0.5f;
    /// Travel of the suspension, metres.
    float suspensionDistance = 0.3f;
    JointSpring suspensionSpring;
    /// Kilograms (sets the wheel's spin inertia, ½ m r²).
    float mass = 20.0f;
    /// Torque slowing the free wheel per rad/s of spin, N·m·s.
    float wheelDampingRate = 0.25f;
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    /// N·m, positive drives forwards.
    float motorTorque = 0.0f;
    /// N·m, 0 or more.
    float brakeTorque = 0.0f;
    /// Degrees about the body's up axis, positive to the right.
    float steerAngle = 0.0f;

    /// Revolutions per minute, positive rolling forwards.
    float rpm() const;
    bool isGrounded() const { return grounded_; }
    /// Share of the body's mass carried by this wheel, kg.
    float sprungMass() const { return sprungMass_; }
    /// The contact of the last step; false (hit cleared) while airborne.
    bool GetGroundHit(WheelHit& hit) const;
    /// Where the visual wheel sits and how it is turned (steer and spin).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    /// The body the wheel belongs to, or null.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsSystem;
    friend class WheelSimulation;
    AttachedBody attachedBody_;
    // Simulation state (not user settings); copied so a copied vehicle keeps rolling.
    float angularVelocity_ = 0.0f;  ///< rad/s
    float spinAngle_ = 0.0f;        ///< degrees, 0..360
    float sprungMass_ = 0.0f;
    float suspensionCompression_ = 0.0f;  ///< metres, 0 extended .. suspensionDistance
    bool grounded_ = false;
    WheelHit hit_;
    Ref<Collider> groundCollider_;
};

}  // namespace engine
