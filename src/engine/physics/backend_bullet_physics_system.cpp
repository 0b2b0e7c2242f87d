#include "engine/physics/backend_bullet_world.h"
#include "engine/physics/backend_bullet_collision_configuration.h"
#include "engine/physics/backend_bullet_scenery_world.h"
#include "engine/physics/backend_bullet_static_rays.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <exception>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/safe_call.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/worker_pool.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/terrain_collider.h"

// ---------------------------------------------------------------------------------------------
// The engine service

namespace engine {
namespace {
PhysicsSystem* gCurrent = nullptr;
}

PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics_detail::World>()) {
    gCurrent = this;
    Physics::ResetCollisionMatrix();
}

PhysicsSystem::~PhysicsSystem() {
    if (gCurrent == this) gCurrent = nullptr;
}

PhysicsSystem* PhysicsSystem::Current() {
    return gCurrent;
}

void PhysicsSystem::PollInput() {
    world_->RestorePhysicsPoses();
}

void PhysicsSystem::AfterFixedSteps(float alpha) {
    world_->WriteInterpolated(alpha);
}

void PhysicsSystem::FixedStep(float dt) {
    world_->Sync();
    RunWheels(dt);
    world_->Step(dt);
    ++stepCount_;
    world_->CollectEvents();
    world_->DispatchEvents();
}

void PhysicsSystem::OnSceneUnloaded(Scene&) {
    world_->ClearPairs();
    Physics::ResetCollisionMatrix();
}

void PhysicsSystem::Register(Collider* c) {
    world_->AddCollider(c);
}
void PhysicsSystem::Unregister(Collider* c) {
    world_->RemoveCollider(c);
}
void PhysicsSystem::Register(Rigidbody* b) {
    world_->AddBody(b);
}
void PhysicsSystem::Unregister(Rigidbody* b) {
    world_->RemoveBody(b);
}
void PhysicsSystem::MarkDirty() {
    world_->dirty = true;
}
void PhysicsSystem::MarkTeleported(Rigidbody* b) {
    if (!b->proxy_) {
        world_->dirty = true;
        return;
    }
    b->proxy_->teleported = true;
    world_->teleports = true;
}
void PhysicsSystem::Sync() {
    world_->Sync();
}

namespace {
void SyncForQuery(physics_detail::World& w) {
    if (w.dirty || w.syncedFrame != Time::frameCount)
        w.Sync();
    else if (w.teleports)
        w.SyncTeleported();
}
}  // namespace

bool PhysicsSystem::BodyMayLieAlong(const Vector3& origin, const Vector3& direction,
                                    float maxDistance, int layerMask,
                                    const Transform* ignoreHierarchy) {
    SyncForQuery(*world_);
    return world_->BodyMayLieAlong(origin, direction, maxDistance, layerMask, ignoreHierarchy);
}

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                            int layerMask, const Rigidbody* ignoreBody, RaycastHit& hit,
                            const Transform* ignoreHierarchy) {
    SyncForQuery(*world_);
    return world_->Raycast(origin, direction, maxDistance, layerMask, ignoreBody, hit,
                           ignoreHierarchy);
}

std::vector<RaycastHit> PhysicsSystem::RaycastAll(const Vector3& origin, const Vector3& direction,
                                                  float maxDistance, int layerMask) {
    SyncForQuery(*world_);
    return world_->RaycastAll(origin, direction, maxDistance, layerMask);
}

bool PhysicsSystem::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                               float maxDistance, int layerMask, const Rigidbody* ignoreBody,
                               RaycastHit& hit) {
    SyncForQuery(*world_);
    return world_->SphereCast(origin, radius, direction, maxDistance, layerMask, ignoreBody, hit);
}

std::vector<Collider*> PhysicsSystem::OverlapSphere(const Vector3& center, float radius,
                                                    int layerMask) {
    SyncForQuery(*world_);
    return world_->OverlapSphere(center, radius, layerMask);
}

Physics::QueryStamp PhysicsSystem::CurrentQueryStamp() {
    SyncForQuery(*world_);
    return {world_->changes(), Engine::HierarchyEpoch(), LayerIndex::changes(), Time::frameCount};
}

const std::vector<PhysicsSystem::RayQuery>& PhysicsSystem::OutsideQueries(
    const std::vector<Physics::OutsideRay>& rays) {
    physics_detail::SettleRays();  // a started batch may still read the last ones
    outsideRays_.clear();
    for (const Physics::OutsideRay& r : rays)
        outsideRays_.push_back(
            {r.origin, r.direction, r.maxDistance, r.layerMask, nullptr, r.ignoreRoot});
    return outsideRays_;
}

void PhysicsSystem::StartRaycastOutsideMany(const std::vector<Physics::OutsideRay>& rays,
                                            std::vector<Physics::RayAnswer>& answers) {
    const std::vector<RayQuery>& queries = OutsideQueries(rays);
    SyncForQuery(*world_);
    world_->StartRaycastMany(queries, answers);
}

void PhysicsSystem::AwaitOutsideAnswers(size_t first, size_t count) {
    for (size_t i = first; i < first + count; ++i)
        world_->FinishGroup(static_cast<int>(i));
}

void PhysicsSystem::RaycastOutsideMany(const std::vector<Physics::OutsideRay>& rays,
                                       std::vector<Physics::RayAnswer>& answers) {
    RaycastMany(OutsideQueries(rays), answers);
}

void PhysicsSystem::RaycastMany(const std::vector<RayQuery>& rays,
                                std::vector<Physics::RayAnswer>& answers) {
    SyncForQuery(*world_);
    world_->RaycastMany(rays, answers);
}

void PhysicsSystem::RaycastGroups(const std::vector<RayQuery>& rays, const std::vector<int>& ends,
                                  std::vector<Physics::RayAnswer>& answers,
                                  void (*then)(void* context, int group), void* context,
                                  void (*before)(void* context, int group)) {
    SyncForQuery(*world_);
    world_->RaycastGroups(rays, ends, answers, then, context, before);
}

}  // namespace engine
