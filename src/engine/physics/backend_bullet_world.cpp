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

/// Rays still being cast on the worker threads (`World::StartRaycastGroups`) read the world:
/// whatever changes it waits for them first.
void SettleRays() {
    WorkerPool::Shared().Settle();
}

// A contact closer than this counts as touching; farther points in a manifold only keep an
// existing contact alive, so resting bodies do not flicker in and out of contact.
constexpr btScalar kTouchDistance = 0.001f;
// Ray and sweep ends are finite for Bullet.
constexpr float kMaxQueryDistance = 100000.0f;

uint64_t IdKey(const Collider* c) {
    ObjectId id = c->id();
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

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
    int mode = std::max(a->getUserIndex2(), b->getUserIndex2());
    return Combine(mode, a->getFriction(), b->getFriction());
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
    int mode = std::max(a->getUserIndex3(), b->getUserIndex3());
    return Combine(mode, a->getRestitution(), b->getRestitution());
}

BodyProxy* OwnerOf(const btCollisionObject* o) {
    auto* tag = static_cast<ProxyTag*>(o->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ProxyTag::Kind::Body) return static_cast<BodyProxy*>(tag);
    return static_cast<ColliderProxy*>(tag)->owner;
}

/// Pairs follow the layer matrix; scenery never meets scenery and a body never meets its own
/// carried triggers.
struct LayerFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (!o0->getUserPointer() || !o1->getUserPointer()) return false;
        BodyProxy* b0 = OwnerOf(o0);
        BodyProxy* b1 = OwnerOf(o1);
        if (!b0 && !b1) return false;
        if (b0 == b1) return false;
        return (Physics::GetLayerCollisionMask(o0->getUserIndex()) & (1 << o1->getUserIndex())) !=
               0;
    }
};

void ApplyMaterial(btCollisionObject& o, const Collider& c) {
    const PhysicMaterial* m = c.sharedMaterial.get();
    PhysicMaterial fallback;
    if (!m) m = &fallback;
    o.setFriction(m->dynamicFriction);
    o.setRestitution(m->bounciness);
    o.setUserIndex2(static_cast<int>(m->frictionCombine));
    o.setUserIndex3(static_cast<int>(m->bounceCombine));
}

Vector3 AbsScale(const Transform* t) {
    return glm::abs(t->lossyScale());
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// Volume of a built shape, for the automatic centre of mass.
float ShapeVolume(const ColliderProxy& cp) {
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

/// Runs a collision callback on every component of an object, stopping as soon as either side
/// is gone, destroyed or deactivated.
template <class Fn>
void Deliver(GameObject* target, const Ref<Collider>& self, const Ref<Collider>& other,
             const char* hook, Fn&& fn) {
    std::vector<Ref<Component>> list;
    list.reserve(target->components().size());
    for (const auto& c : target->components())
        list.emplace_back(c.get());
    Ref<GameObject> targetRef(target);
    for (auto& ref : list) {
        auto alive = [](Object* o, GameObject* go) {
            return o && !o->IsPendingDestroy() && !go->IsPendingDestroy() &&
                   go->activeInHierarchy();
        };
        Collider* s = self.Get();
        Collider* o = other.Get();
        GameObject* t = targetRef.Get();
        if (!t || !s || !o || !alive(s, s->gameObject()) || !alive(o, o->gameObject()) ||
            !alive(t, t))
            return;
        Component* c = ref.Get();
        // (The object's one transform is the only transform among its components.)
        if (!c || c->IsPendingDestroy() || c == t->transform()) continue;
        SafeCall(c, hook, [&] { fn(c, o); });
    }
}

/// The objects a collider's events go to: its own, and its rigid body's when that differs.
std::vector<GameObject*> Targets(Collider* c) {
    std::vector<GameObject*> out{c->gameObject()};
    if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != c->gameObject())
        out.push_back(rb->gameObject());
    return out;
}

}  // namespace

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
    if (cp.inWorld || !cp.object) return;
    rayCandidatesStale_ = true;
    if (!cp.owner) rayIndex_->Invalidate();
    cp.layer = cp.collider->gameObject()->layer;
    cp.object->setUserIndex(std::clamp(cp.layer, 0, 31));
    world_->addCollisionObject(cp.object.get());
    cp.inWorld = true;
}

void World::RemoveFromWorld(ColliderProxy& cp) {
    if (!cp.inWorld) return;
    rayCandidatesStale_ = true;
    if (!cp.owner || cp.rayIndexed) rayIndex_->Invalidate();
    world_->removeCollisionObject(cp.object.get());
    cp.inWorld = false;
}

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

btTransform World::BodyComTransform(const BodyProxy& bp, const Vector3& pos,
                                    const Quaternion& rot) const {
    return btTransform(ToBt(rot), ToBt(pos + rot * bp.com));
}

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
    bp.com =
        b->centerOfMassSet_ ? b->centerOfMass_ : (volume > 0 ? weighted / volume : Vector3(0.0f));

    bp.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bp.solids.size()));
    btTransform shift(btQuaternion::getIdentity(), ToBt(-bp.com));
    for (ColliderProxy* cp : bp.solids)
        bp.compound->addChildShape(shift * cp->local, cp->shape.get());

    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, bp.compound.get());
    bp.rb = std::make_unique<btRigidBody>(info);
    bp.rb->setUserPointer(&bp);
    if (!bp.solids.empty()) ApplyMaterial(*bp.rb, *bp.solids.front()->collider);
    bp.rb->setCenterOfMassTransform(BodyComTransform(bp, pos, rot));
    ApplyMassProperties(bp);
    if (!bp.kinematic) {
        bp.rb->setLinearVelocity(lv);
        bp.rb->setAngularVelocity(av);
    }
    bp.currPos = bp.prevPos = pos;
    bp.currRot = bp.prevRot = rot;
    AddToWorld(bp);
    if (wasSleeping) bp.rb->setActivationState(ISLAND_SLEEPING);
    for (ColliderProxy* cp : bp.triggers) {
        PlaceScenery(*cp, true);
        AddToWorld(*cp);
    }
    bp.dirty = false;
}

void World::ApplyMassProperties(BodyProxy& bp) {
    Rigidbody* b = bp.body;
    btRigidBody& rb = *bp.rb;
    bp.mass = b->mass;
    bp.kinematic = b->isKinematic;
    bp.constraints = b->constraints;
    // No gyroscopic term: it would fight the frozen axes and is not needed at our step size.
    rb.setFlags(0);
    rb.setDamping(0.0f, 0.0f);
    rb.setSleepingThresholds(0.05f, 0.05f);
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
    rb.setLinearFactor(
        btVector3(k.freezePositionX ? 0 : 1, k.freezePositionY ? 0 : 1, k.freezePositionZ ? 0 : 1));
    rb.setActivationState(ACTIVE_TAG);
}

void World::WriteBodyPose(BodyProxy& bp, const Vector3& pos, const Quaternion& rot) {
    Transform* t = bp.body->transform();
    t->SetPositionAndRotation(pos, rot);
    // Read back so later comparisons see exactly what the transform holds.
    bp.shownPos = t->position();
    bp.shownRot = t->rotation();
    bp.shownValid = true;
}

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
            bp.rb->activate(true);
            bp.shownPos = tp;
            bp.shownRot = tr;
            bp.showingInterpolated = false;
        }
    }
    if (bp.dirty || !bp.rb) RebuildBody(bp);
    btRigidBody& rb = *bp.rb;

    if (bp.hasMovePos || bp.hasMoveRot) {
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
        if (ct == t) continue;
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

// ---------------------------------------------------------------------------------------------
// Stepping

void World::Step(float dt) {
    SettleRays();
    ++changes_;
    btVector3 g = ToBt(Physics::gravity);
    world_->setGravity(g);
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        btRigidBody& rb = *bp.rb;
        bp.preStepVelocity = FromBt(rb.getLinearVelocity());
        if (bp.kinematic) continue;
        rb.setGravity(bp.body->useGravity ? g : btVector3(0, 0, 0));
        if (!rb.isActive()) continue;
        const Rigidbody& b = *bp.body;
        btVector3 v = rb.getLinearVelocity() / (1.0f + std::max(0.0f, b.drag) * dt);
        btVector3 w = rb.getAngularVelocity() / (1.0f + std::max(0.0f, b.angularDrag) * dt);
        const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
        const RigidbodyConstraints& k = bp.constraints;
        for (int axis = 0; axis < 3; ++axis) {
            bool frozen = axis == 0   ? k.freezeRotationX
                          : axis == 1 ? k.freezeRotationY
                                      : k.freezeRotationZ;
            if (!frozen) continue;
            btVector3 a = basis.getColumn(axis);
            w -= a * w.dot(a);
        }
        rb.setLinearVelocity(v);
        rb.setAngularVelocity(w);
        bp.preStepVelocity = FromBt(v);
    }

    world_->stepSimulation(dt, 0, dt);

    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        btRigidBody& rb = *bp.rb;
        if (!bp.kinematic && rb.isActive()) {
            btVector3 w = rb.getAngularVelocity();
            float maxW = std::max(0.0f, bp.body->maxAngularVelocity);
            if (w.length2() > maxW * maxW) rb.setAngularVelocity(w * (maxW / w.length()));
        }
        const btTransform& wt = rb.getWorldTransform();
        Quaternion rot = glm::normalize(FromBt(wt.getRotation()));
        Vector3 pos = FromBt(wt.getOrigin()) - rot * bp.com;
        bp.prevPos = bp.currPos;
        bp.prevRot = bp.currRot;
        bp.currPos = pos;
        bp.currRot = rot;
        bp.hasMovePos = bp.hasMoveRot = false;
        bp.showingInterpolated = false;
        if (!bp.shownValid || pos != bp.prevPos || rot != bp.prevRot) WriteBodyPose(bp, pos, rot);
        for (ColliderProxy* cp : bp.triggers)
            PlaceScenery(*cp, false);
    }
    ++changes_;  // and once more when the step is done: boxes moved within it
}

void World::WriteInterpolated(float alpha) {
    SettleRays();
    ++changes_;
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        if (!bp.rb || bp.body->interpolation != RigidbodyInterpolation::Interpolate) continue;
        if (bp.prevPos == bp.currPos && bp.prevRot == bp.currRot) continue;
        Transform* t = bp.body->transform();
        if (bp.shownValid && (t->position() != bp.shownPos || t->rotation() != bp.shownRot))
            continue;  // teleported by game code; the next sync takes it over
        WriteBodyPose(bp, glm::mix(bp.prevPos, bp.currPos, alpha),
                      glm::slerp(bp.prevRot, bp.currRot, alpha));
        bp.showingInterpolated = true;
    }
}

void World::RestorePhysicsPoses() {
    SettleRays();
    ++changes_;
    for (auto& up : bodies_) {
        BodyProxy& bp = *up;
        if (!bp.showingInterpolated) continue;
        bp.showingInterpolated = false;
        Transform* t = bp.body->transform();
        if (t->position() != bp.shownPos || t->rotation() != bp.shownRot) continue;
        WriteBodyPose(bp, bp.currPos, bp.currRot);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

ColliderProxy* World::ColliderAt(const btCollisionObject* object, int childIndex) {
    auto* tag = static_cast<ProxyTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ProxyTag::Kind::Collider) return static_cast<ColliderProxy*>(tag);
    auto* bp = static_cast<BodyProxy*>(tag);
    if (bp->solids.empty()) return nullptr;
    if (childIndex >= 0 && childIndex < static_cast<int>(bp->solids.size()))
        return bp->solids[childIndex];
    return bp->solids.front();
}

void World::CollectEvents() {
    SettleRays();
    struct Touch {
        ColliderProxy* a = nullptr;
        ColliderProxy* b = nullptr;
        bool touching = false;
        std::vector<PendingEvent::Point> points;
        Vector3 impulse{0.0f};
    };
    std::map<PairKey, Touch> triggers, contacts;
    int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        for (int j = 0; j < n; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            ColliderProxy* c0 = ColliderAt(o0, pt.m_index0);
            ColliderProxy* c1 = ColliderAt(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            // Normals from Bullet point from body 1 towards body 0; keep them towards `a`.
            float sign = 1.0f;
            if (IdKey(c0->collider) > IdKey(c1->collider)) {
                std::swap(c0, c1);
                sign = -1.0f;
            }
            PairKey key{IdKey(c0->collider), IdKey(c1->collider)};
            bool trigger = c0->key.isTrigger || c1->key.isTrigger;
            Touch& t = (trigger ? triggers : contacts)[key];
            t.a = c0;
            t.b = c1;
            float d = pt.getDistance();
            if (d <= (trigger ? 0.0f : kTouchDistance)) t.touching = true;
            if (trigger) continue;
            Vector3 normal = FromBt(pt.m_normalWorldOnB) * sign;
            Vector3 point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            t.points.push_back({point, normal, d});
            t.impulse += normal * pt.getAppliedImpulse();
        }
    }

    std::map<PairKey, std::pair<Ref<Collider>, Ref<Collider>>> nowTriggers;
    for (auto& [key, t] : triggers) {
        bool was = triggerPairs_.count(key) > 0;
        if (!t.touching && !was) continue;
        nowTriggers[key] = {Ref<Collider>(t.a->collider), Ref<Collider>(t.b->collider)};
        PendingEvent e;
        e.type = was ? PendingEvent::Type::TriggerStay : PendingEvent::Type::TriggerEnter;
        e.a = t.a->collider;
        e.b = t.b->collider;
        events_.push_back(std::move(e));
    }
    for (auto& [key, refs] : triggerPairs_) {
        if (nowTriggers.count(key)) continue;
        PendingEvent e;
        e.type = PendingEvent::Type::TriggerExit;
        e.a = refs.first;
        e.b = refs.second;
        events_.push_back(std::move(e));
    }
    triggerPairs_ = std::move(nowTriggers);

    std::map<PairKey, bool> nowContacts;
    for (auto& [key, t] : contacts) {
        bool was = contactPairs_.count(key) > 0;
        if (!t.touching && !was) continue;
        nowContacts[key] = true;
        if (was) continue;
        PendingEvent e;
        e.type = PendingEvent::Type::CollisionEnter;
        e.a = t.a->collider;
        e.b = t.b->collider;
        Vector3 va = t.a->owner ? t.a->owner->preStepVelocity : Vector3(0.0f);
        Vector3 vb = t.b->owner ? t.b->owner->preStepVelocity : Vector3(0.0f);
        e.relativeVelocity = va - vb;
        e.impulse = t.impulse;
        for (const auto& p : t.points)
            if (p.separation <= kTouchDistance) e.points.push_back(p);
        events_.push_back(std::move(e));
    }
    contactPairs_ = std::move(nowContacts);
}

void World::DispatchEvents() {
    SettleRays();
    std::vector<PendingEvent> events;
    events.swap(events_);
    for (const PendingEvent& e : events) {
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        auto both = [&](const char* hook, auto&& fn) {
            for (GameObject* target : Targets(a))
                Deliver(target, e.a, e.b, hook,
                        [&](Component* c, Collider* other) { fn(c, other, true); });
            if (!e.a.Get() || !e.b.Get()) return;
            for (GameObject* target : Targets(e.b.Get()))
                Deliver(target, e.b, e.a, hook,
                        [&](Component* c, Collider* other) { fn(c, other, false); });
        };
        switch (e.type) {
            case PendingEvent::Type::TriggerEnter:
                both("OnTriggerEnter",
                     [](Component* c, Collider* o, bool) { c->OnTriggerEnter(o); });
                break;
            case PendingEvent::Type::TriggerStay:
                both("OnTriggerStay", [](Component* c, Collider* o, bool) { c->OnTriggerStay(o); });
                break;
            case PendingEvent::Type::TriggerExit:
                both("OnTriggerExit", [](Component* c, Collider* o, bool) { c->OnTriggerExit(o); });
                break;
            case PendingEvent::Type::CollisionEnter:
                both("OnCollisionEnter", [&](Component* c, Collider* other, bool isA) {
                    Collider* self = isA ? e.a.Get() : e.b.Get();
                    float s = isA ? 1.0f : -1.0f;
                    Collision col;
                    col.collider = other;
                    col.rigidbody = other->attachedRigidbody();
                    col.gameObject =
                        col.rigidbody ? col.rigidbody->gameObject() : other->gameObject();
                    col.transform = col.gameObject->transform();
                    col.relativeVelocity = e.relativeVelocity * s;
                    col.impulse = e.impulse * s;
                    for (const auto& p : e.points)
                        col.contacts.push_back({p.point, p.normal * s, self, other, p.separation});
                    c->OnCollisionEnter(col);
                });
                break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace {

bool QueryCandidate(const btCollisionObject* obj, const BodyProxy* ignore) {
    if (obj->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    auto* tag = static_cast<ProxyTag*>(obj->getUserPointer());
    if (!tag) return false;
    return !(ignore && OwnerOf(obj) == ignore);
}

bool InMask(const ColliderProxy* cp, int mask) {
    int layer = cp->collider->gameObject()->layer;
    return layer >= 0 && layer < 32 && (mask & (1 << layer)) != 0;
}

struct RayHitRecord {
    ColliderProxy* cp;
    btScalar fraction;
    btVector3 normal;
    int triangle = -1;  ///< of a mesh, or -1
};

/// True when the collider belongs to the hierarchy under `root`.
bool UnderRoot(const ColliderProxy* cp, const Transform* root) {
    return root && cp->collider->transform()->root() == root;
}

/// How much a candidate's broadphase box is widened for rays, so that a ray never misses a box
/// the broadphase's own ray walk would offer.
constexpr btScalar kRayBoxWiden = 0.05f;

/// A segment from..to, ready to be tested against many boxes.
struct Segment {
    Segment(const btVector3& from, const btVector3& to) : from(from), lo(from), hi(from) {
        lo.setMin(to);
        hi.setMax(to);
        for (int a = 0; a < 3; ++a) {
            const btScalar d = to[a] - from[a];
            flat[a] = std::fabs(d) < btScalar(1e-12);
            inv[a] = flat[a] ? 0 : 1 / d;
        }
    }
    /// Whether it meets a box widened by `kRayBoxWiden` (as a candidate's is).
    bool Meets(const btVector3& boxLo, const btVector3& boxHi) const {
        if (hi.x() < boxLo.x() || lo.x() > boxHi.x() || hi.z() < boxLo.z() || lo.z() > boxHi.z() ||
            hi.y() < boxLo.y() || lo.y() > boxHi.y())
            return false;
        btScalar t0 = 0, t1 = 1;
        for (int a = 0; a < 3; ++a) {
            if (flat[a]) continue;
            btScalar n = (boxLo[a] - from[a]) * inv[a], f = (boxHi[a] - from[a]) * inv[a];
            if (n > f) std::swap(n, f);
            t0 = std::max(t0, n);
            t1 = std::min(t1, f);
            if (t0 > t1) return false;
        }
        return true;
    }
    btVector3 from, lo, hi;
    btScalar inv[3];
    bool flat[3];
};

struct RayCallback final : btCollisionWorld::RayResultCallback {
    int mask = -1;
    const BodyProxy* ignore = nullptr;
    /// Hits on colliders under this root do not count (a racer's own parts).
    const Transform* ignoreHierarchy = nullptr;
    bool all = false;
    /// The ray in world space, for passing by height fields it stays clear of.
    btVector3 rayFrom, rayTo;
    /// Two colliders were hit at exactly the same distance.
    bool tied = false;
    /// The nearest hit so far (all but `all`), kept in place: a ray makes no heap block.
    bool found = false;
    RayHitRecord nearest{nullptr, 0, btVector3(0, 0, 0)};
    /// Every hit, with `all`.
    std::vector<RayHitRecord> hits;

    // Bullet's default ray test against convex shapes (sub-simplex cast) misses or misplaces
    // hits on large boxes such as a flat road slab; the GJK cast is exact enough for wheels.
    RayCallback() { m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!QueryCandidate(obj, ignore)) return false;
        auto* tag = static_cast<ProxyTag*>(obj->getUserPointer());
        if (tag->kind == ProxyTag::Kind::Collider) {
            const auto* cp = static_cast<const ColliderProxy*>(tag);
            if (cp->fieldGuard && !cp->fieldGuard->MayHit(cp->placed.getOrigin(), rayFrom, rayTo))
                return false;
        }
        // A body's solid colliders all hang under the body's root.
        const BodyProxy* owner = ignoreHierarchy ? OwnerOf(obj) : nullptr;
        return !(owner && owner->body->transform()->root() == ignoreHierarchy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r,
                             bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* cp = World::ColliderAt(r.m_collisionObject, child);
        if (!cp || !InMask(cp, mask) || UnderRoot(cp, ignoreHierarchy)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        if (all) {
            hits.push_back({cp, r.m_hitFraction, n, child});
            return m_closestHitFraction;
        }
        if (found) {
            // (Compared with the kept hit: `m_closestHitFraction` may sit a hair above it while
            // another object is walked, so that a hit at the very same distance shows here.)
            if (r.m_hitFraction > nearest.fraction) return m_closestHitFraction;
            if (r.m_hitFraction == nearest.fraction) {
                if (cp != nearest.cp || child != nearest.triangle) tied = true;
                return m_closestHitFraction;
            }
        }
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        found = true;
        nearest = {cp, r.m_hitFraction, n, child};
        return r.m_hitFraction;
    }
};

/// The world's ray test without its broadphase: each object of the list whose box the segment
/// meets, in list order. With `exact`, a hit at exactly the distance of the nearest so far on
/// another collider marks `cb.tied` (the broadphase's order would decide between them).
void RayThrough(const std::vector<RayCandidate>& objects, const btVector3& from,
                const btVector3& to, RayCallback& cb, bool exact) {
    const btTransform fromPose(btQuaternion::getIdentity(), from);
    const btTransform toPose(btQuaternion::getIdentity(), to);
    const Segment segment(from, to);
    for (const RayCandidate& candidate : objects) {
        // As the world's ray test: nothing is nearer than a hit where the ray starts.
        if (cb.m_closestHitFraction == btScalar(0)) break;
        if (!segment.Meets(candidate.lo, candidate.hi)) continue;
        if (!cb.needsCollision(candidate.proxy)) continue;
        btCollisionObject* object = candidate.object;
        const btScalar best = cb.m_closestHitFraction;
        if (exact && cb.found) cb.m_closestHitFraction = std::nextafter(best, btScalar(2));
        btCollisionWorld::rayTestSingle(fromPose, toPose, object, object->getCollisionShape(),
                                        object->getWorldTransform(), cb);
        if (exact && cb.found) cb.m_closestHitFraction = cb.nearest.fraction;
    }
}

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    int mask = -1;
    const BodyProxy* ignore = nullptr;
    ColliderProxy* cp = nullptr;
    btVector3 point, normal;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return QueryCandidate(static_cast<btCollisionObject*>(proxy->m_clientObject), ignore);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* hit = World::ColliderAt(r.m_hitCollisionObject, child);
        if (!hit || !InMask(hit, mask)) return m_closestHitFraction;
        if (cp && r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        cp = hit;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    int mask = -1;
    const btCollisionObject* probe = nullptr;
    std::vector<Collider*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj == probe || obj->getUserPointer() == nullptr) return false;
        // Scenery outside the mask is never reported: skip its (mesh) contact test.
        auto* tag = static_cast<ProxyTag*>(obj->getUserPointer());
        return tag->kind != ProxyTag::Kind::Collider ||
               InMask(static_cast<ColliderProxy*>(tag), mask);
    }
    btScalar addSingleResult(btManifoldPoint& pt, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        if (pt.getDistance() > 0) return 0;
        bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        ColliderProxy* cp = World::ColliderAt(other, firstIsProbe ? i1 : i0);
        if (!cp || !InMask(cp, mask)) return 0;
        if (std::find(found.begin(), found.end(), cp->collider) == found.end())
            found.push_back(cp->collider);
        return 0;
    }
};

}  // namespace

void World::FillHit(ColliderProxy* cp, const btVector3& point, const btVector3& normal,
                    float distance, RaycastHit& hit) {
    hit.point = FromBt(point);
    hit.normal = Vec3::Normalize(FromBt(normal));
    hit.distance = distance;
    hit.collider = cp->collider;
    hit.rigidbody = cp->owner ? cp->owner->body : nullptr;
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : cp->collider->transform();
}

namespace {

/// Sets up `cb` for a ray: its ends, mask and what it ignores. False for a ray that can hit
/// nothing (no direction, no length); `len` is the length cast.
bool SetUpRay(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
              const BodyProxy* ignore, const Transform* ignoreHierarchy, RayCallback& cb,
              float& len) {
    Vector3 dir = Vec3::Normalize(direction);
    len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3::zero || !(len > 0)) return false;
    cb.rayFrom = ToBt(origin);
    cb.rayTo = ToBt(origin + dir * len);
    cb.mask = mask;
    cb.ignore = ignore;
    cb.ignoreHierarchy = ignoreHierarchy;
    // The GJK cast stays exact on large boxes (a wide floor), where the default drifts by cm.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    return true;
}

/// The ray against the candidate objects and, when it takes it, the gathered scenery index.
/// Reads the world only, so rays may be cast like this on several threads at once.
void CastThrough(const std::vector<RayCandidate>& objects, const StaticRayIndex& index,
                 bool gathered, RayCallback& cb, bool exact) {
    RayThrough(objects, cb.rayFrom, cb.rayTo, cb, exact);
    if (gathered) index.Raycast(cb.rayFrom, cb.rayTo, cb, exact);
}

/// Whether an exact ray's answer from `CastThrough` must be settled by the broadphase's walk:
/// two colliders or triangles hit at one distance, or a start inside something.
bool NeedsBroadphase(const RayCallback& cb, bool exact) {
    return exact && (cb.tied || (cb.found && cb.nearest.fraction == btScalar(0)));
}

}  // namespace

bool World::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                    const Rigidbody* ignore, RaycastHit& hit, const Transform* ignoreHierarchy) {
    RayCallback cb;
    float len = 0;
    if (!SetUpRay(origin, direction, maxDistance, mask, ignore ? ignore->proxy_ : nullptr,
                  ignoreHierarchy, cb, len))
        return false;
    const btVector3 from = cb.rayFrom, to = cb.rayTo;
    // Short rays meet the scenery meshes in the grid of the gathered index, everything else
    // (bodies, the land, other scenery) on its own. Looking past one's own vehicle wants only
    // the nearest collider; an ordinary ray (a wheel's) also needs the very triangle the
    // broadphase's walk and each mesh's own tree would pick: should two triangles or colliders
    // be hit at exactly one distance, or the ray start inside one, they decide, as they always
    // did.
    if (rayIndex_->Refresh(colliders_)) rayCandidatesStale_ = true;
    const bool exact = ignoreHierarchy == nullptr;
    const bool gathered = rayIndex_->Takes(from, to);
    if (const auto* objects = RayCandidates(gathered)) {
        CastThrough(*objects, *rayIndex_, gathered, cb, exact);
        if (NeedsBroadphase(cb, exact)) {
            RayCallback again;
            again.rayFrom = from;
            again.rayTo = to;
            again.mask = mask;
            again.ignore = cb.ignore;
            again.m_flags = cb.m_flags;
            world_->rayTest(from, to, again);
            cb.found = again.found;
            cb.nearest = again.nearest;
        }
    } else {
        world_->rayTest(from, to, cb);
    }
    if (!cb.found) return false;
    const RayHitRecord& r = cb.nearest;
    FillHit(r.cp, from.lerp(to, r.fraction), r.normal, r.fraction * len, hit);
    return true;
}

bool World::BodyMayLieAlong(const Vector3& origin, const Vector3& direction, float maxDistance,
                            int mask, const Transform* ignoreHierarchy) {
    RayCallback cb;
    float len = 0;
    if (!SetUpRay(origin, direction, maxDistance, mask, nullptr, ignoreHierarchy, cb, len))
        return false;
    // The test `Raycast` goes by, on the boxes its candidate list would give the bodies now (the
    // list's scenery is left alone): a body whose box this misses is never tested.
    if (rayIndex_->Refresh(colliders_)) rayCandidatesStale_ = true;
    const int which = rayIndex_->Takes(cb.rayFrom, cb.rayTo) ? 1 : 0;
    if (!CandidateObjects(which)) return true;  // the broadphase's walk decides: no quick answer
    const Segment segment(cb.rayFrom, cb.rayTo);
    for (const auto& bp : bodies_) {
        if (!bp->rb || !bp->inWorld) continue;
        btBroadphaseProxy* proxy = bp->rb->getBroadphaseHandle();
        if (!proxy) continue;
        const RayCandidate box = CandidateBox(bp->rb.get(), proxy);
        if (segment.Meets(box.lo, box.hi) && cb.needsCollision(proxy)) return true;
    }
    return false;
}

bool World::CastShared(const PhysicsSystem::RayQuery& ray, Physics::RayAnswer& answer) const {
    answer = Physics::RayAnswer{};
    RayCallback cb;
    float len = 0;
    if (!SetUpRay(ray.origin, ray.direction, ray.maxDistance, ray.layerMask,
                  ray.ignoreBody ? ray.ignoreBody->proxy_ : nullptr, ray.ignoreHierarchy, cb, len))
        return true;
    const StaticRayIndex& index = *rayIndex_;
    const bool gathered = index.Takes(cb.rayFrom, cb.rayTo);
    const bool exact = ray.ignoreHierarchy == nullptr;
    const std::vector<RayCandidate>* list = sharedLists_[gathered];
    if (!list) return false;
    CastThrough(*list, index, gathered, cb, exact);
    if (NeedsBroadphase(cb, exact)) return false;
    if (!cb.found) return true;
    const RayHitRecord& r = cb.nearest;
    answer.found = true;
    FillHit(r.cp, cb.rayFrom.lerp(cb.rayTo, r.fraction), r.normal, r.fraction * len, answer.hit);
    return true;
}

void World::PrepareSharedCasts(const std::vector<PhysicsSystem::RayQuery>& rays,
                               std::vector<Physics::RayAnswer>& answers) {
    SettleRays();
    // Not emptied: every ray's answer is written whole by whoever casts it, and writing them
    // here too would take their lines back from the worker threads that wrote them last.
    answers.resize(rays.size());
    // What the first of these rays would bring up to date, done once before the threads start.
    if (rayIndex_->Refresh(colliders_)) rayCandidatesStale_ = true;
    // The list for rays the grid does not take only when some ray may be one (one left without
    // it is cast on this thread).
    const bool allShort = std::all_of(rays.begin(), rays.end(), [&](const auto& ray) {
        return rayIndex_->SurelyTakes(ray.maxDistance);
    });
    sharedLists_[0] = allShort ? nullptr : RayCandidates(false);
    sharedLists_[1] = RayCandidates(true);
}

int World::CastGroupShared(const std::vector<PhysicsSystem::RayQuery>& rays,
                           std::vector<Physics::RayAnswer>& answers, int begin, int end) const {
    for (int i = begin; i < end; ++i)
        if (!CastShared(rays[static_cast<size_t>(i)], answers[static_cast<size_t>(i)]))
            return i + 1;
    return 0;
}

void World::CastHere(const std::vector<PhysicsSystem::RayQuery>& rays,
                     std::vector<Physics::RayAnswer>& answers, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const PhysicsSystem::RayQuery& ray = rays[static_cast<size_t>(i)];
        Physics::RayAnswer& answer = answers[static_cast<size_t>(i)];
        answer = Physics::RayAnswer{};
        answer.found = Raycast(ray.origin, ray.direction, ray.maxDistance, ray.layerMask,
                               ray.ignoreBody, answer.hit, ray.ignoreHierarchy);
    }
}

namespace {
/// The first ray of group g (group g: rays ends[g-1] .. ends[g]).
int GroupBegin(const std::vector<int>& ends, int g) {
    return g == 0 ? 0 : ends[static_cast<size_t>(g) - 1];
}
}  // namespace

void World::RaycastGroups(const std::vector<PhysicsSystem::RayQuery>& rays,
                          const std::vector<int>& ends, std::vector<Physics::RayAnswer>& answers,
                          void (*then)(void* context, int group), void* context,
                          void (*before)(void* context, int group)) {
    PrepareSharedCasts(rays, answers);
    std::vector<int>& left = groupsLeft_;
    left.assign(ends.size(), 0);
    WorkerPool::Shared().Run(
        static_cast<int>(ends.size()),
        [&](int g) {
            if (before) before(context, g);
            left[g] = CastGroupShared(rays, answers, GroupBegin(ends, g), ends[g]);
            if (!left[g] && then) then(context, g);
        },
        4);
    for (size_t g = 0; g < ends.size(); ++g) {
        if (!left[g]) continue;
        CastHere(rays, answers, left[g] - 1, ends[g]);
        if (then) then(context, static_cast<int>(g));
    }
}

const std::vector<int>& World::SingleEnds(size_t count) {
    SettleRays();  // a started batch may still read them
    singleEnds_.resize(count);
    for (size_t i = 0; i < count; ++i)
        singleEnds_[i] = static_cast<int>(i) + 1;
    return singleEnds_;
}

void World::RaycastMany(const std::vector<PhysicsSystem::RayQuery>& rays,
                        std::vector<Physics::RayAnswer>& answers) {
    RaycastGroups(rays, SingleEnds(rays.size()), answers, nullptr, nullptr);
}

void World::StartRaycastMany(const std::vector<PhysicsSystem::RayQuery>& rays,
                             std::vector<Physics::RayAnswer>& answers) {
    StartRaycastGroups(rays, SingleEnds(rays.size()), answers);
}

void World::StartRaycastGroups(const std::vector<PhysicsSystem::RayQuery>& rays,
                               const std::vector<int>& ends,
                               std::vector<Physics::RayAnswer>& answers) {
    PrepareSharedCasts(rays, answers);
    StartedGroups& s = started_;
    s.world = this;
    s.rays = &rays;
    s.ends = &ends;
    s.answers = &answers;
    const size_t groups = ends.size();
    s.left.assign(groups, 0);
    s.finished.assign(groups, 0);
    if (s.capacity < groups) {
        s.ready = std::make_unique<std::atomic<uint32_t>[]>(groups);
        s.capacity = groups;
    }
    ++s.serial;
    WorkerPool::Shared().Start(
        s, static_cast<int>(groups),
        [](void* world) {
            World& w = *static_cast<World*>(world);
            for (size_t g = 0; g < w.started_.finished.size(); ++g)
                w.FinishGroup(static_cast<int>(g));
        },
        this);
}

void World::StartedGroups::operator()(int g) const {
    const auto k = static_cast<size_t>(g);
    left[k] = world->CastGroupShared(*rays, *answers, GroupBegin(*ends, g), (*ends)[k]);
    ready[k].store(serial, std::memory_order_release);
}

void World::FinishGroup(int g) {
    StartedGroups& s = started_;
    const auto k = static_cast<size_t>(g);
    if (g < 0 || k >= s.finished.size() || s.finished[k]) return;
    WorkerPool::Shared().HelpUntil(
        [&] { return s.ready[k].load(std::memory_order_acquire) == s.serial; });
    s.finished[k] = 1;
    // What the helpers could not settle is cast here, before anything has changed.
    if (s.left[k]) CastHere(*s.rays, *s.answers, s.left[k] - 1, (*s.ends)[k]);
}

const std::vector<btCollisionObject*>* World::CandidateObjects(int which) {
    if (rayCandidatesStale_) {
        rayCandidatesStale_ = false;
        boxesAt_[0] = boxesAt_[1] = ~uint64_t(0);
        for (int list = 0; list < 2; ++list) {
            auto& out = rayCandidates_[list];
            out.clear();
            for (const auto& cp : colliders_)
                if (cp->object && cp->inWorld && !(list == 1 && cp->rayIndexed) &&
                    !(cp->object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
                    out.push_back(cp->object.get());
            for (const auto& bp : bodies_)
                if (bp->rb && bp->inWorld) out.push_back(bp->rb.get());
        }
    }
    // A crowded world is better served by the broadphase's tree.
    return rayCandidates_[which].size() > kMaxRayCandidates ? nullptr : &rayCandidates_[which];
}

RayCandidate World::CandidateBox(btCollisionObject* object, btBroadphaseProxy* proxy) {
    return {proxy->m_aabbMin - btVector3(kRayBoxWiden, kRayBoxWiden, kRayBoxWiden),
            proxy->m_aabbMax + btVector3(kRayBoxWiden, kRayBoxWiden, kRayBoxWiden), object, proxy};
}

const std::vector<RayCandidate>* World::RayCandidates(bool gathered) {
    const int which = gathered ? 1 : 0;
    const std::vector<btCollisionObject*>* objects = CandidateObjects(which);
    if (!objects) return nullptr;
    // Only the list asked for (most rays want the one that leaves the gathered meshes out),
    // written over in place and only where a box moved: the worker threads read these lines,
    // and each write of one takes it back from their caches.
    if (boxesAt_[which] != changes_) {
        boxesAt_[which] = changes_;
        auto& boxes = rayBoxes_[which];
        size_t n = 0;
        for (btCollisionObject* object : *objects) {
            btBroadphaseProxy* proxy = object->getBroadphaseHandle();
            if (!proxy) continue;
            const RayCandidate box = CandidateBox(object, proxy);
            if (n == boxes.size())
                boxes.push_back(box);
            else if (!(boxes[n] == box))
                boxes[n] = box;
            ++n;
        }
        boxes.resize(n);
    }
    return &rayBoxes_[which];
}

std::vector<RaycastHit> World::RaycastAll(const Vector3& origin, const Vector3& direction,
                                          float maxDistance, int mask) {
    std::vector<RaycastHit> out;
    Vector3 dir = Vec3::Normalize(direction);
    float len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3::zero || !(len > 0)) return out;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * len);
    RayCallback cb;
    cb.rayFrom = from;
    cb.rayTo = to;
    cb.mask = mask;
    cb.all = true;
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(from, to, cb);
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const RayHitRecord& a, const RayHitRecord& b) { return a.fraction < b.fraction; });
    for (const RayHitRecord& r : cb.hits) {
        RaycastHit h;
        FillHit(r.cp, from.lerp(to, r.fraction), r.normal, r.fraction * len, h);
        out.push_back(h);
    }
    return out;
}

bool World::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                       float maxDistance, int mask, const Rigidbody* ignore, RaycastHit& hit) {
    Vector3 dir = Vec3::Normalize(direction);
    float len = std::min(maxDistance, kMaxQueryDistance);
    if (dir == Vec3::zero || !(len > 0) || !(radius > 0)) return false;
    btSphereShape sphere(radius);
    btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * len));
    SweepCallback cb;
    cb.mask = mask;
    cb.ignore = ignore ? ignore->proxy_ : nullptr;
    world_->convexSweepTest(&sphere, from, to, cb);
    if (!cb.cp) return false;
    FillHit(cb.cp, cb.point, cb.normal, cb.m_closestHitFraction * len, hit);
    return true;
}

std::vector<Collider*> World::OverlapSphere(const Vector3& center, float radius, int mask) {
    if (!(radius > 0)) return {};
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    OverlapCallback cb;
    cb.mask = mask;
    cb.probe = &probe;
    world_->contactTest(&probe, cb);
    return cb.found;
}

}  // namespace engine::physics_detail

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
