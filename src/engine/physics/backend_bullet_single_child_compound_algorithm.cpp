#include "engine/physics/backend_bullet_single_child_compound_algorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>

namespace engine::physics_detail {

namespace {

/// Notes whether the tree query reached the child's leaf.
struct LeafNoted : btDbvt::ICollide {
    bool met = false;
    void Process(const btDbvtNode*) override { met = true; }
};

}  // namespace

void SingleChildCompoundAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                                    const btCollisionObjectWrapper* body1,
                                                    const btDispatcherInfo& info,
                                                    btManifoldResult* result) {
    const btCollisionObjectWrapper* compoundWrap = m_isSwapped ? body1 : body0;
    const btCollisionObjectWrapper* otherWrap = m_isSwapped ? body0 : body1;
    const auto* compound = static_cast<const btCompoundShape*>(compoundWrap->getCollisionShape());
    const btDbvt* tree = compound->getDynamicAabbTree();
    if (compound->getUpdateRevision() != m_compoundShapeRevision ||
        compound->getNumChildShapes() != 1 || m_childCollisionAlgorithms.size() != 1 || !tree ||
        result->m_closestPointDistanceThreshold != 0 || gCompoundChildShapePairCallback) {
        btCompoundCollisionAlgorithm::processCollision(body0, body1, info, result);
        return;
    }
    btCollisionAlgorithm*& algorithm = m_childCollisionAlgorithms[0];

    // The manifolds that hold points are refreshed first.
    if (algorithm) {
        manifolds_.resize(0);
        algorithm->getAllContactManifolds(manifolds_);
        for (int m = 0; m < manifolds_.size(); ++m) {
            if (!manifolds_[m]->getNumContacts()) continue;
            result->setPersistentManifold(manifolds_[m]);
            result->refreshContactPoints();
            result->setPersistentManifold(nullptr);
        }
        manifolds_.resize(0);
    }

    // The tree query: the other shape's box in the compound's space against the child's. Bullet
    // widens the boxes here and below by the closest-point threshold, 0 on this path: no
    // comparison changes.
    const btTransform& compoundPose = compoundWrap->getWorldTransform();
    const btCollisionShape* other = otherWrap->getCollisionShape();
    btVector3 localLo, localHi;
    other->getAabb(compoundPose.inverse() * otherWrap->getWorldTransform(), localLo, localHi);
    const ATTRIBUTE_ALIGNED16(btDbvtVolume) bounds = btDbvtVolume::FromMM(localLo, localHi);
    LeafNoted leaf;
    tree->collideTVNoStackAlloc(tree->m_root, bounds, stack_, leaf);

    // The child's pose and box, and the other shape's box, as both of Bullet's looks at them
    // find them.
    const btCollisionShape* child = compound->getChildShape(0);
    const btTransform& childPose = compound->getChildTransform(0);
    btTransform childWorld;
    btVector3 childLo, childHi, otherLo, otherHi;
    bool boxed = false;
    auto box = [&] {
        childWorld = compoundPose * childPose;
        child->getAabb(childWorld, childLo, childHi);
        other->getAabb(otherWrap->getWorldTransform(), otherLo, otherHi);
        boxed = true;
    };

    if (leaf.met) {
        box();
        if (TestAabbAgainstAabb2(childLo, childHi, otherLo, otherHi)) {
            btTransform preTransform = childPose;
            if (compoundWrap->m_preTransform)
                preTransform = preTransform * (*compoundWrap->m_preTransform);
            btCollisionObjectWrapper childWrap(compoundWrap, child,
                                               compoundWrap->getCollisionObject(), childWorld,
                                               preTransform, -1, 0);
            if (!algorithm)
                algorithm = m_dispatcher->findAlgorithm(&childWrap, otherWrap, m_sharedManifold,
                                                        BT_CONTACT_POINT_ALGORITHMS);
            const btCollisionObjectWrapper* saved;
            if (result->getBody0Internal() == compoundWrap->getCollisionObject()) {
                saved = result->getBody0Wrap();
                result->setBody0Wrap(&childWrap);
                result->setShapeIdentifiersA(-1, 0);
            } else {
                saved = result->getBody1Wrap();
                result->setBody1Wrap(&childWrap);
                result->setShapeIdentifiersB(-1, 0);
            }
            algorithm->processCollision(&childWrap, otherWrap, info, result);
            if (result->getBody0Internal() == compoundWrap->getCollisionObject())
                result->setBody0Wrap(saved);
            else
                result->setBody1Wrap(saved);
        }
    }

    // Once the boxes part, the child's algorithm goes.
    if (algorithm) {
        if (!boxed) box();
        if (!TestAabbAgainstAabb2(childLo, childHi, otherLo, otherHi)) {
            algorithm->~btCollisionAlgorithm();
            m_dispatcher->freeCollisionAlgorithm(algorithm);
            algorithm = nullptr;
        }
    }
}

}  // namespace engine::physics_detail
