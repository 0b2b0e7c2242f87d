#pragma once

#include "engine/core/math.h"

namespace engine {

class Transform;

/// World position and rotation of a transform, composed up its hierarchy with quaternions
/// rather than matrices: the same result as `position()` and `rotation()` wherever no parent
/// is scaled unevenly, at a fraction of the cost (the animation pass reads many of them).
void WorldPose(const Transform& transform, Vector3& position, Quaternion& rotation);

}  // namespace engine
