#include "ui/racer_pointer.h"

namespace hud {

using namespace engine;

void RacerPointer::Start() {
    if (Transform* t = target.Get()) wantedHeight = t->position().y + height;
}

void RacerPointer::Update() {
    Transform* t = target.Get();
    if (!t) return;
    const Vector3 at = t->position();
    // Held at the racer's own height: a marker left at its starting height would cross the
    // road in the chase view wherever the road climbs above it.
    wantedHeight = at.y + height;
    transform()->SetPosition(Vector3(at.x, wantedHeight, at.z));
    // Only the heading: the marker stays flat however the racer leans or pitches.
    const Quaternion q = t->rotation();
    Quaternion heading(q.w, 0.0f, q.y, 0.0f);
    const float length = glm::length(heading);
    transform()->SetRotation(length > 0.0f ? heading / length : Quat::identity);
}

}  // namespace hud
