#include "ui/racer_name.h"

#include <cmath>

#include "engine/render/text_mesh.h"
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
    if (wanted) Display(distance);
    ShowParts(racing && wanted);
}

void RacerName::Display(float distance) {
    const Statistics* theirs = target_stats.Get();
    if (TextMesh* m = racerPosition.Get(); m && theirs) m->SetText(std::to_string(theirs->rank));
    if (TextMesh* m = racerName.Get(); m && theirs) m->SetText(theirs->racerDetails.racerName);
    if (TextMesh* m = racerDistance.Get())
        m->SetText(std::to_string(static_cast<long long>(std::trunc(distance))) + "M");
}

void RacerName::ShowParts(bool show) {
    for (Transform* child : transform()->children())
        if (child->gameObject()->activeSelf() != show) child->gameObject()->SetActive(show);
}

}  // namespace hud
