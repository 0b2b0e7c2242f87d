#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/attached_body.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/shape_field.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
struct ColliderProxy;
class World;
}  // namespace physics_detail

/// The shape kinds the physics world builds.
enum class ColliderShape { Box, Sphere, Capsule, Mesh, Terrain };

/// Base of every collision shape on an object. A collider on an object (or below one) that has a
/// `Rigidbody` becomes part of that body's compound shape; without one it is static scenery.
/// Shape fields (`ShapeField`s, which count their changes) may be changed at any time: the world
/// rebuilds the shape at the next step. The object's layer decides what it collides with (see
/// `Physics::IgnoreLayerCollision`); a layer change also takes effect at the next step.
class Collider : public Component {
  public:
    Collider() = default;
    /// Copies the settings; a copy of a collider that had its own material gets its own copy.
    Collider(const Collider& other);
    ~Collider() override;

    /// Trigger colliders report OnTriggerEnter/Stay/Exit instead of colliding; ray casts skip
    /// them.
    ShapeField<bool> isTrigger = false;
    /// Centre of the shape in the object's local space (scaled with the object), metres.
    ShapeField<Vector3> center = Vector3(0.0f);
    /// The material shared with other colliders; null for the default surface.
    std::shared_ptr<PhysicMaterial> sharedMaterial;

    /// This collider's own material: on first use a copy of the shared one named
    /// "<name> (Instance)", which then replaces the shared one on this collider. Null when the
    /// collider has no material.
    std::shared_ptr<PhysicMaterial> material();
    /// The rigid body this collider moves with (on its object or an ancestor), or null.
    Rigidbody* attachedRigidbody() const;
    /// World-space centre of the shape.
    Vector3 worldCenter() const;

    virtual ColliderShape shapeType() const = 0;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class physics_detail::World;
    friend class PhysicsSystem;
    physics_detail::ColliderProxy* proxy_ = nullptr;
    AttachedBody attachedBody_;
    bool hasInstanceMaterial_ = false;
};

/// An axis-aligned box in the object's local space.
class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider)
  public:
    /// Full edge lengths in local space, metres.
    ShapeField<Vector3> size = Vector3(1.0f);
    ColliderShape shapeType() const override { return ColliderShape::Box; }
};

/// A sphere; its radius scales with the largest axis of the object's scale.
class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider)
  public:
    /// Metres.
    ShapeField<float> radius = 0.5f;
    ColliderShape shapeType() const override { return ColliderShape::Sphere; }
};

/// A capsule along one local axis.
class CapsuleCollider final : public Collider {
    ENGINE_COMPONENT(CapsuleCollider)
  public:
    /// Radius of the end caps, metres.
    ShapeField<float> radius = 0.5f;
    /// Full height including the caps, metres (at least 2 × radius).
    ShapeField<float> height = 2.0f;
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    ShapeField<int> direction = 1;
    ColliderShape shapeType() const override { return ColliderShape::Capsule; }
};

}  // namespace engine
