#include "ui/racer_name.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/text/text_mesh.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace hud {

using namespace engine;
using race::RaceManager;
using race::Statistics;

void RacerName::Initialize() {
    Transform* t = target.Get();
    if (!t) return;
    Transform* self = transform();
    self->SetPosition(t->localPosition() + positionOffset);
    Vector3 euler = self->eulerAngles();
    euler.y = t->eulerAngles().y;
    self->SetEulerAngles(euler);
    self->SetParent(t, true);
    target_stats = t->GetComponent<Statistics>();
    player = GameObject::FindWithTag("Player");
}

void RacerName::Update() {
    // A label over a racer is only ever seen on a drawn frame.
    if (!RenderSystem::FramesSeen()) return;
    GameObject* me = player.Get();
    Transform* t = target.Get();
    if (!me || !t) return;
    const RaceManager* race = RaceManager::instance.Get();
    const bool racing = race && race->_raceState == RaceManager::RaceState::Racing;

    const float distance = Vec3::Distance(transform()->position(), me->transform()->position());
    const bool ahead = me->transform()->InverseTransformPoint(t->position()).z >= 0.0f;
    const bool nearAhead = distance <= visibleDistance && ahead;
    const Statistics* mine = me->GetComponent<Statistics>();
    const Statistics* theirs = target_stats.Get();
    const bool nextAhead = mine && theirs && mine->rank == theirs->rank + 1;

    const bool wanted = nearAhead && (displayMode == DisplayMode::AlwaysDisplay || nextAhead);
    if (wanted) {
        Display(distance);
        Face(distance);
    }
    ShowParts(racing && wanted);
}

float RacerName::ScaleAt(float cameraDistance) const {
    if (referenceDistance <= 0.0f) return 1.0f;
    // With the defaults, 20 m gives 20 / 10 = 2, 3 m gives 0.3 raised to 0.5, and 60 m gives 6 cut
    // to 4. minScale must not exceed maxScale, or std::clamp is undefined.
    return std::clamp(cameraDistance / referenceDistance, minScale, maxScale);
}

void RacerName::Face(float playerDistance) {
    // Square to the view and sized by the distance from the camera (the player's distance when
    // there is no camera), so the text reads the same from near and far.
    const Camera* camera = Camera::main();
    float distance = playerDistance;
    Transform* self = transform();
    if (camera) {
        distance = Vec3::Distance(self->position(), camera->transform()->position());
        self->SetRotation(camera->transform()->rotation());
    }
    Vector3 scale(ScaleAt(distance));
    // The label rides on its racer: undo the racer's own scale.
    if (Transform* parent = self->parent()) {
        const Vector3 ps = parent->lossyScale();
        // Under a parent scaled by 2, a wanted 1.5 becomes 0.75 locally. A zero on one axis would
        // divide by zero, so the scale then stays uncorrected.
        if (ps.x != 0.0f && ps.y != 0.0f && ps.z != 0.0f) scale = scale / ps;
    }
    self->SetLocalScale(scale);
}

void RacerName::Display(float distance) {
    const Statistics* theirs = target_stats.Get();
    if (TextMesh* m = racerPosition.Get(); m && theirs) m->SetText(std::to_string(theirs->rank));
    if (TextMesh* m = racerName.Get(); m && theirs) m->SetText(theirs->racerDetails.racerName);
    // The distance needs no Statistics, so it is written even when rank and name keep their old
    // text. Fractions are cut, not rounded: 12.9 reads "12M".
    if (TextMesh* m = racerDistance.Get())
        m->SetText(std::to_string(static_cast<long long>(std::trunc(distance))) + "M");
}

void RacerName::ShowParts(bool show) {
    for (Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() != show) child->gameObject()->SetActive(show);
}

}  // namespace hud
