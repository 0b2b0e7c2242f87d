#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/two_bone_ik.h"
#include "engine/anim/world_pose.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

// A function-local static is built on first use, so the list does not depend on static
// initialisation order.
std::vector<Animator*>& Active() {
    static std::vector<Animator*> list;
    return list;
}

constexpr int Index(HumanBodyBones b) {
    return static_cast<int>(b);
}
constexpr int Index(AvatarIKGoal g) {
    return static_cast<int>(g);
}

struct Limb {
    HumanBodyBones upper, lower, end;
};

// Indexed by AvatarIKGoal, so the rows must stay in that enum's order.
constexpr Limb kLimbs[kIKGoalCount] = {
    {HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot},
    {HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot},
    {HumanBodyBones::LeftUpperArm, HumanBodyBones::LeftLowerArm, HumanBodyBones::LeftHand},
    {HumanBodyBones::RightUpperArm, HumanBodyBones::RightLowerArm, HumanBodyBones::RightHand}};

}  // namespace

const std::vector<Animator*>& Animator::active() {
    return Active();
}

void Animator::OnEnable() {
    // A second entry would run this animator's pass twice in a frame.
    if (std::find(Active().begin(), Active().end(), this) == Active().end())
        Active().push_back(this);
}

void Animator::OnDisable() {
    std::erase(Active(), this);
}

// The list holds raw pointers, so a destroyed animator must not stay in it; erasing an absent
// entry does nothing.
void Animator::OnDestroy() {
    std::erase(Active(), this);
}

void Animator::SetBone(HumanBodyBones bone, Transform* transform) {
    // LastBone equals the array size, so it would index one past the end.
    if (bone == HumanBodyBones::LastBone) return;
    bones_[static_cast<size_t>(Index(bone))] = transform;
    // Makes the next pass capture again, which takes the bones' rotations as they are then and
    // resets the offsets to identity.
    restCaptured_ = false;
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    if (bone == HumanBodyBones::LastBone) return nullptr;
    return bones_[static_cast<size_t>(Index(bone))].Get();
}

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& position) {
    goals_[static_cast<size_t>(Index(goal))].position = position;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) {
    goals_[static_cast<size_t>(Index(goal))].rotation = rotation;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<size_t>(Index(goal))].positionWeight = Mathf::Clamp01(weight);
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[static_cast<size_t>(Index(goal))].rotationWeight = Mathf::Clamp01(weight);
}
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const {
    return goals_[static_cast<size_t>(Index(goal))].positionWeight;
}
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const {
    return goals_[static_cast<size_t>(Index(goal))].rotationWeight;
}
void Animator::SetLookAtPosition(const Vector3& position) {
    lookPosition_ = position;
}
void Animator::SetLookAtWeight(float weight) {
    lookWeight_ = Mathf::Clamp01(weight);
}

void Animator::SetBoneOffset(HumanBodyBones bone, const Quaternion& offset) {
    if (bone == HumanBodyBones::LastBone) return;
    offsets_[static_cast<size_t>(Index(bone))] = offset;
}

void Animator::CaptureRestPose() {
    for (size_t i = 0; i < bones_.size(); ++i) {
        if (Transform* t = bones_[i].Get()) rest_[i] = t->localRotation();
        // Cleared only on a first capture or after SetBone; a later direct call refreshes the rest
        // pose and keeps the offsets.
        if (!restCaptured_) offsets_[i] = Quat::identity;
    }
    restCaptured_ = true;
}

void Animator::RunIKPass() {
    if (!restCaptured_) CaptureRestPose();
    for (size_t i = 0; i < bones_.size(); ++i)
        if (Transform* t = bones_[i].Get()) t->SetLocalRotation(rest_[i] * offsets_[i]);
    for (Goal& g : goals_)
        g.positionWeight = g.rotationWeight = 0.0f;
    lookWeight_ = 0.0f;

    // The components on this object set this pass's goals; one failing must not stop the
    // others or the frame.
    hooks_.clear();
    for (const auto& c : gameObject()->components())
        hooks_.push_back(c.get());
    for (Component* c : hooks_) {
        if (!c->enabled()) continue;
        SafeCall(c, "OnAnimatorIK", [&] { c->OnAnimatorIK(0); });
    }
    // Legs from the hips, arms from the chest, then the head on top of both.
    // One walk up the hierarchy per pass; the bones' poses follow from it.
    engine::WorldPose(*transform(), rootPosition_, rootRotation_);
    rootScale_ = transform()->localScale();
    for (int g = 0; g < kIKGoalCount; ++g)
        SolveLimb(static_cast<AvatarIKGoal>(g));
    SolveLookAt();
}

// Climbs from the bone to this object, folding the local poses into p and q, then applies the root
// pose. A lower leg at (0, -0.4, 0) under an upper leg at (0, -0.1, 0), both unrotated, gives p =
// (0, -0.5, 0) before the root is applied.
void Animator::BonePose(const Transform* bone, Vector3& position, Quaternion& rotation) const {
    const Transform* self = transform();
    Vector3 p(0.0f);
    Quaternion q = Quat::identity;
    const Transform* t = bone;
    while (t && t != self) {
        p = t->localPosition() + t->localRotation() * p;
        q = t->localRotation() * q;
        t = t->parent();
    }
    if (!t) {
        // Not under this object after all: the slow, general way.
        engine::WorldPose(*bone, position, rotation);
        return;
    }
    position = rootPosition_ + rootRotation_ * (rootScale_ * p);
    rotation = glm::normalize(rootRotation_ * q);
}

void Animator::SolveLimb(AvatarIKGoal goal) {
    const Goal& g = goals_[static_cast<size_t>(Index(goal))];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) return;
    const Limb& limb = kLimbs[Index(goal)];
    Transform* upper = GetBoneTransform(limb.upper);
    Transform* lower = GetBoneTransform(limb.lower);
    Transform* end = GetBoneTransform(limb.end);
    if (!upper || !lower || !end) return;
    // The end's parent rotation, known from the solve without another walk up the hierarchy.
    Quaternion parent;
    if (g.positionWeight > 0.0f) {
        // Full weight uses the goal directly and skips reading the end's world position. A weight
        // of 0.25 aims a quarter of the way from the posed end to the goal.
        const Vector3 target = g.positionWeight >= 1.0f
                                   ? g.position
                                   : glm::mix(end->position(), g.position, g.positionWeight);
        const Vector3 pole = rootRotation_ * poles[static_cast<size_t>(Index(goal))];
        Vector3 a;
        Quaternion upperRot;
        BonePose(upper, a, upperRot);
        parent = SolveTwoBoneIK(*upper, *lower, *end, a, upperRot, target, pole);
    } else {
        Vector3 unused;
        // The end is taken to hang directly on the lower bone, whose world rotation is then the
        // end's parent rotation.
        BonePose(lower, unused, parent);
    }
    if (g.rotationWeight > 0.0f) {
        const Quaternion goalRot =
            g.rotationWeight >= 1.0f
                ? g.rotation
                : Quat::Slerp(parent * end->localRotation(), g.rotation, g.rotationWeight);
        // World rotation is parent * local, so the parent is divided out on the left to get the
        // local one.
        end->SetLocalRotation(glm::inverse(parent) * goalRot);
    }
}

void Animator::SolveLookAt() {
    if (lookWeight_ <= 0.0f) return;
    Transform* head = GetBoneTransform(HumanBodyBones::Head);
    if (!head) return;
    Vector3 at;
    Quaternion now;
    BonePose(head, at, now);
    const Vector3 to = lookPosition_ - at;
    // A point almost at the head gives no direction, and a NaN or infinity in one coordinate makes
    // the sum non-finite, so one test covers all three.
    if (glm::length(to) < 1e-4f || !std::isfinite(to.x + to.y + to.z)) return;
    Quaternion look = Quat::LookRotation(to, now * Vec3::up);
    // The limit applies before the weight: with a limit of 70, a point 120 degrees away gives a 70
    // degree turn, and a weight of 0.5 then makes it 35.
    look = Quat::RotateTowards(now, look, maxLookAngle);
    // Undoing the head's local rotation yields its parent's without another walk; it must be read
    // before the head is turned.
    const Quaternion parent = now * glm::inverse(head->localRotation());
    if (lookWeight_ < 1.0f) look = Quat::Slerp(now, look, lookWeight_);
    head->SetLocalRotation(glm::inverse(parent) * look);
}

}  // namespace engine
