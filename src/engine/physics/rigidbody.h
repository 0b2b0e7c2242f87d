#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

namespace physics_detail {
struct BodyProxy;
class World;
}  // namespace physics_detail

/// How a force or torque is applied.
enum class ForceMode {
    /// Newtons (N·m for torque), acting over the next physics step; mass matters.
    Force,
    /// m/s² (rad/s² for torque) over the next step, whatever the mass.
    Acceleration,
    /// N·s, applied at once.
    Impulse,
    /// m/s (rad/s), applied at once, whatever the mass.
    VelocityChange,
};

/// Rotation axes a body may not turn about, in the body's own axes (a motorbike freezes its
/// roll, z, so it never falls over whichever way it faces). Position flags are world axes.
struct RigidbodyConstraints {
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    bool operator==(const RigidbodyConstraints&) const = default;
};

/// Whether the object's transform shows the pose of the last physics step or a pose between the
/// last two steps.
enum class RigidbodyInterpolation { None, Interpolate };

/// A moving body simulated by the physics world. Its shape is the compound of the colliders on
/// its object and its children (those not under another rigid body). Settings may be changed at
/// any time; they apply at the next step.
///
/// Poses: the world keeps the body's pose before and after each step. With `Interpolate` the
/// transform shows a pose between the two (written after the frame's physics steps, before
/// Update, so cameras in LateUpdate follow a smooth pose); the physics pose is put back at the
/// start of the next frame, before any FixedUpdate. Moving the transform yourself teleports the
/// body; `MovePosition`/`MoveRotation` move it through the simulation instead.
class Rigidbody final : public Component {
    ENGINE_COMPONENT(Rigidbody)
  public:
    Rigidbody() = default;
    /// Copies the settings; the copy starts at rest, outside any world until enabled.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;
    bool IsBody() const override { return true; }

    /// Kilograms, above 0.
    float mass = 1.0f;
    /// Linear drag per second: velocity is scaled by 1 / (1 + drag × dt) each step.
    float drag = 0.0f;
    /// Angular drag per second, the same way.
    float angularDrag = 0.05f;
    /// Largest angular speed, rad/s.
    float maxAngularVelocity = 7.0f;
    bool useGravity = true;
    /// Kinematic bodies follow their transform (or MovePosition) and push others without being
    /// pushed.
    bool isKinematic = false;
    RigidbodyConstraints constraints;
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;

    /// Freezes all three rotation axes (or frees them).
    void SetFreezeRotation(bool freeze);

    /// Linear velocity, m/s, world axes.
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    /// Angular velocity, rad/s, world axes.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    /// Pose of the body in the simulation (not the interpolated transform).
    Vector3 position() const;
    Quaternion rotation() const;
    /// Teleports the body (velocity kept).
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    /// Moves to `p` at the next step through the simulation: a kinematic body sweeps there and
    /// pushes what it meets, a dynamic one is placed there; rendering interpolates either way.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& q);

    /// Centre of mass in the body's local space (unscaled), metres. Until set it is the volume
    /// centre of the colliders.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& localPoint);
    /// Returns to the automatic centre of mass.
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// Force in the body's local axes.
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    /// A force at a world point, which also turns the body about its centre of mass.
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    /// Velocity of the body at a world point, m/s.
    Vector3 GetPointVelocity(const Vector3& worldPoint) const;

    /// A resting body sleeps: it costs nothing until touched, pushed or driven.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::World;
    friend class PhysicsSystem;
    /// A force at a world point that leaves a sleeping body asleep (wheel suspension).
    void ApplyForceQuietly(const Vector3& force, const Vector3& worldPoint);
    // The calls above with the body's built proxy (or null) looked up already, for the wheels,
    // which look each body up once a step while nothing can change the world.
    Quaternion RotationIn(const physics_detail::BodyProxy* bp) const;
    Vector3 PointVelocityIn(const physics_detail::BodyProxy* bp, const Vector3& worldPoint) const;
    static bool SleepingIn(const physics_detail::BodyProxy* bp);
    /// A force (`ForceMode::Force`) at a world point; `wake`: as `AddForceAtPosition`,
    /// otherwise as `ApplyForceQuietly`.
    static void ForceAtPositionIn(physics_detail::BodyProxy* bp, const Vector3& force,
                                  const Vector3& worldPoint, bool wake);
    physics_detail::BodyProxy* proxy_ = nullptr;
    // Kept while the body is not in a world (and copied to copies).
    Vector3 velocity_{0.0f};
    Vector3 angularVelocity_{0.0f};
    Vector3 centerOfMass_{0.0f};
    bool centerOfMassSet_ = false;
};

}  // namespace engine
