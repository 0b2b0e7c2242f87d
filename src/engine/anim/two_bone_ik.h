#pragma once

#include "engine/core/math.h"

namespace engine {

class Transform;

/// Turns a two-segment limb (upper bone, lower bone, end bone: shoulder, elbow and hand, or
/// hip, knee and foot) so its end reaches `target`, or as far towards it as the limb's length
/// allows. The middle joint bends towards `pole` (a world direction from the upper joint; a
/// knee points forward, an elbow out and down). Only rotations change; the end keeps its own.
void SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, const Vector3& target,
                    const Vector3& pole);

}  // namespace engine
