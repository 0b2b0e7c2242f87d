#pragma once

// Contacts of a compound shape with a triangle mesh or height field. Only backend_bullet_*.cpp
// include this file.

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>

namespace engine::physics_detail {

/// Bullet's compound collision algorithm, which for a compound of one child (every racer: a box
/// set off by the centre of mass) works out the child's pose and box and the other shape's box
/// once a step. Bullet's own works them out again after the child's test, to drop the child's
/// algorithm once the boxes part; they are the same numbers, so the same algorithm is dropped
/// at the same step. Everything else (the refresh of the manifolds first, the tree query, the
/// child's wrapper and the result's part ids around its test) runs as in Bullet's, in its
/// order; a compound of several children, a changed compound or a query for closest points
/// goes to Bullet's own.
class SingleChildCompoundAlgorithm : public btCompoundCollisionAlgorithm {
  public:
    using btCompoundCollisionAlgorithm::btCompoundCollisionAlgorithm;

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* result) override;

  private:
    btManifoldArray manifolds_;
    btNodeStack stack_;
};

}  // namespace engine::physics_detail
