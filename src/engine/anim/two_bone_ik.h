#pragma once

#include "engine/core/math.h"

namespace engine {

class Transform;

/// Turns a two-segment limb (upper bone, lower bone, end bone: shoulder, elbow and hand, or
/// hip, knee and foot) so its end reaches `target`, or as far towards it as the limb's length
/// allows. The middle joint bends towards `pole` (a world direction from the upper joint; a
/// knee points forward, an elbow out and down). Only rotations change; the end keeps its local
/// rotation. Returns the lower bone's world rotation afterwards (the end's parent rotation).
/// The limb's bones are taken to carry no scale of their own.
Quaternion SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end,
                          const Vector3& target, const Vector3& pole);
/// The same with the upper joint's world position and rotation already known.
Quaternion SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end,
                          const Vector3& upperPosition, const Quaternion& upperRotation,
                          const Vector3& target, const Vector3& pole);

}  // namespace engine
