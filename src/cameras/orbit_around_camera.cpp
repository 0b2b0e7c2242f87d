/*
 * Advances an angle on unscaled time and places this transform on a circle around the target,
 * facing it.
 */
#include "cameras/orbit_around_camera.h"

namespace cameras {

using namespace engine;

void OrbitAroundCamera::Update() {
    FindTarget();
}

void OrbitAroundCamera::FindTarget() {
    if (target) return;
    if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

void OrbitAroundCamera::LateUpdate() {
    FindTarget();
    Transform* t = target.Get();
    if (!t) return;
    x += Time::unscaledDeltaTime * rotateSpeed;
    const Quaternion rotation = Quat::Euler(0.0f, x, 0.0f);
    const Vector3 position = t->position() + rotation * Vector3(0.0f, height, -distance);
    transform()->SetRotation(rotation);
    transform()->SetPosition(position);
    // Has to follow SetPosition, because the direction depends on where the camera stands; at x =
    // 0 that is 7 behind along world z.
    transform()->LookAt(*t);
}

}  // namespace cameras
