#pragma once

// Contacts of a convex shape with a triangle mesh or height field. Only backend_bullet_*.cpp
// include this file.

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btConcaveShape.h>

namespace engine::physics_detail {

/// Bullet's contact test of a convex shape against a concave one (a scenery mesh or the
/// terrain), step for step as Bullet's own, that remembers a box around the convex shape in
/// which the concave shape has no triangle.
///
/// A walk of the concave shape's triangles (its tree, or the height field's cells) reports a
/// set that only shrinks as the query box shrinks, and Bullet's triangle test drops at once
/// every triangle whose bounds miss the query box. So once a box is known where every
/// reported triangle misses it, a later query inside that box would touch nothing, and its
/// walk is skipped. The box is kept in the concave shape's own space, so moving the shape
/// leaves it true, and another shape forgets it; a shape's triangles (and scaling) must not
/// change while it is in the world (the world builds a new shape for any change of a collider).
/// Everything else reaching the contact manifold (its bodies, the refresh of its points) runs
/// as Bullet's test does.
ATTRIBUTE_ALIGNED16(class) ConcaveContactAlgorithm : public btActivatingCollisionAlgorithm {
  public:
    BT_DECLARE_ALIGNED_ALLOCATOR();

    ConcaveContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                            const btCollisionObjectWrapper* body0,
                            const btCollisionObjectWrapper* body1, bool swapped);

    void processCollision(const btCollisionObjectWrapper* body0,
                          const btCollisionObjectWrapper* body1, const btDispatcherInfo& info,
                          btManifoldResult* result) override;
    /// Asked only by a continuous dispatch, which the world never runs.
    btScalar calculateTimeOfImpact(btCollisionObject * body0, btCollisionObject * body1,
                                   const btDispatcherInfo& info, btManifoldResult* result) override;
    void getAllContactManifolds(btManifoldArray & manifolds) override;

  private:
    /// Walks the triangles in `lo` .. `hi` (the query box, in the concave shape's space), unless
    /// the remembered empty box holds it.
    void Walk(const btConcaveShape& shape, const btVector3& lo, const btVector3& hi);

    btConvexTriangleCallback triangles_;
    bool swapped_;
    /// The empty box, valid for `emptyShape_`.
    btVector3 emptyLo_, emptyHi_;
    const btConcaveShape* emptyShape_ = nullptr;
    /// The last query box's low corner, and whether nothing met it.
    btVector3 lastLo_{0, 0, 0};
    bool lastEmpty_ = false;
};

}  // namespace engine::physics_detail
