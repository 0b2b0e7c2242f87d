#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

/// What a ray or sphere cast hit. Pointers are valid until the end of the frame at most.
struct RaycastHit {
    /// World point where the ray met the surface (for a sphere cast: where the sphere touched).
    Vector3 point{0.0f};
    /// Surface normal at the hit, facing the ray's origin.
    Vector3 normal{0.0f, 1.0f, 0.0f};
    /// Metres from the origin along the direction.
    float distance = 0.0f;
    Collider* collider = nullptr;
    /// The collider's rigid body, or null for static scenery.
    Rigidbody* rigidbody = nullptr;
    /// The rigid body's transform, or the collider's when it has none.
    Transform* transform = nullptr;
    /// The hit collider's object.
    GameObject* gameObject() const;
};

/// Scene queries, gravity and the layer collision matrix of the physics world.
///
/// Default matrix: every layer collides with every layer, except "IgnoreCollision" (8), which
/// collides only with "Track" (9) and "Ignore Raycast" (2): knocked-out, respawning and ghost
/// racers drive on the road and cross trigger lines but pass through other racers. Changes made
/// by a scene last until the next scene load, which restores the defaults.
class Physics {
  public:
    /// Every layer but "Ignore Raycast".
    static constexpr int DefaultRaycastLayers = ~(1 << 2);
    static constexpr int AllLayers = -1;
    static constexpr int IgnoreRaycastLayer = 1 << 2;

    /// m/s²; read at every step.
    static inline Vector3 gravity{0.0f, -9.81f, 0.0f};

    /// The closest non-trigger collider on the ray within maxDistance whose object's layer is in
    /// layerMask; `direction` need not be unit length. False (hit untouched) when nothing is hit.
    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = Mathf::Infinity, int layerMask = DefaultRaycastLayers);
    /// The closest hit as above, not counting colliders in the hierarchy under `ignoreRoot`
    /// (a vehicle looking past its own parts). Cheaper than `RaycastAll` and a search.
    static bool RaycastOutside(const Transform* ignoreRoot, const Vector3& origin,
                               const Vector3& direction, RaycastHit& hit, float maxDistance,
                               int layerMask = DefaultRaycastLayers);
    /// Whether `RaycastOutside` with these values could hit a rigid body at all: false when the
    /// ray passes clear of the bounds of every body (those under `ignoreRoot` aside), whatever
    /// scenery it meets. Far cheaper than the cast; brings the world up to date as a query does.
    static bool BodyMayLieAlong(const Transform* ignoreRoot, const Vector3& origin,
                                const Vector3& direction, float maxDistance,
                                int layerMask = DefaultRaycastLayers);
    /// A `RaycastOutside` to be asked.
    struct OutsideRay {
        const Transform* ignoreRoot = nullptr;
        Vector3 origin{0.0f};
        Vector3 direction{0.0f};
        float maxDistance = 0.0f;
        int layerMask = DefaultRaycastLayers;
    };
    /// What a `RaycastOutside` returned and the hit it wrote.
    struct RayAnswer {
        bool found = false;
        RaycastHit hit;
    };
    /// Everything a query's answer depends on besides its own values, as a stamp: the same
    /// stamp means a query asked again gets the same answer. It changes with a sync that moved
    /// or rebuilt anything, a step, a collider or body added or removed, an object's layer or
    /// parent changed, a component destroyed, and every frame.
    struct QueryStamp {
        uint64_t world = 0, hierarchy = 0, layers = 0;
        int frame = -1;
        bool operator==(const QueryStamp&) const = default;
    };
    /// Brings the world up to date as a query would, and returns the stamp of it.
    static QueryStamp CurrentQueryStamp();
    /// `answers[i]` becomes what `RaycastOutside(rays[i])` gives now; the rays are cast side by
    /// side on the worker threads. For a frame's many independent rays (every racer's
    /// sensors), kept while `CurrentQueryStamp` stays the same.
    static void RaycastOutsideMany(const std::vector<OutsideRay>& rays,
                                   std::vector<RayAnswer>& answers);
    /// `RaycastOutsideMany` without waiting: the rays are cast on the worker threads while the
    /// caller goes on, from the world as it is now. `AwaitOutsideAnswers(first, count)` waits
    /// for answers first .. first + count; the caller keeps `answers` as it is until the next
    /// such call (anything that changes the world first waits for every ray, so the answers
    /// are those of the world at the start either way).
    static void StartRaycastOutsideMany(const std::vector<OutsideRay>& rays,
                                        std::vector<RayAnswer>& answers);
    static void AwaitOutsideAnswers(size_t first, size_t count);
    /// Every non-trigger hit on the ray, nearest first.
    static std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                              float maxDistance = Mathf::Infinity,
                                              int layerMask = DefaultRaycastLayers);
    /// Sweeps a sphere of `radius` from origin along direction; the first non-trigger collider
    /// it touches.
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                           RaycastHit& hit, float maxDistance = Mathf::Infinity,
                           int layerMask = DefaultRaycastLayers);
    /// Colliders (triggers included) overlapping a sphere.
    static std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                                int layerMask = AllLayers);

    /// Makes layers a and b pass through each other (or collide again); takes effect at the
    /// next step. Out-of-range layers are ignored.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    /// Bit mask of the layers `layer` collides with.
    static int GetLayerCollisionMask(int layer);
    /// Restores the default matrix.
    static void ResetCollisionMatrix();
    /// Grows whenever the matrix changes (the world re-filters its pairs then).
    static unsigned collisionMatrixVersion();
};

}  // namespace engine
