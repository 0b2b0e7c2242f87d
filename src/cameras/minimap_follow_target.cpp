/*
 * Finds the object tagged "Player" once, then copies its heading and horizontal position onto this
 * transform, each behind its own flag.
 */
#include "cameras/minimap_follow_target.h"

namespace cameras {

using namespace engine;

void MinimapFollowTarget::Update() {
    FindTarget();
}

void MinimapFollowTarget::FindTarget() {
    if (target) return;
    if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

// Running after the Update calls means the pose copied includes any movement the target made
// there.
void MinimapFollowTarget::LateUpdate() {
    FindTarget();
    Transform* t = target.Get();
    if (!t) return;
    Transform* self = transform();
    if (followRotation) {
        const Vector3 euler = self->eulerAngles();
        self->SetEulerAngles(Vector3(euler.x, t->eulerAngles().y, euler.z));
    }
    if (followPosition) {
        const Vector3 p = t->position();
        self->SetPosition(Vector3(p.x, height, p.z));
    }
}

}  // namespace cameras
