#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/anim/two_bone_ik.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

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
    if (std::find(Active().begin(), Active().end(), this) == Active().end())
        Active().push_back(this);
}

void Animator::OnDisable() {
    std::erase(Active(), this);
}

void Animator::OnDestroy() {
    std::erase(Active(), this);
}

void Animator::SetBone(HumanBodyBones bone, Transform* transform) {
    if (bone == HumanBodyBones::LastBone) return;
    bones_[static_cast<size_t>(Index(bone))] = transform;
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
    std::vector<Component*> hooks;
    for (const auto& c : gameObject()->components())
        hooks.push_back(c.get());
    for (Component* c : hooks) {
        if (!c->enabled()) continue;
        try {
            c->OnAnimatorIK(0);
        } catch (const std::exception& e) {
            Log::Error(std::string(c->TypeName()) + ".OnAnimatorIK on '" + gameObject()->name +
                       "' stopped on an error: " + e.what());
        }
    }
    // Legs from the hips, arms from the chest, then the head on top of both.
    for (int g = 0; g < kIKGoalCount; ++g)
        SolveLimb(static_cast<AvatarIKGoal>(g));
    SolveLookAt();
}

void Animator::SolveLimb(AvatarIKGoal goal) {
    const Goal& g = goals_[static_cast<size_t>(Index(goal))];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) return;
    const Limb& limb = kLimbs[Index(goal)];
    Transform* upper = GetBoneTransform(limb.upper);
    Transform* lower = GetBoneTransform(limb.lower);
    Transform* end = GetBoneTransform(limb.end);
    if (!upper || !lower || !end) return;
    if (g.positionWeight > 0.0f) {
        const Vector3 target = glm::mix(end->position(), g.position, g.positionWeight);
        const Vector3 pole =
            transform()->TransformDirection(poles[static_cast<size_t>(Index(goal))]);
        SolveTwoBoneIK(*upper, *lower, *end, target, pole);
    }
    if (g.rotationWeight > 0.0f)
        end->SetRotation(Quat::Slerp(end->rotation(), g.rotation, g.rotationWeight));
}

void Animator::SolveLookAt() {
    if (lookWeight_ <= 0.0f) return;
    Transform* head = GetBoneTransform(HumanBodyBones::Head);
    if (!head) return;
    const Vector3 to = lookPosition_ - head->position();
    if (glm::length(to) < 1e-4f || !std::isfinite(to.x + to.y + to.z)) return;
    const Quaternion now = head->rotation();
    Quaternion look = Quat::LookRotation(to, now * Vec3::up);
    look = Quat::RotateTowards(now, look, maxLookAngle);
    head->SetRotation(Quat::Slerp(now, look, lookWeight_));
}

}  // namespace engine
