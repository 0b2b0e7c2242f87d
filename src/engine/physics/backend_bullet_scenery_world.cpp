#include "engine/physics/backend_bullet_scenery_world.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

/// A static collision object with no rigid body behind it: only the game moves it.
bool IsScenery(const btCollisionObject& o) {
    return o.isStaticObject() && o.getInternalType() == btCollisionObject::CO_COLLISION_OBJECT;
}

}  // namespace

void SceneryBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    // Every box but the skipped scenery's was refreshed this step, and those still sit in the
    // stage the collide below would move to the fixed set. Move them all into the current
    // stage. Order within a stage matters only when proxies go to the fixed set, which never
    // happens while every box counts as refreshed each step.
    const int next = (m_stageCurrent + 1) % STAGECOUNT;
    if (btDbvtProxy* head = m_stageRoots[next]) {
        btDbvtProxy* tail = head;
        int count = 0;
        for (btDbvtProxy* p = head; p; p = p->links[1]) {
            p->stage = m_stageCurrent;
            tail = p;
            ++count;
        }
        btDbvtProxy*& current = m_stageRoots[m_stageCurrent];
        tail->links[1] = current;
        if (current) current->links[0] = tail;
        current = head;
        m_stageRoots[next] = nullptr;
        m_updates_call += count;
    }
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
}

void SceneryWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    if (IsScenery(*object)) unrefreshed_.push_back(object);
}

void SceneryWorld::removeCollisionObject(btCollisionObject* object) {
    std::erase(unrefreshed_, object);
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void SceneryWorld::updateAabbs() {
    // In the world's order, as Bullet's own refresh of every box would go.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        if (IsScenery(*o)) {
            auto fresh = std::find(unrefreshed_.begin(), unrefreshed_.end(), o);
            if (fresh == unrefreshed_.end()) continue;
            unrefreshed_.erase(fresh);
        }
        updateSingleAabb(o);
    }
}

}  // namespace engine::physics_detail
