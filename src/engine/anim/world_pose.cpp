/*
 * Composes a transform's world pose by walking up through its parents.
 */
#include "engine/anim/world_pose.h"

#include "engine/core/transform.h"

namespace engine {

void WorldPose(const Transform& transform, Vector3& position, Quaternion& rotation) {
    Vector3 p = transform.localPosition();
    Quaternion q = transform.localRotation();
    for (const Transform* t = transform.parent(); t; t = t->parent()) {
        // Scale comes before rotation: x = 1 under a parent scaled by 2 becomes 2.
        p = t->localPosition() + t->localRotation() * (t->localScale() * p);
        q = t->localRotation() * q;
    }
    position = p;
    rotation = glm::normalize(q);
}

}  // namespace engine
