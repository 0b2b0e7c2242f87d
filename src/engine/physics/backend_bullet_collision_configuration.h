#pragma once

// Which collision algorithm Bullet runs for each pair of shape types. Only backend_bullet_*.cpp
// include this file.

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <btBulletCollisionCommon.h>

#include "engine/physics/backend_bullet_concave_contact_algorithm.h"
#include "engine/physics/backend_bullet_single_child_compound_algorithm.h"

namespace engine::physics_detail {

/// Makes an `Algorithm(ci, body0, body1, swapped)` in the dispatcher's pool, with the shape it
/// is for first (`Swapped`: second).
template <class Algorithm, bool Swapped>
struct AlgorithmCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override {
        void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(Algorithm));
        return new (mem) Algorithm(ci, body0, body1, Swapped);
    }
};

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
    AlgorithmCreateFunc<ConcaveContactAlgorithm, false> concave_;
    AlgorithmCreateFunc<ConcaveContactAlgorithm, true> swappedConcave_;
    AlgorithmCreateFunc<SingleChildCompoundAlgorithm, false> compound_;
    AlgorithmCreateFunc<SingleChildCompoundAlgorithm, true> swappedCompound_;
};

}  // namespace engine::physics_detail
