#pragma once

// Which collision algorithm Bullet runs for each pair of shape types. Only backend_bullet_*.cpp
// include this file.

#include <btBulletCollisionCommon.h>

#include "engine/physics/backend_bullet_concave_contact_algorithm.h"
#include "engine/physics/backend_bullet_single_child_compound_algorithm.h"

namespace engine::physics_detail {

/// Bullet's default algorithms, but for a convex shape against a triangle mesh or a height
/// field, whose contacts `ConcaveContactAlgorithm` finds, and a compound against one of those,
/// taken by `SingleChildCompoundAlgorithm`.
class CollisionConfiguration : public btDefaultCollisionConfiguration {
  public:
    /// Bullet's pool hands out blocks of the largest algorithm's size it knows, and does not
    /// check: the pool's blocks are made large enough for ours.
    explicit CollisionConfiguration(const btDefaultCollisionConstructionInfo& info);
    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int type0, int type1) override;

  private:
    ConcaveContactAlgorithm::CreateFunc<false> concave_;
    ConcaveContactAlgorithm::CreateFunc<true> swappedConcave_;
    SingleChildCompoundAlgorithm::CreateFunc<false> compound_;
    SingleChildCompoundAlgorithm::CreateFunc<true> swappedCompound_;
};

}  // namespace engine::physics_detail
