#include "engine/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/backend_bullet_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

// Below these ground speeds slip is measured against a floor speed instead, so a wheel at rest
// does not report huge slips from tiny jitters.
constexpr float kMinForwardSpeed = 0.5f;
constexpr float kMinSidewaysSpeed = 1.0f;

float Peak(const WheelFrictionCurve& c) {
    return std::max(c.extremumValue, c.asymptoteValue) * std::max(0.0f, c.stiffness);
}

/// A friction curve with what `Evaluate` works out from its settings alone done once, for the
/// many slips of one tyre sum: each value comes out of the very same operations, float for
/// float.
struct CurveShape {
    explicit CurveShape(const WheelFrictionCurve& c)
        : extremumSlip(std::max(c.extremumSlip, 1e-4f)),
          asymptoteSlip(std::max(c.asymptoteSlip, extremumSlip + 1e-4f)),
          fallSpan(asymptoteSlip - extremumSlip),
          extremumValue(c.extremumValue),
          asymptoteValue(c.asymptoteValue),
          fall(c.asymptoteValue - c.extremumValue),
          stiffness(std::max(0.0f, c.stiffness)) {}
    float At(float slip) const {
        float s = std::fabs(slip);
        float v;
        if (s <= extremumSlip) {
            float t = s / extremumSlip;
            v = extremumValue * (1.5f * t - 0.5f * t * t * t);
        } else if (s < asymptoteSlip) {
            float t = (s - extremumSlip) / fallSpan;
            v = extremumValue + fall * (3 * t * t - 2 * t * t * t);
        } else {
            v = asymptoteValue;
        }
        return v * stiffness;
    }
    float extremumSlip, asymptoteSlip, fallSpan, extremumValue, asymptoteValue, fall, stiffness;
};

/// One of a tyre's two forces being solved: along the tread or across it. `slipAfter(F)` gives
/// the slip left over by a force F; `required` is the force that removes all slip in one step.
template <class SlipAfter>
struct TyreAxis {
    const WheelFrictionCurve& friction;
    float required;
    SlipAfter slipAfter;
    float force = 0.0f, slip = 0.0f;
};
template <class SlipAfter>
TyreAxis<SlipAfter> Axis(const WheelFrictionCurve& friction, float required, SlipAfter slipAfter) {
    return {friction, required, slipAfter};
}

/// Each tyre force (0 .. `required`) at which the curve's force equals the force applied: the
/// force that leaves exactly the slip it is produced by after this step, and that slip.
/// Solving it this way keeps the tyre stable at any speed and step length. The two bisections
/// go step by step side by side, each on its own values exactly as alone, so that one's sums
/// run while the other's wait.
template <class Along, class Across>
void SolveTyreForces(float load, Along& along, Across& across) {
    const bool a = along.required > 0.0f && load > 0.0f;
    const bool b = across.required > 0.0f && load > 0.0f;
    const CurveShape curveA(along.friction), curveB(across.friction);
    float loA = 0.0f, hiA = along.required, loB = 0.0f, hiB = across.required;
    // One halving of an axis's interval: the force that leaves more grip than it applies is
    // too small.
    auto halve = [load](const CurveShape& curve, auto& axis, float& lo, float& hi) {
        float mid = 0.5f * (lo + hi);
        if (curve.At(axis.slipAfter(mid)) * load > mid)
            lo = mid;
        else
            hi = mid;
    };
    for (int i = 0; i < 18 && (a || b); ++i) {
        if (a) halve(curveA, along, loA, hiA);
        if (b) halve(curveB, across, loB, hiB);
    }
    along.force = a ? 0.5f * (loA + hiA) : 0.0f;
    along.slip = along.slipAfter(along.force);
    across.force = b ? 0.5f * (loB + hiB) : 0.0f;
    across.slip = across.slipAfter(across.force);
}

}  // namespace

void PhysicsSystem::WheelTyre(WheelStep::Contact& c, float dt) {
    WheelCollider& w = *c.wheel;
    w.sprungMass_ = c.bodyMass / c.wheelsOnBody;
    float share = c.bodyMass / std::max(1, c.groundedOnBody);
    float radius = std::max(0.01f, w.radius);
    float inertia = std::max(0.5f * std::max(w.mass, 0.01f) * radius * radius, 1e-3f);

    // Drive, damping and brake act on the wheel before the tyre answers.
    float omega = w.angularVelocity_ + dt * w.motorTorque / inertia;
    omega -= omega * std::min(1.0f, std::max(0.0f, w.wheelDampingRate) * dt / inertia);
    omega = Mathf::MoveTowards(omega, 0.0f, dt * std::max(0.0f, w.brakeTorque) / inertia);

    if (!w.grounded_) {
        w.angularVelocity_ = omega;
        w.hit_ = WheelHit{};
        w.groundCollider_ = nullptr;
        w.spinAngle_ = Mathf::Repeat(w.spinAngle_ + omega * dt * Mathf::Rad2Deg, 360.0f);
        return;
    }

    const RaycastHit& hit = c.hit;
    Vector3 up = c.up;
    Vector3 normal = hit.normal;
    const Vector3 rel = c.rel;

    float travel = std::max(0.0f, w.suspensionDistance);
    float rest = std::clamp(w.suspensionSpring.targetPosition, 0.0f, 1.0f) * travel;
    float springForce = w.suspensionSpring.spring * (w.suspensionCompression_ - rest);
    float damperForce = w.suspensionSpring.damper * -Vec3::Dot(rel, up);
    float load = std::max(0.0f, springForce + damperForce);

    Vector3 heading = c.bodyRotation * (Quat::AngleAxis(w.steerAngle, Vec3::up) * Vec3::forward);
    Vector3 fwd = Vec3::Normalize(Vec3::ProjectOnPlane(heading, normal));
    if (fwd == Vec3::zero) fwd = Vec3::Normalize(heading);
    Vector3 side = Vec3::Normalize(Vec3::Cross(normal, fwd));
    float vf = Vec3::Dot(rel, fwd);
    float vs = Vec3::Dot(rel, side);

    // Forward: the slip speed between tread and ground, shared out between the wheel's
    // spin and the body's share of mass.
    float u = omega * radius - vf;
    float invMass = radius * radius / inertia + 1.0f / share;
    float denomF = std::max({std::fabs(vf), std::fabs(omega * radius), kMinForwardSpeed});
    float absU = std::fabs(u);
    auto along = Axis(w.forwardFriction, absU / (dt * invMass),
                      [&](float f) { return std::max(0.0f, absU - dt * f * invMass) / denomF; });

    // Sideways: the slip angle of the travel over the ground.
    float denomS = std::max(std::fabs(vf), kMinSidewaysSpeed);
    float absVs = std::fabs(vs);
    auto across = Axis(w.sidewaysFriction, absVs * share / dt, [&](float f) {
        return std::atan2(std::max(0.0f, absVs - dt * f / share), denomS);
    });
    SolveTyreForces(load, along, across);
    float fx = std::copysign(along.force, u);
    float forwardSlip = std::copysign(along.slip, u);
    float fy = -std::copysign(across.force, vs);
    float sidewaysSlip = std::copysign(across.slip, vs);

    // One patch of rubber: traction and cornering share its grip.
    float maxX = Peak(w.forwardFriction) * load, maxY = Peak(w.sidewaysFriction) * load;
    float e =
        (maxX > 0 ? (fx / maxX) * (fx / maxX) : 0) + (maxY > 0 ? (fy / maxY) * (fy / maxY) : 0);
    if (e > 1.0f) {
        float k = 1.0f / std::sqrt(e);
        fx *= k;
        fy *= k;
    }

    w.angularVelocity_ = omega - dt * fx * radius / inertia;
    w.spinAngle_ = Mathf::Repeat(w.spinAngle_ + w.angularVelocity_ * dt * Mathf::Rad2Deg, 360.0f);

    w.hit_.point = hit.point;
    w.hit_.normal = normal;
    w.hit_.force = load;
    w.hit_.forwardDir = fwd;
    w.hit_.sidewaysDir = side;
    w.hit_.forwardSlip = forwardSlip;
    w.hit_.sidewaysSlip = sidewaysSlip;
    w.groundCollider_ = hit.collider;
    c.push = true;
    c.force = up * load + fwd * fx + side * fy;
}

float WheelFrictionCurve::Evaluate(float slip) const {
    return CurveShape(*this).At(slip);
}

float WheelCollider::rpm() const {
    return angularVelocity_ * 60.0f / (2.0f * Mathf::PI);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    if (!grounded_) {
        hit = WheelHit{};
        return false;
    }
    hit = hit_;
    hit.collider = groundCollider_.Get();
    return true;
}

Rigidbody* WheelCollider::attachedRigidbody() const {
    return attachedBody_.Of(gameObject());
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    // From the transforms as they are now, so the visual wheel follows an interpolated body.
    Rigidbody* rb = attachedRigidbody();
    Quaternion bodyRot = rb ? rb->transform()->rotation() : transform()->rotation();
    Vector3 up = bodyRot * Vec3::up;
    Vector3 mount = transform()->TransformPoint(center);
    position = mount - up * (suspensionDistance - suspensionCompression_);
    rotation =
        bodyRot * Quat::AngleAxis(steerAngle, Vec3::up) * Quat::AngleAxis(spinAngle_, Vec3::right);
}

void WheelCollider::OnEnable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Register(this);
}

void WheelCollider::OnDisable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Unregister(this);
    grounded_ = false;
}

void PhysicsSystem::Register(WheelCollider* w) {
    if (std::find(wheels_.begin(), wheels_.end(), w) == wheels_.end()) wheels_.push_back(w);
}

void PhysicsSystem::Unregister(WheelCollider* w) {
    std::erase(wheels_, w);
}

void PhysicsSystem::RunWheels(float dt) {
    if (wheels_.empty() || dt <= 0.0f) return;
    LayOutWheels();
    PrepareWheelBatch();
    // Each body's suspension casts, then what its wheels need of it and of the ground, then
    // each wheel's sums: the casts change nothing and a group touches only its own body and
    // wheels, so the bodies go side by side, each read on the thread that works it.
    RaycastGroups(
        wheelStep_.casts, wheelStep_.ends, wheelStep_.answers, [this](int g) { ReadWheelBody(g); },
        [this, dt](int g) { SumWheelGroup(g, dt); });
    ApplyWheelForces();
}

void PhysicsSystem::LayOutWheels() {
    using Contact = WheelStep::Contact;
    using Group = WheelStep::Group;
    auto& contacts = wheelStep_.contacts;
    auto& groups = wheelStep_.groups;
    auto& byWheel = wheelStep_.byWheel;
    auto& ends = wheelStep_.ends;
    auto& laidOut = wheelStep_.laidOut;
    auto& bodyOf = wheelStep_.bodyOf;
    auto& casts = wheelStep_.casts;
    bool same = laidOut == wheels_;
    bodyOf.resize(wheels_.size());
    for (size_t i = 0; i < wheels_.size(); ++i) {
        WheelCollider* w = wheels_[i];
        Rigidbody* body = w->attachedRigidbody();
        if (!body) {
            w->grounded_ = false;
            w->suspensionCompression_ = 0.0f;
        }
        if (bodyOf[i] != body) {
            bodyOf[i] = body;
            same = false;
        }
    }
    if (!same) {
        laidOut = wheels_;
        contacts.clear();
        groups.clear();
        ends.clear();
        casts.clear();
        byWheel.assign(wheels_.size(), -1);
        for (size_t i = 0; i < wheels_.size(); ++i) {
            if (!bodyOf[i] || byWheel[i] >= 0) continue;
            Group group{bodyOf[i], nullptr, static_cast<int>(contacts.size()), 0};
            for (size_t j = i; j < wheels_.size(); ++j)
                if (bodyOf[j] == bodyOf[i]) {
                    byWheel[j] = static_cast<int>(contacts.size());
                    Contact& c = contacts.emplace_back();
                    c.wheel = wheels_[j];
                    c.group = static_cast<int>(groups.size());
                    casts.push_back({Vec3::zero, Vec3::zero, 0.0f, 0, bodyOf[i], nullptr});
                }
            group.end = static_cast<int>(contacts.size());
            groups.push_back(group);
            ends.push_back(group.end);
        }
        std::erase(byWheel, -1);
    }
}

void PhysicsSystem::PrepareWheelBatch() {
    using physics_detail::BodyProxy;
    using Contact = WheelStep::Contact;
    using Group = WheelStep::Group;
    auto& contacts = wheelStep_.contacts;
    auto& groups = wheelStep_.groups;
    auto& casts = wheelStep_.casts;
    // What the batch needs before it starts, written only where it changed: the casts' lengths
    // and each body's proxy, looked up once for all its wheels.
    for (size_t k = 0; k < contacts.size(); ++k) {
        const WheelCollider* w = contacts[k].wheel;
        float reach = std::max(0.0f, w->suspensionDistance) + std::max(0.01f, w->radius);
        if (casts[k].maxDistance != reach) casts[k].maxDistance = reach;
    }
    for (Group& group : groups)
        if (BodyProxy* proxy = world_->Built(group.body); group.proxy != proxy) group.proxy = proxy;
    // The wheels' world poses are worked out here, on the game thread: the pieces below only
    // read them (two bodies under one parent would otherwise fill the parent's cache at once).
    for (const Contact& c : contacts) {
        const Transform* t = c.wheel->transform();
        (void)t->localToWorldMatrix();
        (void)t->rotation();
    }
}

void PhysicsSystem::ReadWheelBody(int g) {
    using Contact = WheelStep::Contact;
    using Group = WheelStep::Group;
    auto& contacts = wheelStep_.contacts;
    auto& groups = wheelStep_.groups;
    auto& casts = wheelStep_.casts;

    const Group& group = groups[static_cast<size_t>(g)];
    const Quaternion rotation = group.body->RotationIn(group.proxy);
    const Vector3 up = rotation * Vec3::up;
    const int mask = Physics::GetLayerCollisionMask(group.body->gameObject()->layer);
    for (int k = group.first; k < group.end; ++k) {
        Contact& c = contacts[static_cast<size_t>(k)];
        WheelCollider* w = c.wheel;
        w->grounded_ = false;
        c.bodyRotation = rotation;
        c.up = up;
        RayQuery& cast = casts[static_cast<size_t>(k)];
        cast.origin = w->transform()->TransformPoint(w->center);
        cast.direction = -up;
        cast.layerMask = mask;
    }
}

void PhysicsSystem::SumWheelGroup(int g, float dt) {
    using Contact = WheelStep::Contact;
    using Group = WheelStep::Group;
    auto& contacts = wheelStep_.contacts;
    auto& groups = wheelStep_.groups;
    auto& answers = wheelStep_.answers;

    const Group& group = groups[static_cast<size_t>(g)];
    int grounded = 0;
    for (int k = group.first; k < group.end; ++k) {
        Contact& c = contacts[static_cast<size_t>(k)];
        WheelCollider* w = c.wheel;
        float travel = std::max(0.0f, w->suspensionDistance);
        float radius = std::max(0.01f, w->radius);
        if (answers[k].found) {
            c.hit = answers[k].hit;
            w->grounded_ = true;
            w->suspensionCompression_ =
                std::clamp(travel - (c.hit.distance - radius), 0.0f, travel);
            ++grounded;
        } else {
            w->suspensionCompression_ = 0.0f;
        }
    }
    const float bodyMass = std::max(group.body->mass, 1e-3f);
    for (int k = group.first; k < group.end; ++k) {
        Contact& c = contacts[static_cast<size_t>(k)];
        c.wheelsOnBody = group.end - group.first;
        c.groundedOnBody = grounded;
        c.bodyMass = bodyMass;
        c.push = false;
        if (!c.wheel->grounded_) continue;
        const RaycastHit& hit = c.hit;
        // The world is built for this step: the ground's proxy is only read, never synced.
        Vector3 groundVelocity = hit.rigidbody ? hit.rigidbody->PointVelocityIn(
                                                     world_->BuiltNow(hit.rigidbody), hit.point)
                                               : Vec3::zero;
        c.rel = group.body->PointVelocityIn(group.proxy, hit.point) - groundVelocity;
    }
    for (int k = group.first; k < group.end; ++k)
        WheelTyre(contacts[static_cast<size_t>(k)], dt);
}

void PhysicsSystem::ApplyWheelForces() {
    using physics_detail::BodyProxy;
    using Contact = WheelStep::Contact;
    auto& contacts = wheelStep_.contacts;
    auto& groups = wheelStep_.groups;
    auto& byWheel = wheelStep_.byWheel;
    // The forces, in wheel order: a driving wheel wakes its body for the wheels after it.
    for (int k : byWheel) {
        const Contact& c = contacts[static_cast<size_t>(k)];
        if (!c.push) continue;
        BodyProxy* proxy = groups[static_cast<size_t>(c.group)].proxy;
        const bool driving = c.wheel->motorTorque != 0.0f;
        // A parked body may sleep; only a driving wheel wakes it.
        if (!driving && Rigidbody::SleepingIn(proxy)) continue;
        Rigidbody::ForceAtPositionIn(proxy, c.force, c.hit.point, driving);
        if (c.hit.rigidbody && c.hit.rigidbody != groups[static_cast<size_t>(c.group)].body)
            c.hit.rigidbody->ApplyForceQuietly(-c.force, c.hit.point);
    }
}

}  // namespace engine
