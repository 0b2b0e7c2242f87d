#include "content/track/race_camera.h"

namespace content {

using namespace engine;

void RaceCamera::LateUpdate() {
    if (!target_) target_ = GameObject::FindWithTag("Player");
    GameObject* target = target_.Get();
    if (!target) return;
    Transform* t = target->transform();
    // Follow the heading only, so the view does not roll with the bike's lean.
    Vector3 forward = t->forward();
    forward.y = 0;
    forward = Vec3::Normalize(forward);
    if (Vec3::SqrMagnitude(forward) < 1e-4f) forward = Vec3::forward;
    Vector3 wanted = t->position() - forward * distance + Vector3(0, height, 0);
    float k = 1.0f - std::exp(-damping * Time::unscaledDeltaTime);
    Vector3 now = Vec3::Lerp(transform()->position(), wanted, k);
    // Jump straight there when far away (start, respawn).
    if (Vec3::Distance(now, wanted) > 40.0f) now = wanted;
    transform()->SetPosition(now);
    transform()->LookAt(t->position() + Vector3(0, 1.0f, 0));
}

}  // namespace content
