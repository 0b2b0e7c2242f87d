#pragma once

#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

enum class Space { World, Self };

/// Position, rotation and scale of a game object within its parent. Children keep their
/// creation order.
class Transform final : public Component {
    ENGINE_COMPONENT(Transform)
  public:
    Transform() = default;
    /// Copies the local pose only; the copier links parents and children.
    Transform(const Transform& other);
    ~Transform() override;

    Vector3 position() const;
    void SetPosition(const Vector3& position);
    Quaternion rotation() const;
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// World Euler angles in degrees, each 0..360.
    Vector3 eulerAngles() const;
    void SetEulerAngles(const Vector3& euler);

    const Vector3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vector3& p) {
        localPosition_ = p;
        Moved();
    }
    const Quaternion& localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quaternion& q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    Vector3 localEulerAngles() const;
    void SetLocalEulerAngles(const Vector3& euler);
    const Vector3& localScale() const { return localScale_; }
    void SetLocalScale(const Vector3& s) {
        if (s != localScale_) ++scaleChanges_;
        localScale_ = s;
        Moved();
    }
    /// How many times any transform's local scale has changed.
    static uint64_t scaleChanges() { return scaleChanges_; }
    /// World scale, ignoring shear.
    Vector3 lossyScale() const;

    Vector3 forward() const;
    Vector3 right() const;
    Vector3 up() const;
    /// Turns the object so that forward points along `direction`.
    void SetForward(const Vector3& direction);

    /// Changes whenever the world pose read since the last change is no longer current (this
    /// transform or an ancestor moved): the same value means the same world pose as then.
    uint32_t worldVersion() const { return worldVersion_; }
    /// From now on, every change of this transform's world pose (itself or an ancestor moved)
    /// after its pose was read is counted in `countedMoves`. The physics world asks this of its
    /// scenery, so that it looks for moved scenery only when one of them moved.
    void CountMoves() { countMoves_ = true; }
    static uint64_t countedMoves() { return countedMoves_; }

    /// Local to world, scale included. Cached until this transform or an ancestor moves.
    const Matrix4& localToWorldMatrix() const;
    const Matrix4& worldToLocalMatrix() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    /// Rotation only; scale is ignored.
    Vector3 TransformDirection(const Vector3& local) const;
    Vector3 InverseTransformDirection(const Vector3& world) const;
    /// Rotation and scale.
    Vector3 TransformVector(const Vector3& local) const;
    Vector3 InverseTransformVector(const Vector3& world) const;

    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vec3::up);
    void LookAt(const Transform& target, const Vector3& worldUp = Vec3::up);
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
    void RotateAround(const Vector3& point, const Vector3& axis, float degrees);
    void Translate(const Vector3& translation, Space relativeTo = Space::Self);

    Transform* parent() const { return parent_; }
    /// Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    /// A descendant by name or by a path of names ("Body/Wheel FL"), or null.
    Transform* Find(std::string_view path) const;
    /// A descendant at any depth by name, depth-first, or null.
    Transform* FindDeep(std::string_view name) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    bool IsChildOf(const Transform* ancestor) const;
    void DetachChildren();

  private:
    friend class GameObject;
    /// The local pose changed: drops the cached world pose here and in the whole subtree.
    void Moved();

    Vector3 localPosition_{0.0f};
    Quaternion localRotation_{1, 0, 0, 0};
    Vector3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;

    // The world pose, computed on first use after a change. A valid entry implies valid entries
    // up the parent chain, so invalidation stops at a transform that is already invalid.
    mutable Matrix4 worldMatrix_{1.0f};
    mutable Matrix4 inverseWorldMatrix_{1.0f};
    mutable Quaternion worldRotation_{1, 0, 0, 0};
    mutable Vector3 worldScale_{1.0f};
    mutable bool worldMatrixValid_ = false;
    mutable bool inverseValid_ = false;
    mutable bool worldRotationValid_ = false;
    mutable bool worldScaleValid_ = false;
    uint32_t worldVersion_ = 0;
    bool countMoves_ = false;
    static inline uint64_t countedMoves_ = 0;
    static inline uint64_t scaleChanges_ = 0;
};

}  // namespace engine
