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

namespace engine::physics_detail {

namespace {

// The mode arrives as the plain integer kept in a Bullet user index. Average leaves the switch, so
// a value outside the enum averages too. For 0.4 and 0.8 the results are 0.4 for minimum, 0.32 for
// multiply, 0.8 for maximum and 0.6 for average.
float Combine(int mode, float a, float b) {
    switch (static_cast<PhysicMaterialCombine>(mode)) {
        case PhysicMaterialCombine::Minimum:
            return std::min(a, b);
        case PhysicMaterialCombine::Multiply:
            return a * b;
        case PhysicMaterialCombine::Maximum:
            return std::max(a, b);
        case PhysicMaterialCombine::Average:
            break;
    }
    return 0.5f * (a + b);
}

// Bullet multiplies the two values; our materials say how they combine, the stronger mode
// winning (average < minimum < multiply < maximum).
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
    // User index 2 holds the friction mode written by ApplyMaterial. Taking the larger number
    // works only while the enum's values rise in order of strength.
    int mode = std::max(a->getUserIndex2(), b->getUserIndex2());
    return Combine(mode, a->getFriction(), b->getFriction());
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    // The bounce mode sits in user index 3, apart from the friction mode, so one material can
    // average its friction and still take the maximum bounce.
    int mode = std::max(a->getUserIndex3(), b->getUserIndex3());
    return Combine(mode, a->getRestitution(), b->getRestitution());
}

/// Pairs follow the layer matrix; scenery never meets scenery and a body never meets its own
/// carried triggers.
struct LayerFilter : btOverlapFilterCallback {
    // Bullet asks this when two broadphase boxes start to overlap and keeps the accepted pair
    // afterwards. A changed layer or matrix therefore has no effect on existing pairs until the
    // object is removed and added again, which Sync takes care of.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (!o0->getUserPointer() || !o1->getUserPointer()) return false;
        BodyProxy* b0 = OwnerOf(o0);
        BodyProxy* b1 = OwnerOf(o1);
        if (!b0 && !b1) return false;
        if (b0 == b1) return false;
        // Only the first object's row of the matrix is read, so the matrix must be symmetric for
        // the answer not to depend on the order of the pair. The user index is the layer clamped
        // to 0..31, which keeps the shift in range.
        return (Physics::GetLayerCollisionMask(o0->getUserIndex()) & (1 << o1->getUserIndex())) !=
               0;
    }
};

// Bullet's combine callbacks see nothing but the two collision objects, so the modes have to
// travel on the object itself, in user indices 2 and 3. A collider without a shared material takes
// the values of a default-constructed one.
void ApplyMaterial(btCollisionObject& o, const Collider& c) {
    const PhysicMaterial* m = c.sharedMaterial.get();
    PhysicMaterial fallback;
    if (!m) m = &fallback;
    o.setFriction(m->dynamicFriction);
    o.setRestitution(m->bounciness);
    o.setUserIndex2(static_cast<int>(m->frictionCombine));
    o.setUserIndex3(static_cast<int>(m->bounceCombine));
}

// A mirrored object has a negative scale, and shape sizes must stay positive: (-2, 1, 1) counts as
// (2, 1, 1).
Vector3 AbsScale(const Transform* t) {
    return glm::abs(t->lossyScale());
}

// The comparison is exact, without a tolerance, so even the smallest movement counts as a move and
// none is lost by adding up below a threshold.
bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Volume of a built shape, for the automatic centre of mass.
float ShapeVolume(const ColliderProxy& cp) {
    // The shape must exist, as the default case asks it for its bounds; RebuildBody passes only
    // colliders that have one. A capsule of radius 0.5 and height 2 counts a cylinder of length 1
    // (0.785) plus a full sphere (0.524), about 1.309. Hulls are measured by their bounding box,
    // which is larger than the hull itself.
    const ShapeKey& k = cp.key;
    switch (k.type) {
        case ColliderShape::Box:
            return k.size.x * k.size.y * k.size.z;
        case ColliderShape::Sphere:
            return 4.18879f * k.radius * k.radius * k.radius;
        case ColliderShape::Capsule:
            return 3.14159f * k.radius * k.radius * (k.height - 2 * k.radius) +
                   4.18879f * k.radius * k.radius * k.radius;
        default:
            break;
    }
    btVector3 mn, mx;
    cp.shape->getAabb(btTransform::getIdentity(), mn, mx);
    btVector3 d = mx - mn;
    return d.x() * d.y() * d.z();
}

ShapeKey MakeKey(const Collider& c, bool onBody) {
    ShapeKey k;
    k.type = c.shapeType();
    k.scale = AbsScale(c.transform());
    k.center = c.center;
    k.isTrigger = c.isTrigger;
    switch (k.type) {
        case ColliderShape::Box: {
            k.size = glm::max(static_cast<const BoxCollider&>(c).size.value() * k.scale,
                              Vector3(0.002f));
            break;
        }
        case ColliderShape::Sphere: {
            float s = std::max({k.scale.x, k.scale.y, k.scale.z});
            k.radius = std::max(static_cast<const SphereCollider&>(c).radius * s, 0.001f);
            break;
        }
        case ColliderShape::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            k.direction = std::clamp(cap.direction.value(), 0, 2);
            float along = k.scale[k.direction];
            float across = std::max(k.scale[(k.direction + 1) % 3], k.scale[(k.direction + 2) % 3]);
            k.radius = std::max(cap.radius * across, 0.001f);
            k.height = std::max(cap.height * along, 2 * k.radius);
            break;
        }
        case ColliderShape::Mesh:
            k.data = static_cast<const MeshCollider&>(c).sharedMesh.get();
            k.convex = onBody && !c.isTrigger;
            break;
        case ColliderShape::Terrain:
            k.data = static_cast<const TerrainCollider&>(c).EffectiveData().get();
            break;
    }
    return k;
}

}  // namespace

/// Rays still being cast on the worker threads (`World::StartRaycastGroups`) read the world:
/// whatever changes it waits for them first.
void SettleRays() {
    WorkerPool::Shared().Settle();
}

// The index fills the high 32 bits and the generation the low ones, so index 5, generation 2 gives
// 5 * 2^32 + 2. Two objects that use the same index with different generations get different keys,
// and the order of the keys decides which collider of a pair is `a`.
uint64_t IdKey(const Collider* c) {
    ObjectId id = c->id();
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

// Gives the body itself for a body's object, the carrying body for a trigger, and null for free
// scenery. An object without a tag gives null as well, so callers that must tell it from scenery
// check the user pointer first. The cast from the void pointer needs ProxyTag to sit at the start
// of both proxy types.
BodyProxy* OwnerOf(const btCollisionObject* o) {
    auto* tag = static_cast<ProxyTag*>(o->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ProxyTag::Kind::Body) return static_cast<BodyProxy*>(tag);
    return static_cast<ColliderProxy*>(tag)->owner;
}

World::World() : rayIndex_(std::make_unique<StaticRayIndex>()) {
    // A race keeps a few hundred contact manifolds at most; Bullet's default pools (4096 each,
    // several MB, all touched up front) grow from the heap past these sizes when needed.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 512;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 512;
    config_ = std::make_unique<CollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<SceneryBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<SceneryWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                            config_.get());
    filter_ = std::make_unique<LayerFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    world_->setGravity(ToBt(Physics::gravity));
    gCalculateCombinedFrictionCallback = CombinedFriction;
    gCalculateCombinedRestitutionCallback = CombinedRestitution;
}

World::~World() {
    SettleRays();
    for (auto& bp : bodies_) {
        RemoveFromWorld(*bp);
        if (Rigidbody* b = bp->ref.Get()) b->proxy_ = nullptr;
    }
    for (auto& cp : colliders_) {
        RemoveFromWorld(*cp);
        if (Collider* c = cp->ref.Get()) c->proxy_ = nullptr;
    }
    colliders_.clear();
    bodies_.clear();
}

// ---------------------------------------------------------------------------------------------
// Membership

void World::AddCollider(Collider* c) {
    SettleRays();
    ++changes_;
    if (c->proxy_) return;
    auto cp = std::make_unique<ColliderProxy>();
    cp->collider = c;
    cp->ref = c;
    c->proxy_ = cp.get();
    colliders_.push_back(std::move(cp));
    dirty = true;
}

void World::RemoveCollider(Collider* c) {
    SettleRays();
    ++changes_;
    ColliderProxy* cp = c->proxy_;
    if (!cp) return;
    if (BodyProxy* owner = cp->owner) {
        if (owner->compound && cp->shape) owner->compound->removeChildShape(cp->shape.get());
        std::erase(owner->solids, cp);
        std::erase(owner->triggers, cp);
        owner->dirty = true;
    }
    RemoveFromWorld(*cp);
    DropPairsOf(c);
    c->proxy_ = nullptr;
    std::erase_if(colliders_, [&](const auto& p) { return p.get() == cp; });
    dirty = true;
}

void World::AddBody(Rigidbody* b) {
    SettleRays();
    ++changes_;
    if (b->proxy_) return;
    auto bp = std::make_unique<BodyProxy>();
    bp->body = b;
    bp->ref = b;
    b->proxy_ = bp.get();
    bodies_.push_back(std::move(bp));
    dirty = true;
}

void World::RemoveBody(Rigidbody* b) {
    SettleRays();
    ++changes_;
    BodyProxy* bp = b->proxy_;
    if (!bp) return;
    if (bp->rb) {
        // A body switched back on later carries on as it was.
        b->velocity_ = FromBt(bp->rb->getLinearVelocity());
        b->angularVelocity_ = FromBt(bp->rb->getAngularVelocity());
    }
    for (auto& cp : colliders_) {
        if (cp->owner != bp) continue;
        RemoveFromWorld(*cp);
        cp->owner = nullptr;
        cp->built = false;
    }
    RemoveFromWorld(*bp);
    b->proxy_ = nullptr;
    std::erase_if(bodies_, [&](const auto& p) { return p.get() == bp; });
    dirty = true;
}

void World::AddToWorld(ColliderProxy& cp) {
    // Solid colliders of a body have no collision object of their own, as they live in its
    // compound, so they end here and never enter the world alone.
    if (cp.inWorld || !cp.object) return;
    rayCandidatesStale_ = true;
    if (!cp.owner) rayIndex_->Invalidate();
    // The real layer is kept for Sync's comparison and for query masks, while Bullet's user index
    // gets a clamped copy for the filter. Layer 40 is stored as 40 but filters as 31.
    cp.layer = cp.collider->gameObject()->layer;
    cp.object->setUserIndex(std::clamp(cp.layer, 0, 31));
    world_->addCollisionObject(cp.object.get());
    cp.inWorld = true;
}

void World::RemoveFromWorld(ColliderProxy& cp) {
    if (!cp.inWorld) return;
    rayCandidatesStale_ = true;
    // The index is dropped for free scenery and for anything that was gathered into it. Callers
    // must remove the object before they change `owner`, as this test still needs the old one.
    if (!cp.owner || cp.rayIndexed) rayIndex_->Invalidate();
    world_->removeCollisionObject(cp.object.get());
    cp.inWorld = false;
}

// The mass properties must be set before this call, because Bullet looks at whether a body is
// static when it is added and treats static ones differently. Step sets the gravity of each
// dynamic body itself afterwards.
void World::AddToWorld(BodyProxy& bp) {
    if (bp.inWorld || !bp.rb) return;
    rayCandidatesStale_ = true;
    bp.layer = bp.body->gameObject()->layer;
    bp.rb->setUserIndex(std::clamp(bp.layer, 0, 31));
    world_->addRigidBody(bp.rb.get());
    bp.inWorld = true;
}

void World::RemoveFromWorld(BodyProxy& bp) {
    if (!bp.inWorld) return;
    rayCandidatesStale_ = true;
    world_->removeRigidBody(bp.rb.get());
    bp.inWorld = false;
}

void World::DropPairsOf(const Collider* c) {
    SettleRays();
    uint64_t k = IdKey(c);
    std::erase_if(triggerPairs_, [&](const auto& e) { return e.first.a == k || e.first.b == k; });
    std::erase_if(contactPairs_, [&](const auto& e) { return e.first.a == k || e.first.b == k; });
}

void World::ClearPairs() {
    SettleRays();
    triggerPairs_.clear();
    contactPairs_.clear();
    events_.clear();
}

// ---------------------------------------------------------------------------------------------
// Shapes and bodies

void World::BuildShape(ColliderProxy& cp) {
    Collider& c = *cp.collider;
    const ShapeKey& k = cp.key;
    cp.shape.reset();
    cp.meshArray.reset();
    cp.vertexData.clear();
    cp.indexData.clear();
    cp.heightData.clear();
    cp.fieldGuard.reset();
    cp.object.reset();
    cp.inWorld = false;
    cp.built = true;
    Vector3 offset = k.center * k.scale;
    switch (k.type) {
        case ColliderShape::Box:
            cp.shape = std::make_unique<btBoxShape>(ToBt(k.size * 0.5f));
            break;
        case ColliderShape::Sphere:
            cp.shape = std::make_unique<btSphereShape>(k.radius);
            break;
        case ColliderShape::Capsule: {
            float cyl = k.height - 2 * k.radius;
            if (k.direction == 0)
                cp.shape = std::make_unique<btCapsuleShapeX>(k.radius, cyl);
            else if (k.direction == 2)
                cp.shape = std::make_unique<btCapsuleShapeZ>(k.radius, cyl);
            else
                cp.shape = std::make_unique<btCapsuleShape>(k.radius, cyl);
            break;
        }
        case ColliderShape::Mesh: {
            const auto* mesh = static_cast<const CollisionMesh*>(k.data);
            if (!mesh || mesh->vertices.empty() || mesh->triangles.size() < 3) {
                Log::Warning(Str("The mesh collider on '", c.gameObject()->name,
                                 "' has no triangles and does not collide"));
                return;
            }
            for (uint32_t i : mesh->triangles)
                if (i >= mesh->vertices.size()) {
                    Log::Warning(Str("The mesh collider on '", c.gameObject()->name,
                                     "' refers to missing vertices and does not collide"));
                    return;
                }
            if (k.convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const Vector3& v : mesh->vertices)
                    hull->addPoint(ToBt(v * k.scale), false);
                hull->recalcLocalAabb();
                cp.shape = std::move(hull);
                break;
            }
            cp.vertexData.reserve(mesh->vertices.size() * 3);
            for (const Vector3& v : mesh->vertices) {
                Vector3 s = v * k.scale;
                cp.vertexData.insert(cp.vertexData.end(), {s.x, s.y, s.z});
            }
            size_t triCount = mesh->triangles.size() / 3;
            cp.indexData.assign(mesh->triangles.begin(), mesh->triangles.begin() + triCount * 3);
            cp.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(triCount), cp.indexData.data(), 3 * sizeof(int),
                static_cast<int>(mesh->vertices.size()), cp.vertexData.data(),
                3 * sizeof(btScalar));
            cp.shape = std::make_unique<btBvhTriangleMeshShape>(cp.meshArray.get(), true);
            break;
        }
        case ColliderShape::Terrain: {
            auto data = static_cast<const TerrainCollider&>(c).EffectiveData();
            int res = data ? data->heightmapResolution : 0;
            if (!data || res < 2 || static_cast<int>(data->heights.size()) != res * res) {
                Log::Warning(Str("The terrain collider on '", c.gameObject()->name,
                                 "' has no height data and does not collide"));
                return;
            }
            cp.heightData.resize(data->heights.size());
            float lo = 1e30f, hi = -1e30f;
            for (size_t i = 0; i < data->heights.size(); ++i) {
                cp.heightData[i] = data->heights[i] * data->size.y;
                lo = std::min(lo, cp.heightData[i]);
                hi = std::max(hi, cp.heightData[i]);
            }
            if (hi - lo < 0.01f) hi = lo + 0.01f;
            auto field = std::make_unique<btHeightfieldTerrainShape>(
                res, res, cp.heightData.data(), 1.0f, lo, hi, 1, PHY_FLOAT, false);
            field->setLocalScaling(
                btVector3(data->size.x / (res - 1), 1.0f, data->size.z / (res - 1)));
            // Bullet centres the field on its bounds; our terrain starts at its corner.
            offset = c.center.value() +
                     Vector3(data->size.x * 0.5f, 0.5f * (lo + hi), data->size.z * 0.5f);
            cp.fieldGuard = std::make_unique<HeightFieldGuard>(*field, res, res);
            cp.shape = std::move(field);
            break;
        }
    }
    cp.local = btTransform(btQuaternion::getIdentity(), ToBt(offset));
    if (cp.owner && !k.isTrigger) return;  // part of the body's compound

    cp.object = std::make_unique<btCollisionObject>();
    cp.object->setCollisionShape(cp.shape.get());
    cp.object->setUserPointer(&cp);
    ApplyMaterial(*cp.object, c);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (cp.owner) {
        // Carried by a body: moved along with it each step.
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        cp.object->setActivationState(DISABLE_DEACTIVATION);
    }
    if (k.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    cp.object->setCollisionFlags(flags);
    PlaceScenery(cp, true);
    AddToWorld(cp);
}

void World::PlaceScenery(ColliderProxy& cp, bool force) {
    if (!cp.object) return;
    btTransform pose;
    if (cp.owner) {
        BodyProxy& bp = *cp.owner;
        btTransform body(ToBt(bp.currRot), ToBt(bp.currPos));
        pose = body * cp.local;
    } else {
        Transform* t = cp.collider->transform();
        t->CountMoves();
        // Scenery that has not moved since it was placed keeps its pose.
        if (!force && cp.placedVersion == t->worldVersion()) return;
        btTransform object(ToBt(t->rotation()), ToBt(t->position()));
        if (cp.key.type == ColliderShape::Terrain) object.setRotation(btQuaternion::getIdentity());
        pose = object * cp.local;
        cp.placedVersion = t->worldVersion();
    }
    if (!force && SameTransform(pose, cp.placed)) return;
    if (!cp.owner) rayIndex_->Invalidate();
    cp.placed = pose;
    cp.object->setWorldTransform(pose);
    cp.object->setInterpolationWorldTransform(pose);
    if (cp.inWorld) world_->updateSingleAabb(cp.object.get());
}

// Bullet places a body by its centre of mass, the engine by the object's origin. With the origin
// at (10, 0, 0), a centre at (0, 1, 0) and a quarter turn about Z, the centre lies at (9, 0, 0).
// Step reverses this by subtracting the rotated centre.
btTransform World::BodyComTransform(const BodyProxy& bp, const Vector3& pos,
                                    const Quaternion& rot) const {
    return btTransform(ToBt(rot), ToBt(pos + rot * bp.com));
}

// Replaces the Bullet body and its compound while keeping the motion. A body that existed before
// passes on its velocity, sleep state and simulated pose; a new one starts from the component's
// stored velocities and its transform.
void World::RebuildBody(BodyProxy& bp) {
    Rigidbody* b = bp.body;
    Transform* t = b->transform();
    btVector3 lv = ToBt(b->velocity_), av = ToBt(b->angularVelocity_);
    bool wasSleeping = false;
    Vector3 pos = t->position();
    Quaternion rot = t->rotation();
    if (bp.rb) {
        lv = bp.rb->getLinearVelocity();
        av = bp.rb->getAngularVelocity();
        wasSleeping = bp.rb->getActivationState() == ISLAND_SLEEPING;
        pos = bp.currPos;
        rot = bp.currRot;
    }
    // The body and its triggers leave the world first, since the old body object is destroyed
    // below and the triggers get new local poses.
    RemoveFromWorld(bp);
    for (ColliderProxy* cp : bp.triggers)
        RemoveFromWorld(*cp);

    // Solid children, in a fixed order so contact part indices map back to colliders.
    bp.solids.clear();
    bp.triggers.clear();
    for (auto& cp : colliders_) {
        if (cp->owner != &bp || !cp->shape) continue;
        (cp->key.isTrigger ? bp.triggers : bp.solids).push_back(cp.get());
    }
    // Child poses are expressed in the body's frame by undoing its position and then its rotation.
    // With an unturned body at (10, 0, 0), a child at (10, 1, 0) becomes (0, 1, 0).
    Quaternion invRot = glm::inverse(rot);
    float volume = 0.0f;
    Vector3 weighted(0.0f);
    for (ColliderProxy* cp : bp.solids) {
        Transform* ct = cp->collider->transform();
        Vector3 rel = invRot * (ct->position() - pos);
        Quaternion relRot = invRot * ct->rotation();
        btTransform placement(ToBt(relRot), ToBt(rel));
        btTransform offset(btQuaternion::getIdentity(), ToBt(cp->key.center * cp->key.scale));
        cp->local = placement * offset;
        // A tiny minimum keeps the total above zero whenever there is a solid collider, so the
        // division for the centre of mass has something to divide by.
        float v = std::max(ShapeVolume(*cp), 1e-6f);
        volume += v;
        weighted += FromBt(cp->local.getOrigin()) * v;
    }
    for (ColliderProxy* cp : bp.triggers) {
        Transform* ct = cp->collider->transform();
        btTransform placement(ToBt(invRot * ct->rotation()), ToBt(invRot * (ct->position() - pos)));
        btTransform offset(btQuaternion::getIdentity(), ToBt(cp->key.center * cp->key.scale));
        cp->local = placement * offset;
    }
    // A centre set by game code wins over the computed one, which weights each collider by its
    // volume: volume 1 at height 0 and volume 3 at height 2 give 6 / 4 = 1.5. A body without solid
    // colliders uses its own origin.
    bp.com =
        b->centerOfMassSet_ ? b->centerOfMass_ : (volume > 0 ? weighted / volume : Vector3(0.0f));

    bp.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bp.solids.size()));
    // Children are moved so that the centre of mass falls on the compound's origin, where Bullet
    // expects it. With the centre at height 1.5, a child at height 2 ends up at 0.5.
    btTransform shift(btQuaternion::getIdentity(), ToBt(-bp.com));
    for (ColliderProxy* cp : bp.solids)
        bp.compound->addChildShape(shift * cp->local, cp->shape.get());

    // The mass of 1 is only a placeholder until ApplyMassProperties runs. No motion state is
    // given, so Step reads the pose straight from the body.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, bp.compound.get());
    bp.rb = std::make_unique<btRigidBody>(info);
    bp.rb->setUserPointer(&bp);
    // A Bullet body has one friction and one restitution, so the first solid collider's material
    // counts for the whole compound.
    if (!bp.solids.empty()) ApplyMaterial(*bp.rb, *bp.solids.front()->collider);
    bp.rb->setCenterOfMassTransform(BodyComTransform(bp, pos, rot));
    // Runs after the pose is set, because the world inertia depends on the body's rotation, and
    // before the velocities, which it sets to zero for a kinematic body.
    ApplyMassProperties(bp);
    if (!bp.kinematic) {
        bp.rb->setLinearVelocity(lv);
        bp.rb->setAngularVelocity(av);
    }
    // Both poses are made equal so that interpolation doesn't blend from a place the body had
    // before the rebuild.
    bp.currPos = bp.prevPos = pos;
    bp.currRot = bp.prevRot = rot;
    AddToWorld(bp);
    // ApplyMassProperties has just made the body active, so the sleep state is put back last.
    // Without this, changing the layer matrix would wake every resting body.
    if (wasSleeping) bp.rb->setActivationState(ISLAND_SLEEPING);
    // The triggers come after the body because PlaceScenery reads the current pose stored above.
    for (ColliderProxy* cp : bp.triggers) {
        PlaceScenery(*cp, true);
        AddToWorld(*cp);
    }
    bp.dirty = false;
}

void World::ApplyMassProperties(BodyProxy& bp) {
    Rigidbody* b = bp.body;
    btRigidBody& rb = *bp.rb;
    // These copies record what the Bullet body was built with. SyncBody compares them with the
    // component and asks for a rebuild when one differs.
    bp.mass = b->mass;
    bp.kinematic = b->isKinematic;
    bp.constraints = b->constraints;
    // No gyroscopic term: it would fight the frozen axes and is not needed at our step size.
    rb.setFlags(0);
    // Bullet's damping stays off because Step applies the body's drag itself; with both, motion
    // would be slowed twice.
    rb.setDamping(0.0f, 0.0f);
    rb.setSleepingThresholds(0.05f, 0.05f);
    // Zero mass and the kinematic flag make the body immovable for the solver while it still
    // pushes others. It is kept from sleeping so that a later move is always taken up.
    if (bp.kinematic) {
        rb.setMassProps(0.0f, btVector3(0, 0, 0));
        rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
        return;
    }
    float mass = std::max(b->mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!bp.solids.empty()) bp.compound->calculateLocalInertia(mass, inertia);
    // Bullet reads zero inertia as unable to turn, so a body without solid shapes gets a
    // stand-alone value of 0.1 times its mass: mass 10 gives 1 about each axis.
    if (inertia.length2() < 1e-12f) inertia = btVector3(0.1f, 0.1f, 0.1f) * mass;
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.setMassProps(mass, inertia);
    bp.invInertiaFree = rb.getInvInertiaDiagLocal();
    // Frozen rotation axes are the body's own: infinite inertia about them, so no torque or
    // contact can turn the body that way whichever way it faces.
    btVector3 inv = bp.invInertiaFree;
    const RigidbodyConstraints& k = bp.constraints;
    if (k.freezeRotationX) inv.setX(0);
    if (k.freezeRotationY) inv.setY(0);
    if (k.freezeRotationZ) inv.setZ(0);
    rb.setInvInertiaDiagLocal(inv);
    rb.updateInertiaTensor();
    // Positions are frozen along the world's axes, unlike the rotations above, which follow the
    // body's own. A factor of 0 cancels forces and impulses on that axis.
    rb.setLinearFactor(
        btVector3(k.freezePositionX ? 0 : 1, k.freezePositionY ? 0 : 1, k.freezePositionZ ? 0 : 1));
    rb.setActivationState(ACTIVE_TAG);
}

// Body poses reach the transform only through here. The remembered pose is how SyncBody and the
// interpolation tell a move by game code from one made by physics, so writing the transform
// elsewhere would look like a teleport.
void World::WriteBodyPose(BodyProxy& bp, const Vector3& pos, const Quaternion& rot) {
    Transform* t = bp.body->transform();
    t->SetPositionAndRotation(pos, rot);
    // Read back so later comparisons see exactly what the transform holds.
    bp.shownPos = t->position();
    bp.shownRot = t->rotation();
    bp.shownValid = true;
}

// The order matters: changed settings are noticed first, then a moved transform is taken over, so
// that a rebuild starts from the new pose. Move requests and shifted children come last, as they
// need the finished body.
void World::SyncBody(BodyProxy& bp) {
    Rigidbody* b = bp.body;
    Transform* t = b->transform();
    if (b->mass != bp.mass || b->isKinematic != bp.kinematic ||
        !(b->constraints == bp.constraints) || b->gameObject()->layer != bp.layer ||
        (b->centerOfMassSet_ && b->centerOfMass_ != bp.com))
        bp.dirty = true;
    if (bp.rb && bp.shownValid) {
        Vector3 tp = t->position();
        Quaternion tr = t->rotation();
        if (tp != bp.shownPos || tr != bp.shownRot) {
            // Game code moved the object: the body jumps there, keeping its velocity.
            bp.currPos = bp.prevPos = tp;
            bp.currRot = bp.prevRot = tr;
            bp.rb->setCenterOfMassTransform(BodyComTransform(bp, tp, tr));
            // Setting a pose doesn't wake a sleeping body, so it is woken by force; otherwise it
            // could hang in the air at its new place.
            bp.rb->activate(true);
            bp.shownPos = tp;
            bp.shownRot = tr;
            bp.showingInterpolated = false;
        }
    }
    if (bp.dirty || !bp.rb) RebuildBody(bp);
    btRigidBody& rb = *bp.rb;

    if (bp.hasMovePos || bp.hasMoveRot) {
        // A request may give only a position or only a rotation; the missing half comes from the
        // current pose. The request isn't cleared here but after the step, since queries can sync
        // several times before it.
        Vector3 p = bp.hasMovePos ? bp.movePos : bp.currPos;
        Quaternion q = bp.hasMoveRot ? bp.moveRot : bp.currRot;
        if (bp.kinematic) {
            // Bullet derives the sweep velocity from the previous pose, so contacts get pushed.
            rb.setWorldTransform(BodyComTransform(bp, p, q));
        } else {
            rb.setCenterOfMassTransform(BodyComTransform(bp, p, q));
            rb.activate(true);
        }
    } else if (bp.kinematic) {
        Vector3 tp = t->position();
        Quaternion tr = t->rotation();
        if (tp != bp.currPos || tr != bp.currRot)
            rb.setWorldTransform(BodyComTransform(bp, tp, tr));
    }

    // Child colliders that moved inside the body (a leaning chassis) move their shapes.
    bool moved = false;
    Quaternion invRot;
    bool haveInv = false;
    for (size_t i = 0; i < bp.solids.size(); ++i) {
        ColliderProxy* cp = bp.solids[i];
        Transform* ct = cp->collider->transform();
        // A collider on the body's own object can't move relative to it, so only those on child
        // objects are compared.
        if (ct == t) continue;
        // The inverse rotation is computed once, and only when some collider sits on a child
        // object.
        if (!haveInv) {
            invRot = glm::inverse(bp.currRot);
            haveInv = true;
        }
        btTransform placement(ToBt(invRot * ct->rotation()),
                              ToBt(invRot * (ct->position() - bp.currPos)));
        btTransform local = placement * btTransform(btQuaternion::getIdentity(),
                                                    ToBt(cp->key.center * cp->key.scale));
        if (SameTransform(local, cp->local)) continue;
        cp->local = local;
        // The index of the solid collider is also its child number in the compound, which
        // RebuildBody ensures by adding them in the same order. The bounds are updated once after
        // the loop. The centre of mass and inertia keep the values of the last rebuild.
        bp.compound->updateChildTransform(
            static_cast<int>(i), btTransform(btQuaternion::getIdentity(), ToBt(-bp.com)) * local,
            false);
        moved = true;
    }
    if (moved) {
        bp.compound->recalculateLocalAabb();
        if (bp.inWorld) world_->updateSingleAabb(bp.rb.get());
    }
}

void World::Sync() {
    WorkerPool::ExpectNoJob("the physics world was brought up to date");
    SettleRays();
    ++changes_;
    unsigned version = Physics::collisionMatrixVersion();
    bool refilter = version != matrixVersion_;
    matrixVersion_ = version;

    // Every collider's shape, layer and body are looked at again only when something that
    // decides them may have changed since the last look: a collider or body came, went or was
    // marked, a shape setting, an object's layer, a scale or the hierarchy changed.
    const SyncMarks marks{ShapeFields::changes(), LayerIndex::changes(), Engine::StructureEpoch(),
                          Transform::scaleChanges()};
    const bool walk = dirty || refilter || !(marks == walked_);
    walked_ = marks;
    for (auto& up : colliders_) {
        if (!walk) break;
        ColliderProxy& cp = *up;
        Collider& c = *cp.collider;
        Rigidbody* rb = c.attachedRigidbody();
        BodyProxy* owner = rb ? rb->proxy_ : nullptr;
        ShapeKey key = MakeKey(c, owner != nullptr);
        if (cp.built && key == cp.key && owner == cp.owner) {
            if (cp.inWorld && (refilter || cp.layer != c.gameObject()->layer)) {
                // Re-adding makes the broadphase filter every pair of the object again.
                RemoveFromWorld(cp);
                AddToWorld(cp);
            }
            continue;
        }
        if (cp.owner) {
            if (cp.owner->compound && cp.shape && !cp.key.isTrigger)
                cp.owner->compound->removeChildShape(cp.shape.get());
            cp.owner->dirty = true;
        }
        RemoveFromWorld(cp);
        cp.key = key;
        cp.owner = owner;
        BuildShape(cp);
        if (owner) owner->dirty = true;
    }
    for (auto& bp : bodies_) {
        if (refilter && bp->inWorld) bp->dirty = true;
        SyncBody(*bp);
    }
    // Scenery is placed again only after one of its transforms moved (or after the look
    // above); what a body carries follows the body every time.
    const uint64_t moves = Transform::countedMoves();
    const bool placeAll = walk || moves != placedMoves_;
    for (auto& cp : colliders_)
        if (cp->object && (placeAll || cp->owner)) PlaceScenery(*cp, false);
    placedMoves_ = Transform::countedMoves();
    for (auto& bp : bodies_)
        bp->teleported = false;
    dirty = teleports = false;
    syncedFrame = Time::frameCount;
    ++changes_;
}

void World::SyncTeleported() {
    WorkerPool::ExpectNoJob("the physics world was brought up to date");
    SettleRays();
    ++changes_;
    for (auto& bp : bodies_) {
        if (!bp->teleported) continue;
        bp->teleported = false;
        SyncBody(*bp);
        // Scenery carried by the body (its triggers) follows it.
        for (ColliderProxy* cp : bp->triggers)
            if (cp->object) PlaceScenery(*cp, false);
    }
    teleports = false;
    ++changes_;
}

BodyProxy* World::BuiltNow(const Rigidbody* b) const {
    BodyProxy* bp = b->proxy_;
    return bp && bp->rb && !bp->dirty ? bp : nullptr;
}

// Returns a body that is ready for use, bringing it up to date first if needed. The result is null
// for an unregistered body, so callers have to check it.
BodyProxy* World::Built(const Rigidbody* b) {
    BodyProxy* bp = b->proxy_;
    if (!bp) return nullptr;
    if (bp->dirty || !bp->rb || dirty)
        Sync();
    else if (teleports)
        SyncTeleported();
    bp = b->proxy_;
    return bp && bp->rb ? bp : nullptr;
}

}  // namespace engine::physics_detail
