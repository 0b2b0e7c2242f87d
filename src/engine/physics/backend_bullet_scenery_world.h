#pragma once

// Bullet's world and broad phase, taught that scenery keeps still. Only backend_bullet_*.cpp
// include this file.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

/// Bullet's broad phase, with the boxes of scenery the world did not refresh in a step counted
/// as refreshed: refreshing an unchanged box only moves its proxy into the current stage, and
/// doing that here for all of them at once keeps them in the moving set, as before, so every
/// pair is found, kept and dropped in the same order.
class SceneryBroadphase : public btDbvtBroadphase {
  public:
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
};

/// Bullet's dynamics world, refreshing each step only the boxes of objects that can move within
/// it. Plain static collision objects (scenery, and triggers no body carries) move only when the
/// game places them, and the world refreshes a box each time it does; refreshing all of them
/// again every step found the same box every time. Each one's first refresh still happens in
/// the step after it joins, where it always did: that is where its box grows by the contact
/// margin.
class SceneryWorld : public btDiscreteDynamicsWorld {
  public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void addCollisionObject(btCollisionObject* object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* object) override;
    void updateAabbs() override;

  private:
    std::vector<btCollisionObject*> unrefreshed_;  ///< scenery added since the last step
};

}  // namespace engine::physics_detail
