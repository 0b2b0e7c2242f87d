#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/math.h"
#include "engine/physics/physics.h"

namespace engine {

class Collider;
class Rigidbody;
class WheelCollider;
namespace physics_detail {
class World;
struct BodyProxy;
}  // namespace physics_detail

/// The physics world as an engine service. Each fixed step, after every FixedUpdate:
///  1. brings the world up to date: new, changed and removed colliders and bodies, layer
///     changes, moved static colliders, teleported or kinematic bodies and MovePosition targets;
///  2. runs the wheel colliders (suspension, spin and tyre forces on their bodies);
///  3. applies drag and advances the world once by the fixed step;
///  4. writes the bodies' new poses to their transforms (keeping the previous pose);
///  5. dispatches the step's trigger enter/stay/exit and collision-enter events, collected during
///     the step, to every component of both objects (and of their rigid bodies' objects), each
///     handle resolved again first so that destroyed or deactivated objects get nothing.
/// Events reach disabled components too, as they are not updates; check `enabled` where needed.
///
/// Interpolation: after the frame's fixed steps, bodies set to interpolate show the pose
/// between their last two steps (by how far the frame's time has run past the last step); at
/// the start of the next frame their transforms get the physics pose back before FixedUpdate.
/// A transform moved by game code meanwhile counts as a teleport of the body.
class PhysicsSystem final : public EngineSystem {
  public:
    PhysicsSystem();
    ~PhysicsSystem() override;

    /// The system of the running engine, or null when there is none.
    static PhysicsSystem* Current();

    void PollInput() override;
    void AfterFixedSteps(float alpha) override;
    void FixedStep(float dt) override;
    void OnSceneUnloaded(Scene& scene) override;

    /// Number of steps taken (for tests and diagnostics).
    long stepCount() const { return stepCount_; }

    // Used by the components and the query functions.
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(Rigidbody* b);
    void Unregister(Rigidbody* b);
    void Register(WheelCollider* w);
    void Unregister(WheelCollider* w);
    /// Marks a collider's shape or a body's make-up for rebuilding at the next sync.
    void MarkDirty();
    /// Game code moved the body's transform: only that body needs a look at the next query.
    void MarkTeleported(Rigidbody* b);
    /// Builds pending bodies and shapes now (queries and body calls use it).
    void Sync();
    physics_detail::World& world() { return *world_; }

    /// Closest non-trigger hit on a ray, skipping the colliders of `ignoreBody` and those in
    /// the hierarchy under `ignoreHierarchy`.
    bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                 const Rigidbody* ignoreBody, RaycastHit& hit,
                 const Transform* ignoreHierarchy = nullptr);
    /// See `Physics::BodyMayLieAlong`.
    bool BodyMayLieAlong(const Vector3& origin, const Vector3& direction, float maxDistance,
                         int layerMask, const Transform* ignoreHierarchy);
    std::vector<RaycastHit> RaycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance, int layerMask);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                    float maxDistance, int layerMask, const Rigidbody* ignoreBody, RaycastHit& hit);
    std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, int layerMask);
    /// See `Physics::CurrentQueryStamp` and `Physics::RaycastOutsideMany`.
    Physics::QueryStamp CurrentQueryStamp();
    /// See `Physics::StartRaycastOutsideMany`.
    void StartRaycastOutsideMany(const std::vector<Physics::OutsideRay>& rays,
                                 std::vector<Physics::RayAnswer>& answers);
    void AwaitOutsideAnswers(size_t first, size_t count);
    void RaycastOutsideMany(const std::vector<Physics::OutsideRay>& rays,
                            std::vector<Physics::RayAnswer>& answers);

    /// A ray as `Raycast` takes it.
    struct RayQuery {
        Vector3 origin{0.0f};
        Vector3 direction{0.0f};
        float maxDistance = 0.0f;
        int layerMask = Physics::DefaultRaycastLayers;
        const Rigidbody* ignoreBody = nullptr;
        const Transform* ignoreHierarchy = nullptr;
    };
    /// `answers[i]` becomes what `Raycast(rays[i])` gives now, the rays cast side by side on
    /// the worker threads.
    void RaycastMany(const std::vector<RayQuery>& rays, std::vector<Physics::RayAnswer>& answers);
    /// `RaycastMany` in groups of rays (group g: rays ends[g-1] .. ends[g]), where `then(g)`
    /// runs as soon as group g's answers are in, on the thread that cast them: side by side
    /// with other groups, so it may touch only what belongs to its group. A group with a ray
    /// that must be cast on the game thread finishes there after the others, in group order.
    template <class Then>
    void RaycastGroups(const std::vector<RayQuery>& rays, const std::vector<int>& ends,
                       std::vector<Physics::RayAnswer>& answers, Then&& then) {
        using Fn = std::remove_reference_t<Then>;
        RaycastGroups(
            rays, ends, answers, [](void* context, int g) { (*static_cast<Fn*>(context))(g); },
            const_cast<void*>(static_cast<const void*>(&then)));
    }

    /// As above, with `before(g)` run first on the thread that casts group g: it writes the
    /// origins, directions and masks of the group's rays (their lengths are read beforehand).
    template <class Before, class Then>
    void RaycastGroups(std::vector<RayQuery>& rays, const std::vector<int>& ends,
                       std::vector<Physics::RayAnswer>& answers, Before&& before, Then&& then) {
        struct Both {
            Before& before;
            Then& then;
        } both{before, then};
        RaycastGroups(
            rays, ends, answers, [](void* context, int g) { static_cast<Both*>(context)->then(g); },
            &both, [](void* context, int g) { static_cast<Both*>(context)->before(g); });
    }

  private:
    void RaycastGroups(const std::vector<RayQuery>& rays, const std::vector<int>& ends,
                       std::vector<Physics::RayAnswer>& answers,
                       void (*then)(void* context, int group), void* context,
                       void (*before)(void* context, int group) = nullptr);
    /// One step of the wheels (wheel_collider.cpp), in stages: lay the wheels out by body when
    /// some body changed, the casts' lengths, proxies and wheel poses before the batch, each
    /// body's casts and sums on the worker threads, then the forces in wheel order.
    void RunWheels(float dt);
    void LayOutWheels();
    void PrepareWheelBatch();
    /// On the thread that casts group `g`: its body's pose and its casts' rays.
    void ReadWheelBody(int g);
    /// On the same thread once `g`'s answers are in: suspension, ground velocity, tyre sums.
    void SumWheelGroup(int g, float dt);
    void ApplyWheelForces();
    /// What the physics service keeps of its wheels from one step to the next (it lives with the
    /// service, and so with one physics world): the wheels grouped by the body they carry, with one
    /// suspension cast each, laid out again only when some wheel's body changes.
    struct WheelStep {
        /// One wheel's step, written by the thread that works its body; each on lines of its own,
        /// so the threads never share one, and the force applied afterwards beside the contact
        /// point.
        struct alignas(64) Contact {
            WheelCollider* wheel = nullptr;
            int group = 0;
            // What the force step reads.
            bool push = false;
            Vector3 force{0.0f};
            RaycastHit hit;
            // Read from the body before the tyre sums, which then touch nothing shared.
            Quaternion bodyRotation{1, 0, 0, 0};
            Vector3 up{0.0f};
            int wheelsOnBody = 0, groundedOnBody = 0;
            float bodyMass = 0.0f;
            Vector3 rel{0.0f};
        };
        /// A body and its wheels' contacts (first .. end), which its suspension casts share.
        struct Group {
            Rigidbody* body = nullptr;
            physics_detail::BodyProxy* proxy = nullptr;
            int first = 0, end = 0;
        };

        /// The contacts by body, and each wheel's contact in wheel order; made again only when some
        /// wheel's body changed (`bodyOf`, by wheel, as they were made). The casts go in contact
        /// order: the lengths are set by the game thread, the rest by the thread that casts them.
        std::vector<Contact> contacts;
        std::vector<Group> groups;
        std::vector<int> byWheel, ends;
        std::vector<WheelCollider*> laidOut;
        std::vector<Rigidbody*> bodyOf;
        std::vector<RayQuery> casts;
        std::vector<Physics::RayAnswer> answers;
    };
    /// Spring, spin and tyre of one wheel, from what its contact read of the body and ground.
    static void WheelTyre(WheelStep::Contact& c, float dt);
    WheelStep wheelStep_;
    std::unique_ptr<physics_detail::World> world_;
    std::vector<WheelCollider*> wheels_;
    /// `rays` as queries, in `outsideRays_` (kept for a batch still being cast).
    const std::vector<RayQuery>& OutsideQueries(const std::vector<Physics::OutsideRay>& rays);
    std::vector<RayQuery> outsideRays_;
    long stepCount_ = 0;
};

}  // namespace engine
