#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

/// One point where two colliders touch. Pointers are valid only inside the callback.
struct ContactPoint {
    /// World position of the contact, metres.
    Vector3 point{0.0f};
    /// Unit normal at the contact, pointing away from the other collider towards this one.
    Vector3 normal{0.0f, 1.0f, 0.0f};
    /// This object's collider at the contact.
    Collider* thisCollider = nullptr;
    /// The other object's collider at the contact.
    Collider* otherCollider = nullptr;
    /// Distance between the surfaces, metres (negative when they overlap).
    float separation = 0.0f;
};

/// What `OnCollisionEnter` receives: the other side of a new contact. Every pointer is valid only
/// during the call; keep a `Ref` to anything needed later.
struct Collision {
    /// The other collider.
    Collider* collider = nullptr;
    /// The other collider's rigid body, or null for a static collider.
    Rigidbody* rigidbody = nullptr;
    /// The other rigid body's object, or the other collider's object when it has no body.
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    /// Velocity of this body minus the other's just before the impact, m/s.
    Vector3 relativeVelocity{0.0f};
    /// Total impulse the solver applied at the contact in its first step, N·s.
    Vector3 impulse{0.0f};
    /// Every contact point of the pair in the step the contact began.
    std::vector<ContactPoint> contacts;

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(index); }
};

}  // namespace engine
