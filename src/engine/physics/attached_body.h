#pragma once

#include <cstdint>

namespace engine {

class GameObject;
class Rigidbody;

/// The rigid body an object moves with (on the object or its nearest ancestor that has an
/// enabled one), remembered until a component is added or destroyed, the hierarchy changes or a
/// body is switched on or off anywhere (`Engine::StructureEpoch`), so the physics step does not
/// search the parents of every collider and wheel each step.
class AttachedBody {
  public:
    AttachedBody() = default;
    // A copy (of a copied component) looks again: it sits on another object.
    AttachedBody(const AttachedBody&) {}
    AttachedBody& operator=(const AttachedBody&) {
        epoch_ = 0;
        return *this;
    }
    Rigidbody* Of(const GameObject* go) const;

  private:
    mutable Rigidbody* body_ = nullptr;
    mutable uint64_t epoch_ = 0;
};

}  // namespace engine
