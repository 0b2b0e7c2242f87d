#include "engine/physics/backend_bullet_concave_contact_algorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <cmath>

namespace engine::physics_detail {

namespace {

/// Steps of the convex shape's last move a new empty box reaches ahead, and its margin all
/// round (metres). Measured on races: longer boxes cost more to walk than they save.
constexpr btScalar kStepsAhead = 8;
constexpr btScalar kMargin = 0.2f;

/// Whether a triangle's bounds meet a box, as Bullet's triangle callback tests it (closed).
bool Meets(const btVector3* t, const btVector3& lo, const btVector3& hi) {
    for (int a = 0; a < 3; ++a) {
        if (btMin(btMin(t[0][a], t[1][a]), t[2][a]) > hi[a]) return false;
        if (btMax(btMax(t[0][a], t[1][a]), t[2][a]) < lo[a]) return false;
    }
    return true;
}

bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool Holds(const btVector3& outerLo, const btVector3& outerHi, const btVector3& lo,
           const btVector3& hi) {
    return outerLo.x() <= lo.x() && outerLo.y() <= lo.y() && outerLo.z() <= lo.z() &&
           hi.x() <= outerHi.x() && hi.y() <= outerHi.y() && hi.z() <= outerHi.z();
}

/// Passes every triangle on to `next`, noting whether any meets the query box.
struct NotingCallback : btTriangleCallback {
    btTriangleCallback* next;
    btVector3 lo, hi;
    bool met = false;
    void processTriangle(btVector3* t, int part, int index) override {
        if (!met && Meets(t, lo, hi)) met = true;
        next->processTriangle(t, part, index);
    }
};

/// Shrinks a box (`lo` .. `hi`) around a query box until no triangle reported meets it, cutting
/// each one off along the side that keeps the most of the box. Fails on a triangle meeting the
/// query box itself (or one not finite).
struct ShrinkingCallback : btTriangleCallback {
    btVector3 lo, hi, queryLo, queryHi;
    bool failed = false;
    void processTriangle(btVector3* t, int, int) override {
        if (failed || !Meets(t, lo, hi)) return;
        if (!Finite(t[0]) || !Finite(t[1]) || !Finite(t[2])) {
            failed = true;
            return;
        }
        btVector3 tlo = t[0], thi = t[0];
        tlo.setMin(t[1]);
        tlo.setMin(t[2]);
        thi.setMax(t[1]);
        thi.setMax(t[2]);
        int axis = -1;
        bool below = false;  // cut the box's top down to below the triangle
        btScalar kept = -1;
        for (int a = 0; a < 3; ++a) {
            btScalar extent = hi[a] - lo[a];
            if (tlo[a] > queryHi[a] && (tlo[a] - lo[a]) / extent > kept) {
                kept = (tlo[a] - lo[a]) / extent;
                axis = a;
                below = true;
            }
            if (thi[a] < queryLo[a] && (hi[a] - thi[a]) / extent > kept) {
                kept = (hi[a] - thi[a]) / extent;
                axis = a;
                below = false;
            }
        }
        if (axis < 0) {
            failed = true;
        } else if (below) {
            hi[axis] = std::nextafter(tlo[axis], -BT_LARGE_FLOAT);
        } else {
            lo[axis] = std::nextafter(thi[axis], BT_LARGE_FLOAT);
        }
    }
};

}  // namespace

ConcaveContactAlgorithm::ConcaveContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* body0,
                                                 const btCollisionObjectWrapper* body1,
                                                 bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1),
      triangles_(ci.m_dispatcher1, body0, body1, swapped),
      swapped_(swapped) {}

void ConcaveContactAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                               const btCollisionObjectWrapper* body1,
                                               const btDispatcherInfo& info,
                                               btManifoldResult* result) {
    const btCollisionObjectWrapper* convex = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* concave = swapped_ ? body0 : body1;
    // The create functions are given only for convex against triangle mesh or height field.
    if (!concave->getCollisionShape()->isConcave() || !convex->getCollisionShape()->isConvex())
        return;
    const auto& shape = *static_cast<const btConcaveShape*>(concave->getCollisionShape());
    result->setPersistentManifold(triangles_.m_manifoldPtr);
    triangles_.setTimeStepAndCounters(shape.getMargin(), info, convex, concave, result);
    triangles_.m_manifoldPtr->setBodies(convex->getCollisionObject(),
                                        concave->getCollisionObject());
    Walk(shape, triangles_.getAabbMin(), triangles_.getAabbMax());
    result->refreshContactPoints();
    triangles_.clearWrapperData();
}

void ConcaveContactAlgorithm::Walk(const btConcaveShape& shape, const btVector3& lo,
                                   const btVector3& hi) {
    const btVector3 move = lo - lastLo_;
    const bool wasEmpty = lastEmpty_;
    lastLo_ = lo;
    lastEmpty_ = true;
    // A query box that is not finite is never held: its comparisons fail.
    if (emptyShape_ == &shape && Holds(emptyLo_, emptyHi_, lo, hi)) return;
    if (wasEmpty && Finite(lo) && Finite(hi) && Finite(move)) {
        // Nothing was near last step either: look for an empty box reaching along the way the
        // shape moves.
        ShrinkingCallback shrink;
        shrink.queryLo = lo;
        shrink.queryHi = hi;
        shrink.lo = lo;
        shrink.hi = hi;
        shrink.lo.setMin(lo + move * kStepsAhead);
        shrink.hi.setMax(hi + move * kStepsAhead);
        const btVector3 margin(kMargin, kMargin, kMargin);
        shrink.lo -= margin;
        shrink.hi += margin;
        if (Finite(shrink.lo) && Finite(shrink.hi)) {
            shape.processAllTriangles(&shrink, shrink.lo, shrink.hi);
            if (!shrink.failed) {
                emptyShape_ = &shape;
                emptyLo_ = shrink.lo;
                emptyHi_ = shrink.hi;
                return;
            }
        }
    }
    NotingCallback noting;
    noting.next = &triangles_;
    noting.lo = lo;
    noting.hi = hi;
    shape.processAllTriangles(&noting, lo, hi);
    lastEmpty_ = !noting.met;
}

btScalar ConcaveContactAlgorithm::calculateTimeOfImpact(btCollisionObject*, btCollisionObject*,
                                                        const btDispatcherInfo&,
                                                        btManifoldResult*) {
    return btScalar(1);
}

void ConcaveContactAlgorithm::getAllContactManifolds(btManifoldArray& manifolds) {
    if (triangles_.m_manifoldPtr) manifolds.push_back(triangles_.m_manifoldPtr);
}

}  // namespace engine::physics_detail
