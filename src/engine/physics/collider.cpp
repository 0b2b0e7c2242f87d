/*
 * Ties a collider's enabled state to its registration with the running physics system, and settles
 * which material and mesh or terrain data it offers. Enabling registers it, disabling unregisters
 * it, and destruction unregisters one that still holds a proxy; without a current system these
 * calls do nothing. Materials and meshes sit behind shared pointers, so a local change swaps the
 * pointer and leaves other holders untouched.
 */
#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain_collider.h"

namespace engine {

// The proxy and cached body are not copied, so the new collider starts without the source's link
// to the world.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger(other.isTrigger),
      center(other.center),
      sharedMaterial(other.sharedMaterial),
      hasInstanceMaterial_(other.hasInstanceMaterial_) {
    // A copied collider with its own material gets its own copy of it, not a shared one.
    if (hasInstanceMaterial_ && sharedMaterial)
        sharedMaterial = std::make_shared<PhysicMaterial>(*sharedMaterial);
}

Collider::~Collider() {
    if (proxy_)
        if (PhysicsSystem* s = PhysicsSystem::Current()) s->Unregister(this);
}

std::shared_ptr<PhysicMaterial> Collider::material() {
    if (!sharedMaterial) return nullptr;
    if (!hasInstanceMaterial_) {
        auto instance = std::make_shared<PhysicMaterial>(*sharedMaterial);
        instance->name = sharedMaterial->name + " (Instance)";
        sharedMaterial = instance;
        // Stops later calls from copying again, so the suffix is added once: "Ice" becomes "Ice
        // (Instance)".
        hasInstanceMaterial_ = true;
    }
    return sharedMaterial;
}

Rigidbody* Collider::attachedRigidbody() const {
    return attachedBody_.Of(gameObject());
}

Vector3 Collider::worldCenter() const {
    return transform()->TransformPoint(center);
}

void Collider::OnEnable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Register(this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->Unregister(this);
}

void MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<uint32_t> triangles) {
    auto mesh = std::make_shared<CollisionMesh>();
    mesh->vertices = std::move(vertices);
    mesh->triangles = std::move(triangles);
    sharedMesh = std::move(mesh);
}

std::shared_ptr<TerrainData> TerrainCollider::EffectiveData() const {
    if (terrainData) return terrainData;
    if (const Terrain* t = GetComponent<Terrain>()) return t->terrainData;
    return nullptr;
}

}  // namespace engine
