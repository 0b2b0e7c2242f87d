#include "engine/physics/rigidbody.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/backend_bullet_world.h"
#include "engine/physics/physics_system.h"

namespace engine {

using physics_detail::BodyProxy;
using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {

// Null when no physics system is current or the world has no built body for `b`, so each caller
// must handle null.
BodyProxy* Live(const Rigidbody* b) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? s->world().Built(b) : nullptr;
}

// Takes out of the world-space spin `w` its part along each frozen body axis. The basis columns
// are the body's axes in world space and of unit length, so `a * w.dot(a)` is exactly that part.
// For an unturned body with Y frozen, (1, 2, 3) becomes (1, 0, 3).
void DropFrozenSpin(BodyProxy& bp, btVector3& w) {
    const btMatrix3x3& basis = bp.rb->getWorldTransform().getBasis();
    const RigidbodyConstraints& k = bp.constraints;
    bool frozen[3] = {k.freezeRotationX, k.freezeRotationY, k.freezeRotationZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (!frozen[axis]) continue;
        btVector3 a = basis.getColumn(axis);
        w -= a * w.dot(a);
    }
}

}  // namespace

// Only settings are copied: taking `proxy_` as well would tie two components to one Bullet body,
// and the stored velocities stay behind with it.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass(other.mass),
      drag(other.drag),
      angularDrag(other.angularDrag),
      maxAngularVelocity(other.maxAngularVelocity),
      useGravity(other.useGravity),
      isKinematic(other.isKinematic),
      constraints(other.constraints),
      interpolation(other.interpolation),
      centerOfMass_(other.centerOfMass_),
      centerOfMassSet_(other.centerOfMassSet_) {}

Rigidbody::~Rigidbody() {
    if (proxy_)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->Unregister(this);
}

void Rigidbody::OnEnable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Register(this);
}

void Rigidbody::OnDisable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Unregister(this);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
    constraints.freezeRotationX = constraints.freezeRotationY = constraints.freezeRotationZ =
        freeze;
}

Vector3 Rigidbody::velocity() const {
    BodyProxy* bp = Live(this);
    return bp ? FromBt(bp->rb->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    // Stored even without a live body, so that velocity() can still report it. A kinematic body
    // gets no further than this.
    velocity_ = v;
    if (BodyProxy* bp = Live(this); bp && !bp->kinematic) {
        bp->rb->setLinearVelocity(ToBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, and a sleeping one is not
        // moved.
        bp->rb->activate(true);
    }
}

Vector3 Rigidbody::angularVelocity() const {
    BodyProxy* bp = Live(this);
    return bp ? FromBt(bp->rb->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    if (BodyProxy* bp = Live(this); bp && !bp->kinematic) {
        btVector3 v = ToBt(w);
        // Only the copy sent to Bullet loses its frozen parts; `angularVelocity_` keeps the spin
        // as given.
        DropFrozenSpin(*bp, v);
        bp->rb->setAngularVelocity(v);
        bp->rb->activate(true);
    }
}

Vector3 Rigidbody::position() const {
    BodyProxy* bp = Live(this);
    if (!bp) return transform()->position();
    // Moved by game code since the last step: that is where the body is about to be.
    if (bp->shownValid && transform()->position() != bp->shownPos) return transform()->position();
    const btTransform& wt = bp->rb->getWorldTransform();
    // Bullet places a body by its centre of mass, so the turned local offset is taken off to get
    // the object's origin. Unturned, with `com` at y = -0.5 and Bullet's origin at y = 2, the
    // object is at y = 2.5.
    return FromBt(wt.getOrigin()) - FromBt(wt.getRotation()) * bp->com;
}

Quaternion Rigidbody::rotation() const {
    return RotationIn(Live(this));
}

Quaternion Rigidbody::RotationIn(const BodyProxy* bp) const {
    if (bp && bp->shownValid && transform()->rotation() != bp->shownRot)
        return transform()->rotation();
    return bp ? glm::normalize(FromBt(bp->rb->getWorldTransform().getRotation()))
              : transform()->rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
    // Moving the transform is a teleport the world picks up at its next sync.
    transform()->SetPosition(p);
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->MarkTeleported(this);
}

void Rigidbody::SetRotation(const Quaternion& q) {
    transform()->SetRotation(q);
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->MarkTeleported(this);
}

// With a live body this only records a target on the proxy, and a later call overwrites one still
// waiting. Without one the transform moves at once.
void Rigidbody::MovePosition(const Vector3& p) {
    BodyProxy* bp = Live(this);
    if (!bp) {
        transform()->SetPosition(p);
        return;
    }
    bp->hasMovePos = true;
    bp->movePos = p;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
    BodyProxy* bp = Live(this);
    if (!bp) {
        transform()->SetRotation(q);
        return;
    }
    bp->hasMoveRot = true;
    bp->moveRot = glm::normalize(q);
}

// A point set by hand wins over the one the built body uses; with neither, the answer is the
// object's origin.
Vector3 Rigidbody::centerOfMass() const {
    if (centerOfMassSet_) return centerOfMass_;
    BodyProxy* bp = Live(this);
    return bp ? bp->com : Vector3(0.0f);
}

void Rigidbody::SetCenterOfMass(const Vector3& localPoint) {
    // Setting the same point every step (as vehicles do) must not rebuild the body.
    if (centerOfMassSet_ && centerOfMass_ == localPoint) return;
    centerOfMass_ = localPoint;
    centerOfMassSet_ = true;
    // centerOfMass() returns the new point at once, but position() and worldCenterOfMass() keep to
    // the built body until it is rebuilt.
    if (proxy_) proxy_->dirty = true;
}

void Rigidbody::ResetCenterOfMass() {
    if (!centerOfMassSet_) return;
    centerOfMassSet_ = false;
    if (proxy_) proxy_->dirty = true;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    BodyProxy* bp = Live(this);
    if (!bp) return transform()->TransformPoint(centerOfMass_);
    return FromBt(bp->rb->getCenterOfMassPosition());
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    BodyProxy* bp = Live(this);
    if (!bp || bp->kinematic) return;
    btRigidBody& rb = *bp->rb;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            rb.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying first cancels it: an acceleration of 3 on a
            // mass of 10 becomes a force of 30.
            rb.applyCentralForce(f * bp->mass);
            break;
        case ForceMode::Impulse:
            rb.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            rb.applyCentralImpulse(f * bp->mass);
            break;
    }
    rb.activate(true);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    AddForce(rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                                   ForceMode mode) {
    BodyProxy* bp = Live(this);
    if (!bp || bp->kinematic) return;
    btRigidBody& rb = *bp->rb;
    btVector3 f = ToBt(force);
    // Bullet wants the lever arm from the centre of mass, not a world point. A point at x = 5 with
    // the centre at x = 3 gives an arm of 2.
    btVector3 rel = ToBt(worldPoint) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            rb.applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            rb.applyForce(f * bp->mass, rel);
            break;
        case ForceMode::Impulse:
            rb.applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            rb.applyImpulse(f * bp->mass, rel);
            break;
    }
    rb.activate(true);
}

void Rigidbody::ApplyForceQuietly(const Vector3& force, const Vector3& worldPoint) {
    ForceAtPositionIn(Live(this), force, worldPoint, false);
}

void Rigidbody::ForceAtPositionIn(BodyProxy* bp, const Vector3& force, const Vector3& worldPoint,
                                  bool wake) {
    if (!bp || bp->kinematic) return;
    btRigidBody& rb = *bp->rb;
    rb.applyForce(ToBt(force), ToBt(worldPoint) - rb.getCenterOfMassPosition());
    if (wake) rb.activate(true);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    BodyProxy* bp = Live(this);
    if (!bp || bp->kinematic) return;
    btRigidBody& rb = *bp->rb;
    btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            rb.applyTorque(t);
            break;
        case ForceMode::Impulse:
            rb.applyTorqueImpulse(t);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // Mass-independent: change the spin directly (over one step for an acceleration).
            btVector3 dw = mode == ForceMode::Acceleration ? t * Time::fixedDeltaTime : t;
            // Starting from the full current spin means DropFrozenSpin also removes any spin the
            // body already had about a frozen axis. With a step of 0.02 s, an acceleration of 10
            // adds 0.2.
            btVector3 w = rb.getAngularVelocity() + dw;
            DropFrozenSpin(*bp, w);
            rb.setAngularVelocity(w);
            break;
        }
    }
    rb.activate(true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    AddTorque(rotation() * torque, mode);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
    return PointVelocityIn(Live(this), worldPoint);
}

Vector3 Rigidbody::PointVelocityIn(const BodyProxy* bp, const Vector3& worldPoint) const {
    if (!bp) return velocity_ + glm::cross(angularVelocity_, worldPoint - transform()->position());
    btRigidBody& rb = *bp->rb;
    return FromBt(rb.getVelocityInLocalPoint(ToBt(worldPoint) - rb.getCenterOfMassPosition()));
}

bool Rigidbody::IsSleeping() const {
    return SleepingIn(Live(this));
}

bool Rigidbody::SleepingIn(const BodyProxy* bp) {
    return bp && bp->rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (BodyProxy* bp = Live(this)) bp->rb->activate(true);
}

void Rigidbody::Sleep() {
    BodyProxy* bp = Live(this);
    if (!bp || bp->kinematic) return;
    // Both velocities are cleared first, or the body would take up its old motion again when
    // woken.
    bp->rb->setLinearVelocity(btVector3(0, 0, 0));
    bp->rb->setAngularVelocity(btVector3(0, 0, 0));
    // Bullet ignores this request while the body's state is DISABLE_DEACTIVATION or
    // DISABLE_SIMULATION.
    bp->rb->setActivationState(ISLAND_SLEEPING);
}

}  // namespace engine
