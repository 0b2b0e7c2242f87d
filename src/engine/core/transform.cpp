#include "engine/core/transform.h"

#include "engine/core/engine.h"
#include "engine/core/worker_pool.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {

// Takes only the local values. Links are left out, since the original's parent does not list the
// copy as a child.
Transform::Transform(const Transform& other)
    : Component(other),
      localPosition_(other.localPosition_),
      localRotation_(other.localRotation_),
      localScale_(other.localScale_) {}

Transform::~Transform() {
    // Neither a parent nor a child keeps a pointer to a transform that is gone, whatever order
    // a scene frees its objects in.
    if (parent_) std::erase(parent_->children_, this);
    for (Transform* c : children_)
        c->parent_ = nullptr;
}

void Transform::Moved() {
    WorkerPool::ExpectNoJob("a transform moved");
    if (!worldMatrixValid_ && !inverseValid_ && !worldRotationValid_ && !worldScaleValid_) return;
    worldMatrixValid_ = inverseValid_ = worldRotationValid_ = worldScaleValid_ = false;
    ++worldVersion_;
    if (countMoves_) ++countedMoves_;
    for (Transform* c : children_)
        c->Moved();
}

const Matrix4& Transform::localToWorldMatrix() const {
    if (!worldMatrixValid_) {
        // Filled on the game thread only: two pieces of a batch could fill one cache at once.
        WorkerPool::ExpectNoJob("a transform's world pose was worked out");
        Matrix4 local = glm::translate(Matrix4(1.0f), localPosition_) *
                        glm::mat4_cast(localRotation_) * glm::scale(Matrix4(1.0f), localScale_);
        worldMatrix_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldMatrixValid_ = true;
    }
    return worldMatrix_;
}

const Matrix4& Transform::worldToLocalMatrix() const {
    if (!inverseValid_) {
        WorkerPool::ExpectNoJob("a transform's world pose was worked out");
        inverseWorldMatrix_ = glm::inverse(localToWorldMatrix());
        inverseValid_ = true;
    }
    return inverseWorldMatrix_;
}

Vector3 Transform::position() const {
    // The local position is a point in the parent's space, so this needs the parent's matrix but
    // not this one's.
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Moved();
}

Quaternion Transform::rotation() const {
    if (!worldRotationValid_) {
        WorkerPool::ExpectNoJob("a transform's world pose was worked out");
        // Marked valid at the root too, so that moving the root reaches its children.
        worldRotation_ =
            parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
        worldRotationValid_ = true;
    }
    return worldRotation_;
}

void Transform::SetRotation(const Quaternion& q) {
    // Removes the parent's turn: under a parent at 30 degrees about an axis, a world turn of 90
    // about the same axis is stored as 60.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Moved();
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

Vector3 Transform::eulerAngles() const {
    return Quat::EulerAngles(rotation());
}
void Transform::SetEulerAngles(const Vector3& e) {
    SetRotation(Quat::Euler(e));
}
Vector3 Transform::localEulerAngles() const {
    return Quat::EulerAngles(localRotation_);
}
void Transform::SetLocalEulerAngles(const Vector3& e) {
    localRotation_ = Quat::Euler(e);
    Moved();
}

Vector3 Transform::lossyScale() const {
    if (!worldScaleValid_) {
        WorkerPool::ExpectNoJob("a transform's world pose was worked out");
        worldScale_ = parent_ ? parent_->lossyScale() * localScale_ : localScale_;
        worldScaleValid_ = true;
    }
    return worldScale_;
}

Vector3 Transform::forward() const {
    return rotation() * Vec3::forward;
}
Vector3 Transform::right() const {
    return rotation() * Vec3::right;
}
Vector3 Transform::up() const {
    return rotation() * Vec3::up;
}

void Transform::SetForward(const Vector3& direction) {
    SetRotation(Quat::LookRotation(direction, Vec3::up));
}

// The 1 in w lets the translation apply, as a point needs.
Vector3 Transform::TransformPoint(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 1.0f));
}
// Rotation only, so the length is kept whatever the scale.
Vector3 Transform::TransformDirection(const Vector3& local) const {
    return rotation() * local;
}
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
    return glm::inverse(rotation()) * world;
}
// The 0 in w drops the translation but keeps rotation and scale, so the length can change.
Vector3 Transform::TransformVector(const Vector3& local) const {
    return Vector3(localToWorldMatrix() * Vector4(local, 0.0f));
}
Vector3 Transform::InverseTransformVector(const Vector3& world) const {
    return Vector3(worldToLocalMatrix() * Vector4(world, 0.0f));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    Vector3 d = worldPoint - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
    if (Vec3::SqrMagnitude(d) < 1e-12f) return;
    SetRotation(Quat::LookRotation(d, worldUp));
}
void Transform::LookAt(const Transform& target, const Vector3& worldUp) {
    LookAt(target.position(), worldUp);
}

void Transform::Rotate(const Vector3& euler, Space relativeTo) {
    Quaternion q = Quat::Euler(euler);
    if (relativeTo == Space::Self) {
        // Multiplying on the right turns about the object's own axes; on the left, as in the other
        // branch, about the world's.
        localRotation_ = glm::normalize(localRotation_ * q);
        Moved();
    } else
        SetRotation(q * rotation());
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    if (relativeTo == Space::Self) {
        localRotation_ = glm::normalize(localRotation_ * Quat::AngleAxis(degrees, axis));
        Moved();
    } else
        SetRotation(Quat::AngleAxis(degrees, axis) * rotation());
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float degrees) {
    Quaternion q = Quat::AngleAxis(degrees, axis);
    // Turns the offset from the pivot: from (3,0,0), 180 degrees about the y axis through (1,0,0)
    // leads to (-1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::Translate(const Vector3& t, Space relativeTo) {
    // TransformDirection ignores scale, so a step of 1 along an own axis is 1 world unit even at
    // scale 2.
    SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(t) : t));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this || (parent && parent->IsChildOf(this))) return;
    WorkerPool::ExpectNoJob("a transform was re-parented");
    // Work on the worker threads may be walking up this hierarchy.
    WorkerPool::Shared().Settle();
    Vector3 p = position();
    Quaternion q = rotation();
    Vector3 s = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    Engine::NoteHierarchyChange();
    Moved();
    if (GameObject* go = gameObject()) {
        // An object belongs to the scene of its root: hung under an object of another scene
        // (one that survives scene loads, say), it lives and dies with that one.
        if (parent_ && Engine::Exists())
            if (Scene* to = parent_->gameObject() ? parent_->gameObject()->scene() : nullptr)
                Engine::Get().MoveToScene(go, to);
        go->RefreshActiveInHierarchy();
    }
    if (worldPositionStays) {
        SetPosition(p);
        SetRotation(q);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3(1.0f);
        const Vector3 before = localScale_;
        for (int i = 0; i < 3; ++i)
            localScale_[i] = ps[i] != 0.0f ? s[i] / ps[i] : s[i];
        if (localScale_ != before) ++scaleChanges_;
        Moved();
    }
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

// Follows names separated by slashes, as in "Body/Arm", taking the first matching child at each
// level. A missing part ends the walk with null.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->gameObject()->name == part) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // Still at the start means the path was empty, which counts as not found.
    return const_cast<Transform*>(t == this ? nullptr : t);
}

// Depth first: everything below the first child is searched before the second child is looked at.
Transform* Transform::FindDeep(std::string_view name) const {
    for (Transform* c : children_) {
        if (c->gameObject()->name == name) return c;
        if (Transform* found = c->FindDeep(name)) return found;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    // Taken out before clamping, so the index refers to the other siblings: in A, B, C, moving A
    // to 5 clamps to 2 and gives B, C, A.
    std::erase(siblings, this);
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

// A transform counts as a child of itself here.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

void Transform::DetachChildren() {
    // SetParent removes the child from `children_`, so the loop takes the last one until none is
    // left instead of iterating over a changing vector.
    while (!children_.empty())
        children_.back()->SetParent(nullptr);
}

}  // namespace engine
