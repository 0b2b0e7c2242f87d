#pragma once

#include <array>
#include <vector>

#include "engine/anim/human_bones.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Transform;

/// Poses a humanoid figure built of rigid segments hung on named bones. Every frame, after all
/// `LateUpdate` calls, its inverse-kinematics pass puts the bones back to their rest pose plus
/// the frame's pose offsets, calls `OnAnimatorIK(0)` on the components of its object (where
/// they set goals and weights), then pulls each limb with a weight onto its goal (two-bone IK
/// bending towards the limb's pole) and turns the head towards the look-at point. Goal weights
/// start every pass at 0, so a goal holds only for the pass that set it.
class Animator final : public Component {
    ENGINE_COMPONENT(Animator)
  public:
    /// Pole of each limb in the animator object's space, in goal order (left foot, right foot,
    /// left hand, right hand): knees forward, elbows out and down.
    std::array<Vector3, kIKGoalCount> poles{Vector3(0.2f, 0.0f, 1.0f), Vector3(-0.2f, 0.0f, 1.0f),
                                            Vector3(-1.0f, -1.0f, -0.3f),
                                            Vector3(1.0f, -1.0f, -0.3f)};
    /// The head turns at most this far from its rest pose towards the look-at point, degrees.
    float maxLookAngle = 70.0f;

    void SetBone(HumanBodyBones bone, Transform* transform);
    /// The transform of a bone, or null when the skeleton has none.
    Transform* GetBoneTransform(HumanBodyBones bone) const;

    void SetIKPosition(AvatarIKGoal goal, const Vector3& position);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation);
    /// 0 leaves the limb as posed, 1 puts its end on the goal.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;
    void SetLookAtPosition(const Vector3& position);
    void SetLookAtWeight(float weight);
    float GetLookAtWeight() const { return lookWeight_; }

    /// This frame's turn of a bone on top of its rest pose (procedural animation: a tuck, a
    /// lean); kept until changed.
    void SetBoneOffset(HumanBodyBones bone, const Quaternion& offset);

    /// One inverse-kinematics pass (the animation service runs it every frame).
    void RunIKPass();
    /// Takes the bones' current local rotations as the rest pose (done on the first pass).
    void CaptureRestPose();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// The enabled animators, in the order they were enabled.
    static const std::vector<Animator*>& active();

  private:
    struct Goal {
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0.0f;
        float rotationWeight = 0.0f;
    };
    /// World position and rotation of a bone below this object, from the pass's root pose and
    /// the local poses in between (the skeleton carries no scale of its own).
    void BonePose(const Transform* bone, Vector3& position, Quaternion& rotation) const;
    void SolveLimb(AvatarIKGoal goal);
    void SolveLookAt();

    std::array<Ref<Transform>, kHumanBoneCount> bones_;
    std::array<Quaternion, kHumanBoneCount> rest_{};
    std::array<Quaternion, kHumanBoneCount> offsets_{};
    bool restCaptured_ = false;
    std::array<Goal, kIKGoalCount> goals_{};
    Vector3 lookPosition_{0.0f};
    float lookWeight_ = 0.0f;
    Vector3 rootPosition_{0.0f};
    Vector3 rootScale_{1.0f};
    Quaternion rootRotation_{1, 0, 0, 0};
    /// Reused by each pass, so a pass does not allocate.
    std::vector<Component*> hooks_;
};

}  // namespace engine
