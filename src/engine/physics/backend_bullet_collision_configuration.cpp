#include "engine/physics/backend_bullet_collision_configuration.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

/// The concave shapes whose triangle walks `ConcaveContactAlgorithm` may skip (and the only
/// shapes a compound pairs with through `SingleChildCompoundAlgorithm`).
bool Walkable(int type) {
    return type == TRIANGLE_MESH_SHAPE_PROXYTYPE || type == TERRAIN_SHAPE_PROXYTYPE;
}

/// `info` with room in the algorithm pool's blocks for our algorithms.
btDefaultCollisionConstructionInfo WithRoom(btDefaultCollisionConstructionInfo info) {
    info.m_customCollisionAlgorithmMaxElementSize =
        std::max({info.m_customCollisionAlgorithmMaxElementSize,
                  static_cast<int>(sizeof(ConcaveContactAlgorithm)),
                  static_cast<int>(sizeof(SingleChildCompoundAlgorithm))});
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
    if (bullet == m_compoundCreateFunc && Walkable(type1)) return &compound_;
    if (bullet == m_swappedCompoundCreateFunc && Walkable(type0)) return &swappedCompound_;
    return bullet;
}

}  // namespace engine::physics_detail
