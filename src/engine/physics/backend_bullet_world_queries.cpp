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
