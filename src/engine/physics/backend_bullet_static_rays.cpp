#include "engine/physics/backend_bullet_static_rays.h"

namespace engine::physics_detail {

namespace {

/// A mesh that can join the tree: scenery (no body), solid, concave, in the world, placed at
/// the origin unturned, so that its local space is world space.
bool Gatherable(const ColliderProxy& cp) {
    if (cp.owner || !cp.object || !cp.inWorld || cp.key.isTrigger) return false;
    if (cp.key.type != ColliderShape::Mesh || cp.key.convex || !cp.meshArray) return false;
    return cp.placed.getBasis() == btMatrix3x3::getIdentity() &&
           cp.placed.getOrigin() == btVector3(0, 0, 0);
}

/// Reports a triangle hit as the hit on the collision object of the mesh it came from.
struct PartCallback : btTriangleRaycastCallback {
    PartCallback(const btVector3& from, const btVector3& to,
                 const std::vector<ColliderProxy*>& parts, btCollisionWorld::RayResultCallback& cb)
        : btTriangleRaycastCallback(from, to, cb.m_flags), parts(parts), cb(cb) {}
    btScalar reportHit(const btVector3& normal, btScalar fraction, int partId,
                       int triangleIndex) override {
        const btCollisionObject* object = parts[static_cast<size_t>(partId)]->object.get();
        if (!cb.needsCollision(const_cast<btCollisionObject*>(object)->getBroadphaseHandle()))
            return m_hitFraction;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalRayResult result(object, &info, normal, fraction);
        return cb.addSingleResult(result, true);
    }
    const std::vector<ColliderProxy*>& parts;
    btCollisionWorld::RayResultCallback& cb;
};

}  // namespace

void StaticRayIndex::Refresh(const std::vector<std::unique_ptr<ColliderProxy>>& colliders) {
    if (!stale_) return;
    stale_ = false;
    tree_.reset();
    meshes_.reset();
    parts_.clear();
    for (const auto& cp : colliders) {
        cp->rayIndexed = false;
        if (Gatherable(*cp)) parts_.push_back(cp.get());
    }
    // One mesh is walked as quickly on its own.
    if (parts_.size() < 2) {
        parts_.clear();
        return;
    }
    meshes_ = std::make_unique<btTriangleIndexVertexArray>();
    for (ColliderProxy* cp : parts_) {
        btIndexedMesh mesh;
        mesh.m_numTriangles = static_cast<int>(cp->indexData.size() / 3);
        mesh.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(cp->indexData.data());
        mesh.m_triangleIndexStride = 3 * sizeof(int);
        mesh.m_numVertices = static_cast<int>(cp->vertexData.size() / 3);
        mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(cp->vertexData.data());
        mesh.m_vertexStride = 3 * sizeof(btScalar);
        meshes_->addIndexedMesh(mesh, PHY_INTEGER);
        cp->rayIndexed = true;
    }
    tree_ = std::make_unique<btBvhTriangleMeshShape>(meshes_.get(), true);
}

void StaticRayIndex::Raycast(const btVector3& from, const btVector3& to,
                             btCollisionWorld::RayResultCallback& cb) const {
    if (!tree_) return;
    PartCallback parts(from, to, parts_, cb);
    parts.m_hitFraction = cb.m_closestHitFraction;
    tree_->performRaycast(&parts, from, to);
}

}  // namespace engine::physics_detail
