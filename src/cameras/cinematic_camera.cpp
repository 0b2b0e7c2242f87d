#include "cameras/cinematic_camera.h"

#include "engine/render/camera.h"
#include "engine/render/render_system.h"

namespace cameras {

using namespace engine;

void CinematicCamera::Start() {
    Transform* parent = CameraPositionsParent.Get();
    if (!parent) return;
    parent->gameObject()->VisitHierarchy(false, [&](const GameObject* go) {
        // The parent only groups the spots, so it is not one itself.
        if (go->transform() != parent) cameraPositions.emplace_back(go->transform());
        return true;
    });
}

void CinematicCamera::Update() {
    FindTarget();
}

void CinematicCamera::FindTarget() {
    if (target) return;
    if (GameObject* player = GameObject::FindWithTag("Player")) target = player->transform();
}

Transform* CinematicCamera::GetClosestCameraPosition() {
    Transform* t = target.Get();
    if (!t) return nullptr;
    const Vector3 watched = t->position();
    Transform* best = nullptr;
    float bestDistance = Mathf::Infinity;
    for (const Ref<Transform>& spot : cameraPositions) {
        Transform* s = spot.Get();
        if (!s) continue;
        const float d = Vec3::SqrMagnitude(s->position() - watched);
        // The strict comparison keeps the earlier spot on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    if (best) closestPosition = best;
    return best;
}

// The factor is 30 divided by the distance, at most 1: at 120 m it is 0.25, a quarter of the way
// from 60 to 30, which gives 52.5 degrees.
float CinematicCamera::WantedFieldOfView(float metres) {
    // Right on top of the vehicle counts as close.
    const float factor = metres > 0.0f ? Mathf::Clamp01(30.0f / metres) : 1.0f;
    return Mathf::Lerp(kWideFieldOfView, kNarrowFieldOfView, factor);
}

void CinematicCamera::LateUpdate() {
    // Where the camera stands only matters to a drawn frame.
    if (!RenderSystem::FramesSeen()) return;
    FindTarget();
    Transform* t = target.Get();
    if (!t) return;
    Transform* spot = GetClosestCameraPosition();
    if (!spot) return;
    Transform* self = transform();
    // A cut, not a pan: replays look like a broadcast from fixed trackside posts.
    self->SetPosition(spot->position());
    self->LookAt(t->position());
    if (auto* camera = GetComponent<Camera>()) {
        const float wanted = WantedFieldOfView(Vec3::Distance(self->position(), t->position()));
        camera->fieldOfView = Mathf::Lerp(camera->fieldOfView, wanted, Time::unscaledDeltaTime);
    }
}

}  // namespace cameras
