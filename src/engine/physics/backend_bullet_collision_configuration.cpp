#include "engine/physics/backend_bullet_collision_configuration.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

/// The concave shapes whose triangle walks `ConcaveContactAlgorithm` may skip.
bool Walkable(int type) {
    return type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == TERRAIN_SHAPE_PROXYTYPE;
}

/// `info` with room in the algorithm pool's blocks for a `ConcaveContactAlgorithm`.
btDefaultCollisionConstructionInfo WithRoom(btDefaultCollisionConstructionInfo info) {
    info.m_customCollisionAlgorithmMaxElementSize =
        std::max(info.m_customCollisionAlgorithmMaxElementSize,
                 static_cast<int>(sizeof(ConcaveContactAlgorithm)));
    return info;
}

}  // namespace

CollisionConfiguration::CollisionConfiguration(const btDefaultCollisionConstructionInfo& info)
    : btDefaultCollisionConfiguration(WithRoom(info)) {}

btCollisionAlgorithmCreateFunc* CollisionConfiguration::getCollisionAlgorithmCreateFunc(int type0,
                                                                                        int type1) {
    btCollisionAlgorithmCreateFunc* bullet =
        btDefaultCollisionConfiguration::getCollisionAlgorithmCreateFunc(type0, type1);
    if (bullet == m_convexConcaveCreateFunc && Walkable(type1)) return &concave_;
    if (bullet == m_swappedConvexConcaveCreateFunc && Walkable(type0)) return &swappedConcave_;
    return bullet;
}

}  // namespace engine::physics_detail
