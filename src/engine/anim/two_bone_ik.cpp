#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace engine {

namespace {

/// Turns `bone` about its own position so that the world direction `from` becomes `to`.
void Aim(Transform& bone, const Vector3& from, const Vector3& to) {
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-6f || lt < 1e-6f) return;
    bone.SetRotation(Quat::FromToRotation(from / lf, to / lt) * bone.rotation());
}

}  // namespace

void SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, const Vector3& target,
                    const Vector3& pole) {
    const Vector3 a = upper.position();
    const Vector3 b = lower.position();
    const Vector3 c = end.position();
    const float l1 = glm::length(b - a);
    const float l2 = glm::length(c - b);
    if (l1 < 1e-5f || l2 < 1e-5f || !std::isfinite(target.x + target.y + target.z)) return;

    Vector3 toTarget = target - a;
    float d = glm::length(toTarget);
    if (d < 1e-5f) return;
    const Vector3 dir = toTarget / d;
    // Out of reach the limb straightens towards the target; too close it folds no further
    // than the shorter segment allows.
    d = std::clamp(d, std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);

    // The bend plane holds the target direction and the pole; a pole along the limb falls
    // back to the way the joint bends now.
    Vector3 bend = pole - dir * glm::dot(pole, dir);
    if (glm::length(bend) < 1e-4f) bend = (b - a) - dir * glm::dot(b - a, dir);
    if (glm::length(bend) < 1e-4f) bend = std::fabs(dir.y) < 0.9f ? Vec3::up : Vec3::forward;
    bend = glm::normalize(bend - dir * glm::dot(bend, dir));

    const float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const Vector3 joint = a + dir * (cosA * l1) + bend * (sinA * l1);

    Aim(upper, b - a, joint - a);
    // The lower bone has moved with the upper one; aim it from where it is now.
    const Vector3 b2 = lower.position();
    Aim(lower, end.position() - b2, (a + dir * d) - b2);
}

}  // namespace engine
