/*
 * Keeps an arrow turned towards the node at the racer's currentNodeNumber. Start looks up the
 * statistics and the arrow once; Update then hides the arrow or shows and turns it.
 */
#include "race/waypoint_arrow.h"

#include "race/race_manager.h"
#include "race/statistics.h"

namespace race {

using namespace engine;

void WaypointArrow::Start() {
    _stats = GetComponent<Statistics>();
    if (GameObject* arrow = GameObject::Find("WaypointArrow")) waypointArrow = arrow->transform();
}

void WaypointArrow::Update() {
    Transform* arrow = waypointArrow.Get();
    Statistics* stats = _stats.Get();
    if (!arrow || !stats || stats->path.empty()) return;
    const RaceManager* race = RaceManager::instance.Get();
    const int next = stats->currentNodeNumber;
    // An index outside the path gives null, which hides the arrow below.
    Transform* node = next >= 0 && next < static_cast<int>(stats->path.size())
                          ? stats->path[next].Get()
                          : nullptr;
    if (!show || !race || !race->raceStarted || race->raceCompleted || !node) {
        arrow->gameObject()->SetActive(false);
        return;
    }
    arrow->gameObject()->SetActive(true);
    const Vector3 toNode = node->position() - arrow->position();
    if (Vec3::SqrMagnitude(toNode) <= 0.0f) return;
    // At rotateSpeed 2 a 0.02 s frame covers 0.04 of the remaining turn; the clamp stops a long
    // frame overshooting.
    const Quaternion turned = Quat::Slerp(arrow->rotation(), Quat::LookRotation(toNode),
                                          Mathf::Clamp01(Time::deltaTime * rotateSpeed));
    // Only the yaw is kept, so a higher or lower node does not tilt the arrow.
    arrow->SetRotation(Quat::Euler(0.0f, Quat::EulerAngles(turned).y, 0.0f));
}

}  // namespace race
