#include "engine/physics/physics.h"

#include <array>

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace engine {
namespace {

constexpr int kIgnoreRaycast = 2;
constexpr int kIgnoreCollision = 8;
constexpr int kTrack = 9;

struct Matrix {
    // Bit b of masks[a] is set when layers a and b collide. Both directions are stored, so every
    // write must update masks[a] and masks[b] together.
    std::array<uint32_t, 32> masks{};
    unsigned version = 0;
    Matrix() { Reset(); }
    void Reset() {
        masks.fill(~0u);
        // Racers out of the fight meet only the road and the trigger markers.
        uint32_t onlyTrackAndMarkers = (1u << kTrack) | (1u << kIgnoreRaycast);
        // Clears the pair in both rows for every layer but 2 and 9. Layer 8 is not kept either, so
        // it stops colliding with itself, and masks[8] ends as 0x204 (bits 2 and 9).
        for (int layer = 0; layer < 32; ++layer) {
            bool keep = (onlyTrackAndMarkers >> layer) & 1u;
            if (!keep) {
                masks[layer] &= ~(1u << kIgnoreCollision);
                masks[kIgnoreCollision] &= ~(1u << layer);
            }
        }
        // Counts on across resets instead of returning to zero, so a reader holding an older
        // number sees that the matrix changed.
        ++version;
    }
};

Matrix& TheMatrix() {
    static Matrix m;
    return m;
}

// Guards both the array index and the shift, since shifting a 32-bit value by 32 or more is
// undefined.
bool ValidLayer(int layer) {
    return layer >= 0 && layer < 32;
}

}  // namespace

GameObject* RaycastHit::gameObject() const {
    return collider ? collider->gameObject() : nullptr;
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    Matrix& m = TheMatrix();
    if (ignore) {
        m.masks[a] &= ~(1u << b);
        m.masks[b] &= ~(1u << a);
    } else {
        m.masks[a] |= 1u << b;
        m.masks[b] |= 1u << a;
    }
    // Raised even if the bits already had the requested value.
    ++m.version;
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->MarkDirty();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // An invalid layer reads as not ignored here, while GetLayerCollisionMask gives it an empty
    // mask.
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return ((TheMatrix().masks[a] >> b) & 1u) == 0;
}

int Physics::GetLayerCollisionMask(int layer) {
    if (!ValidLayer(layer)) return 0;
    return static_cast<int>(TheMatrix().masks[layer]);
}

void Physics::ResetCollisionMatrix() {
    TheMatrix().Reset();
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->MarkDirty();
}

unsigned Physics::collisionMatrixVersion() {
    return TheMatrix().version;
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    // The null argument means no body is skipped. Without a system the && stops early and hit
    // keeps its old contents.
    return s && s->Raycast(origin, direction, maxDistance, layerMask, nullptr, hit);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      int layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::RaycastOutside(const Transform* ignoreRoot, const Vector3& origin,
                             const Vector3& direction, RaycastHit& hit, float maxDistance,
                             int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s && s->Raycast(origin, direction, maxDistance, layerMask, nullptr, hit, ignoreRoot);
}

bool Physics::BodyMayLieAlong(const Transform* ignoreRoot, const Vector3& origin,
                              const Vector3& direction, float maxDistance, int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s && s->BodyMayLieAlong(origin, direction, maxDistance, layerMask, ignoreRoot);
}

Physics::QueryStamp Physics::CurrentQueryStamp() {
    PhysicsSystem* s = PhysicsSystem::Current();
    // Default stamps compare equal, so without a system the stamp stays the same from call to
    // call.
    return s ? s->CurrentQueryStamp() : QueryStamp{};
}

void Physics::RaycastOutsideMany(const std::vector<OutsideRay>& rays,
                                 std::vector<RayAnswer>& answers) {
    // Both branches replace the answers; without a system, assign drops old entries and leaves one
    // not-found answer per ray, so indices still match.
    if (PhysicsSystem* s = PhysicsSystem::Current())
        s->RaycastOutsideMany(rays, answers);
    else
        answers.assign(rays.size(), RayAnswer{});
}

void Physics::StartRaycastOutsideMany(const std::vector<OutsideRay>& rays,
                                      std::vector<RayAnswer>& answers) {
    if (PhysicsSystem* s = PhysicsSystem::Current())
        s->StartRaycastOutsideMany(rays, answers);
    else
        answers.assign(rays.size(), RayAnswer{});
}

void Physics::AwaitOutsideAnswers(size_t first, size_t count) {
    if (PhysicsSystem* s = PhysicsSystem::Current()) s->AwaitOutsideAnswers(first, count);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vector3& origin, const Vector3& direction,
                                            float maxDistance, int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? s->RaycastAll(origin, direction, maxDistance, layerMask) : std::vector<RaycastHit>{};
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                         RaycastHit& hit, float maxDistance, int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s && s->SphereCast(origin, radius, direction, maxDistance, layerMask, nullptr, hit);
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& center, float radius, int layerMask) {
    PhysicsSystem* s = PhysicsSystem::Current();
    return s ? s->OverlapSphere(center, radius, layerMask) : std::vector<Collider*>{};
}

}  // namespace engine
