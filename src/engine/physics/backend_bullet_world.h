#pragma once

// The Bullet side of the physics world. Only backend_bullet_*.cpp include this file.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/terrain.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

struct BodyProxy;

/// The heights a height field spans, block by block: a ray that passes every block it crosses
/// above (or below) all of the block's ground cannot hit the field, and skips its ray test.
class HeightFieldGuard {
  public:
    /// `field` in the space of `pose` (a pure translation, as terrain is never turned).
    HeightFieldGuard(const btHeightfieldTerrainShape& field, int width, int length);
    /// False when the world-space ray surely misses the field placed at `origin`.
    bool MayHit(const btVector3& origin, const btVector3& from, const btVector3& to) const;

  private:
    static constexpr int kBlock = 1;  ///< cells a block spans along each side
    float x0_ = 0, z0_ = 0, blockX_ = 1, blockZ_ = 1;
    int countX_ = 0, countZ_ = 0;
    std::vector<float> low_, high_;
};

/// What a Bullet collision object's user pointer refers to.
struct ProxyTag {
    enum class Kind { Collider, Body } kind;
    explicit ProxyTag(Kind k) : kind(k) {}
};

/// Everything that decides a collider's built shape; a difference means a rebuild.
struct ShapeKey {
    ColliderShape type = ColliderShape::Box;
    Vector3 size{0.0f};
    Vector3 scale{1.0f};
    Vector3 center{0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 0;
    bool isTrigger = false;
    const void* data = nullptr;
    bool convex = false;
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderProxy : ProxyTag {
    ColliderProxy() : ProxyTag(Kind::Collider) {}
    Collider* collider = nullptr;
    Ref<Collider> ref;
    /// The body this collider is part of (solid child or carried trigger), or null for scenery.
    BodyProxy* owner = nullptr;
    ShapeKey key;
    bool built = false;
    std::unique_ptr<btCollisionShape> shape;
    // Mesh and height data Bullet reads from; kept alive with the shape.
    std::vector<btScalar> vertexData;
    std::vector<int> indexData;
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<float> heightData;
    /// Own collision object: scenery and triggers (also triggers carried by a body).
    std::unique_ptr<btCollisionObject> object;
    bool inWorld = false;
    int layer = 0;
    /// Shape pose relative to the body's pose (carried colliders).
    btTransform local = btTransform::getIdentity();
    /// Last world pose given to the object (scenery).
    btTransform placed = btTransform::getIdentity();
    /// The transform's world version when the scenery was last placed (see Transform).
    uint32_t placedVersion = 0;
    /// Walked by rays in the world's gathered scenery tree rather than on its own.
    bool rayIndexed = false;
    /// A height field's block heights, so rays that pass above it skip it.
    std::unique_ptr<HeightFieldGuard> fieldGuard;
};

struct BodyProxy : ProxyTag {
    BodyProxy() : ProxyTag(Kind::Body) {}
    Rigidbody* body = nullptr;
    Ref<Rigidbody> ref;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> rb;
    std::vector<ColliderProxy*> solids;    ///< in compound child order
    std::vector<ColliderProxy*> triggers;  ///< carried trigger colliders
    bool dirty = true;
    /// Game code moved the body through the rigid body since the last sync.
    bool teleported = false;
    bool inWorld = false;
    int layer = 0;
    float mass = 0.0f;
    bool kinematic = false;
    RigidbodyConstraints constraints;
    Vector3 com{0.0f};  ///< centre of mass in the body's local space
    btVector3 invInertiaFree{0, 0, 0};
    // Poses of the object (not the centre of mass).
    Vector3 prevPos{0.0f}, currPos{0.0f};
    Quaternion prevRot{1, 0, 0, 0}, currRot{1, 0, 0, 0};
    /// What the transform was last set to by the world, read back; a difference is a teleport.
    Vector3 shownPos{0.0f};
    Quaternion shownRot{1, 0, 0, 0};
    bool shownValid = false;
    bool showingInterpolated = false;
    bool hasMovePos = false, hasMoveRot = false;
    Vector3 movePos{0.0f};
    Quaternion moveRot{1, 0, 0, 0};
    Vector3 preStepVelocity{0.0f};
};

/// A pair of colliders, ordered canonically.
struct PairKey {
    uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
};

struct PendingEvent {
    enum class Type { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter } type;
    Ref<Collider> a, b;
    /// Collision only, seen from a: normals point from b towards a, velocity is a minus b.
    Vector3 relativeVelocity{0.0f};
    Vector3 impulse{0.0f};
    struct Point {
        Vector3 point, normal;
        float separation;
    };
    std::vector<Point> points;
};

class StaticRayIndex;

/// What a ray may hit tested without the broadphase: an object and its broadphase box (widened
/// by a few centimetres), copied into one array so that a ray's walk over them reads it straight
/// through.
struct RayCandidate {
    btVector3 lo, hi;
    btCollisionObject* object;
    btBroadphaseProxy* proxy;
    bool operator==(const RayCandidate& o) const {
        return lo == o.lo && hi == o.hi && object == o.object && proxy == o.proxy;
    }
};

/// A contact closer than this counts as touching; farther points in a manifold only keep an
/// existing contact alive, so resting bodies do not flicker in and out of contact.
inline constexpr btScalar kTouchDistance = 0.001f;
/// Ray and sweep ends are finite for Bullet.
inline constexpr float kMaxQueryDistance = 100000.0f;

/// Rays still being cast on the worker threads read the world: whatever changes it waits for
/// them first.
void SettleRays();
/// A collider's id as one number (index and generation), for the pairs kept between steps.
uint64_t IdKey(const Collider* c);
/// The body a Bullet object belongs to: the body itself or a collider's owner (null for none).
BodyProxy* OwnerOf(const btCollisionObject* o);

class World {
  public:
    World();
    ~World();

    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void AddBody(Rigidbody* b);
    void RemoveBody(Rigidbody* b);
    void Sync();
    void Step(float dt);
    void CollectEvents();
    void DispatchEvents();
    void WriteInterpolated(float alpha);
    void RestorePhysicsPoses();
    void ClearPairs();

    /// Body proxy of a rigid body, built (null when it is not in the world).
    BodyProxy* Built(const Rigidbody* b);
    /// The body's proxy if it is built and up to date, else null; never syncs, so pieces of a
    /// batch on the worker threads may ask.
    BodyProxy* BuiltNow(const Rigidbody* b) const;

    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask,
                 const Rigidbody* ignore, RaycastHit& hit,
                 const Transform* ignoreHierarchy = nullptr);
    /// False when `Raycast` with these values (no body ignored) surely hits no body: no body's
    /// candidate box that the ray would test meets it.
    bool BodyMayLieAlong(const Vector3& origin, const Vector3& direction, float maxDistance,
                         int mask, const Transform* ignoreHierarchy);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance, int mask);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                    float maxDistance, int mask, const Rigidbody* ignore, RaycastHit& hit);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int mask);

    /// Casts `rays` side by side on the worker threads, each as `Raycast` would now. Rays the
    /// worker threads cannot settle (a crowded world, a tie or a start inside something want
    /// the broadphase's walk, which is not safe to share) are cast on this thread afterwards.
    void RaycastMany(const std::vector<PhysicsSystem::RayQuery>& rays,
                     std::vector<Physics::RayAnswer>& answers);
    /// `RaycastMany` in groups (group g: rays ends[g-1] .. ends[g]), running `then(context, g)`
    /// on the thread that cast a group as soon as its answers are in. A group with a ray left
    /// for this thread has its rest cast here after the batch and its `then` run here, in
    /// group order. `before(context, g)`, when given, runs on that thread first and may write
    /// the origins, directions and masks of group g's rays (their lengths are read before).
    void RaycastGroups(const std::vector<PhysicsSystem::RayQuery>& rays,
                       const std::vector<int>& ends, std::vector<Physics::RayAnswer>& answers,
                       void (*then)(void* context, int group), void* context,
                       void (*before)(void* context, int group) = nullptr);

    /// `RaycastGroups` without waiting: the groups are cast on the worker threads while the
    /// caller goes on, and `FinishGroup(g)` waits for group g's answers (casting here what only
    /// this thread can). Until the batch is settled (`WorkerPool::Settle`, which everything
    /// that changes the world, a transform's parent or an object's layer calls first) the
    /// caller must keep `rays`, `ends` and `answers` as they are; `then` is not offered.
    void StartRaycastGroups(const std::vector<PhysicsSystem::RayQuery>& rays,
                            const std::vector<int>& ends, std::vector<Physics::RayAnswer>& answers);
    /// `StartRaycastGroups` with a group per ray.
    void StartRaycastMany(const std::vector<PhysicsSystem::RayQuery>& rays,
                          std::vector<Physics::RayAnswer>& answers);
    void FinishGroup(int g);

    /// Grows whenever anything a query could see may have changed: a sync, a step, a collider
    /// or body coming or going.
    uint64_t changes() const { return changes_; }

    /// The collider at a collision object's part (compound child index), or null.
    static ColliderProxy* ColliderAt(const btCollisionObject* object, int childIndex);
    static void FillHit(ColliderProxy* cp, const btVector3& point, const btVector3& normal,
                        float distance, RaycastHit& hit);

    /// Brings only the bodies marked `teleported` up to date (a sync earlier in the frame saw
    /// everything else).
    void SyncTeleported();

    bool dirty = true;
    /// Some body is marked `teleported`.
    bool teleports = false;
    int syncedFrame = -1;

  private:
    void BuildShape(ColliderProxy& cp);
    void PlaceScenery(ColliderProxy& cp, bool force);
    void RebuildBody(BodyProxy& bp);
    void ApplyMassProperties(BodyProxy& bp);
    void AddToWorld(ColliderProxy& cp);
    void RemoveFromWorld(ColliderProxy& cp);
    void AddToWorld(BodyProxy& bp);
    void RemoveFromWorld(BodyProxy& bp);
    void SyncBody(BodyProxy& bp);
    void WriteBodyPose(BodyProxy& bp, const Vector3& pos, const Quaternion& rot);
    btTransform BodyComTransform(const BodyProxy& bp, const Vector3& pos,
                                 const Quaternion& rot) const;
    void DropPairsOf(const Collider* c);
    /// What a ray may hit, for testing without the broadphase: the bodies and solid scenery
    /// objects (with `gathered`, leaving out the meshes of the gathered tree); a race has a few
    /// dozen. Null when there are too many for that.
    const std::vector<RayCandidate>* RayCandidates(bool gathered);
    /// The objects of candidate list `which` (1: with `gathered`), made again when stale, or
    /// null when there are too many for it.
    const std::vector<btCollisionObject*>* CandidateObjects(int which);
    /// An object's box as its candidate entry has it: its broadphase box, widened.
    static RayCandidate CandidateBox(btCollisionObject* object, btBroadphaseProxy* proxy);
    static constexpr size_t kMaxRayCandidates = 32;
    /// One ray as the worker threads cast it, reading only what `RaycastGroups` brought up to
    /// date before they started (`sharedLists_`); false when it has to be cast on the game
    /// thread.
    bool CastShared(const PhysicsSystem::RayQuery& ray, Physics::RayAnswer& answer) const;
    /// Settles a batch still running, sizes `answers` for `rays` and brings up to date what
    /// the worker threads read (the gathered index, the `sharedLists_` those rays need).
    void PrepareSharedCasts(const std::vector<PhysicsSystem::RayQuery>& rays,
                            std::vector<Physics::RayAnswer>& answers);
    /// Rays begin .. end as the worker threads cast them: 0, or 1 + the first one left for the
    /// game thread.
    int CastGroupShared(const std::vector<PhysicsSystem::RayQuery>& rays,
                        std::vector<Physics::RayAnswer>& answers, int begin, int end) const;
    /// Rays begin .. end cast on this thread (what the worker threads could not settle).
    void CastHere(const std::vector<PhysicsSystem::RayQuery>& rays,
                  std::vector<Physics::RayAnswer>& answers, int begin, int end);
    /// A group per ray for `count` rays (`singleEnds_`).
    const std::vector<int>& SingleEnds(size_t count);

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<std::unique_ptr<ColliderProxy>> colliders_;
    std::vector<std::unique_ptr<BodyProxy>> bodies_;
    /// The scenery meshes in one tree for rays that want only the nearest collider.
    std::unique_ptr<StaticRayIndex> rayIndex_;
    std::vector<btCollisionObject*> rayCandidates_[2];
    bool rayCandidatesStale_ = true;
    /// The candidates with their boxes as of `changes_` = `boxesAt_` (boxes move only with a
    /// change), each list brought up to date when asked for.
    std::vector<RayCandidate> rayBoxes_[2];
    uint64_t boxesAt_[2] = {~uint64_t(0), ~uint64_t(0)};
    /// The candidate lists a batch's rays read (without and with the gathered tree).
    const std::vector<RayCandidate>* sharedLists_[2] = {nullptr, nullptr};
    /// Per group of a batch: 1 + the first of its rays left for the game thread, or 0.
    std::vector<int> groupsLeft_;
    /// A group per ray, for `RaycastMany`.
    std::vector<int> singleEnds_;
    /// The batch of `StartRaycastGroups`, and the helpers' part of it (one group).
    struct StartedGroups {
        World* world = nullptr;
        const std::vector<PhysicsSystem::RayQuery>* rays = nullptr;
        const std::vector<int>* ends = nullptr;
        std::vector<Physics::RayAnswer>* answers = nullptr;
        /// Per group: 1 + the first ray left for the game thread, or 0 (the helpers write it).
        mutable std::vector<int> left;
        /// Per group: `serial` once the helpers are done with it.
        std::unique_ptr<std::atomic<uint32_t>[]> ready;
        size_t capacity = 0;
        /// Per group: its answers are all in (game thread only).
        std::vector<char> finished;
        uint32_t serial = 0;
        void operator()(int g) const;
    };
    StartedGroups started_;
    uint64_t changes_ = 0;
    unsigned matrixVersion_ = ~0u;
    /// The counts of what decides the colliders' shapes, layers and bodies as of the last sync
    /// that looked at them all.
    struct SyncMarks {
        uint64_t shapes = ~uint64_t(0), layers = 0, structure = 0, scales = 0;
        bool operator==(const SyncMarks&) const = default;
    };
    SyncMarks walked_;
    /// `Transform::countedMoves` when the scenery was last placed.
    uint64_t placedMoves_ = ~uint64_t(0);

    std::map<PairKey, std::pair<Ref<Collider>, Ref<Collider>>> triggerPairs_;
    std::map<PairKey, bool> contactPairs_;
    std::vector<PendingEvent> events_;
};

}  // namespace engine::physics_detail
