#include "engine/anim/two_bone_ik.h"

#include <algorithm>
#include <cmath>

#include "engine/core/transform.h"

namespace engine {

Quaternion SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end,
                          const Vector3& target, const Vector3& pole) {
    return SolveTwoBoneIK(upper, lower, end, upper.position(), upper.rotation(), target, pole);
}

Quaternion SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end,
                          const Vector3& upperPosition, const Quaternion& upperRotation,
                          const Vector3& target, const Vector3& pole) {
    // The rest follows from the local poses (limb bones carry no scale of their own).
    const Vector3 a = upperPosition;
    const Quaternion upperRot = upperRotation;
    const Quaternion parentRot = upperRot * glm::inverse(upper.localRotation());
    const Vector3 b = a + upperRot * lower.localPosition();
    const Quaternion lowerRot = upperRot * lower.localRotation();
    const Vector3 c = b + lowerRot * end.localPosition();
    const float l1 = glm::length(b - a);
    const float l2 = glm::length(c - b);
    if (l1 < 1e-5f || l2 < 1e-5f || !std::isfinite(target.x + target.y + target.z)) return lowerRot;

    Vector3 toTarget = target - a;
    float d = glm::length(toTarget);
    if (d < 1e-5f) return lowerRot;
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

    const Quaternion newUpper =
        Quat::FromToRotation(glm::normalize(b - a), glm::normalize(joint - a)) * upperRot;
    upper.SetLocalRotation(glm::inverse(parentRot) * newUpper);
    // The lower bone has moved with the upper one; aim it from where it is now.
    const Vector3 b2 = a + newUpper * lower.localPosition();
    const Quaternion lowerNow = newUpper * lower.localRotation();
    const Vector3 c2 = b2 + lowerNow * end.localPosition();
    const Vector3 want = (a + dir * d) - b2;
    if (glm::length(c2 - b2) < 1e-6f || glm::length(want) < 1e-6f) return lowerNow;
    const Quaternion newLower =
        Quat::FromToRotation(glm::normalize(c2 - b2), glm::normalize(want)) * lowerNow;
    lower.SetLocalRotation(glm::inverse(newUpper) * newLower);
    return newLower;
}

}  // namespace engine
