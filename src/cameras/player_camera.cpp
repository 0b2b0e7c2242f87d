#include "cameras/player_camera.h"

#include <algorithm>
#include <cctype>

#include "cameras/camera_manager.h"
#include "cameras/child_camera_position.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"

namespace cameras {

using namespace engine;

namespace {
/// Rate at which an idle first-person view returns to straight ahead, per second.
constexpr float kSnapRate = 2.5f;
/// Seconds of idle orbit input before it does.
constexpr float kSnapDelay = 1.0f;

/// A blend factor for rate `r` over this frame, at most 1.
float Blend(float rate) {
    return Mathf::Clamp01(rate * Time::deltaTime);
}
}  // namespace

void PlayerCamera::Start() {
    index = -1;
    // Drawn before the other cameras, so overlays such as the minimap come on top.
    if (auto* camera = GetComponent<Camera>()) camera->depth = -1.0f;
}

void PlayerCamera::Update() {
    FindTarget();
}

void PlayerCamera::FindTarget() {
    if (target) return;
    GameObject* player = GameObject::FindWithTag("Player");
    if (!player) return;
    target = player->transform();
    rigid = player->GetComponent<Rigidbody>();
    fixedCamPosition.clear();
    player->VisitHierarchy(false, [this](const GameObject* go) {
        if (go->GetComponent<ChildCameraPosition>()) fixedCamPosition.emplace_back(go->transform());
        return true;
    });
    // The view the player chose last (on the pause screen), when this vehicle has it.
    const int stored = Prefs::GetInt(data::kCameraView, -1);
    if (stored >= 0 && stored < static_cast<int>(fixedCamPosition.size())) {
        index = stored;
        CycleCameraPositions();
    }
}

std::string PlayerCamera::ViewName() const {
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size())) return "CHASE";
    const Transform* point = fixedCamPosition[static_cast<size_t>(index)].Get();
    std::string name = point ? point->gameObject()->name : "";
    // "TankView" reads "TANK".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "View") == 0)
        name.resize(name.size() - 4);
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name.empty() ? "VIEW " + std::to_string(index + 1) : name;
}

void PlayerCamera::LateUpdate() {
    FindTarget();
    // Where the camera looks is only ever seen (and heard: nothing listens headless).
    if (!target || !RenderSystem::FramesSeen()) return;
    switch (cameraMode) {
        case CameraMode::Chase:
            ChaseCamera();
            break;
        case CameraMode::Fixed:
            FixedCamera();
            break;
        case CameraMode::FirstPerson:
            FirstPersonCamera();
            break;
    }
}

void PlayerCamera::ChaseCamera() {
    Transform* t = target.Get();
    Transform* self = transform();
    const float targetYaw = t->eulerAngles().y;

    wantedHeight = t->position().y + height;
    currentHeight = self->position().y;
    currentRotationAngle = self->eulerAngles().y;
    // A look request set last frame keeps its angle; otherwise swing back behind the vehicle.
    if (!lookLeft && !lookRight && !lookBack) wantedRotationAngle = targetYaw;
    currentRotationAngle =
        Mathf::LerpAngle(currentRotationAngle, wantedRotationAngle, Blend(rotationDamping));
    currentHeight = Mathf::Lerp(currentHeight, wantedHeight, Blend(heightDamping));

    const Rigidbody* body = rigid.Get();
    const Vector3 velocity = body ? body->velocity() : Vec3::zero;
    float wantedDistance = distance;
    if (distanceBasedOnVelocity) wantedDistance += Vec3::Magnitude(velocity) * distanceMultiplier;
    currentDistance = Mathf::Lerp(currentDistance, wantedDistance, Blend(distanceZoomSpeed));

    currentRotation = Quat::Euler(0.0f, currentRotationAngle, 0.0f);
    velocityDir = t->InverseTransformDirection(velocity);

    // Later requests win: back over right, right over left.
    if (lookLeft) wantedRotationAngle = targetYaw - 90.0f;
    if (lookRight) wantedRotationAngle = targetYaw + 90.0f;
    if (lookBack) wantedRotationAngle = targetYaw + 180.0f;

    const Vector3 targetPosition = t->position();
    wantedPosition = Vector3(targetPosition.x, currentHeight, targetPosition.z);
    const Vector3 lookPoint = targetPosition + Vector3(0.0f, lookAtHeight, 0.0f);
    Vector3 at = wantedPosition - currentRotation * Vec3::forward * currentDistance;
    if (avoidObstacles) {
        const float length = Vec3::Distance(lookPoint, at);
        if (length > 1e-4f) {
            const float clear = ClearDistance(lookPoint, at);
            const float share = Mathf::Clamp01(clear / length);
            clearShare_ = share < clearShare_
                              ? share
                              : std::min(share, clearShare_ + Blend(collisionRecovery));
            at = lookPoint + (at - lookPoint) * clearShare_;
        }
    }
    self->SetPosition(at);
    self->LookAt(lookPoint);
}

float PlayerCamera::ClearDistance(const Vector3& pivot, const Vector3& wanted) const {
    const Vector3 line = wanted - pivot;
    const float length = Vec3::Magnitude(line);
    const Vector3 dir = line / length;
    // Solid things only: racers that pass through others (knocked out, respawning, ghosts),
    // water and the trigger markers do not push the camera.
    const int mask =
        Physics::DefaultRaycastLayers & ~Layers::GetMask({"IgnoreCollision", "Water", "Minimap"});
    Vector3 side = Vec3::Cross(Vec3::up, dir);
    if (Vec3::SqrMagnitude(side) < 1e-6f) side = Vec3::right;
    side = Vec3::Normalize(side);
    const Vector3 up = Vec3::Cross(dir, side);
    const Vector3 offsets[] = {Vec3::zero, side * collisionRadius, -side * collisionRadius,
                               up * collisionRadius, -up * collisionRadius};
    const Transform* own = target.Get() ? target->root() : nullptr;
    // The margin keeps the near plane off the surface that was hit.
    const float margin = 0.3f;
    float clear = length;
    for (const Vector3& offset : offsets) {
        RaycastHit hit;
        if (Physics::RaycastOutside(own, pivot + offset, dir, hit, length + margin, mask) &&
            hit.collider)
            clear = std::min(clear, hit.distance - margin);
    }
    // Another racer close to the lens, even off the line (riding alongside a little behind),
    // would fill the picture: keep the camera nearer the look point than that racer's back.
    // Racers only: the track's scenery is left out of the test.
    const int racerMask = mask & ~Layers::GetMask({"Track"});
    for (Collider* collider : Physics::OverlapSphere(wanted, racerClearance, racerMask)) {
        if (collider->isTrigger) continue;
        const Rigidbody* body = collider->attachedRigidbody();
        if (!body || body->isKinematic) continue;
        const Transform* root = collider->transform()->root();
        if (root == own) continue;
        const float along = Vec3::Dot(root->position() - pivot, dir);
        clear = std::min(clear, along - racerClearance);
    }
    // Never inside the followed vehicle itself: coming back from the camera, where does the
    // line leave the vehicle's own body?
    float outside = std::min(minCollisionDistance, length);
    for (const RaycastHit& hit : Physics::RaycastAll(wanted, -dir, length, mask))
        if (hit.collider && hit.collider->transform()->root() == own)
            outside = std::max(outside, std::min(length, length - hit.distance + margin));
    // The line may leave the body's box below its shell (the look point sits low in a car):
    // stay beyond the box's horizontal half-length as well.
    if (own)
        if (const auto* box = own->GetComponent<BoxCollider>()) {
            const float half = 0.5f * std::max(box->size.value().x, box->size.value().z) +
                               std::fabs(std::max(box->center.value().x, box->center.value().z));
            outside = std::max(outside, std::min(length, half + margin));
        }
    return std::max(clear, outside);
}

Transform* PlayerCamera::ViewPoint() const {
    if (index < 0 || index >= static_cast<int>(fixedCamPosition.size())) return nullptr;
    return fixedCamPosition[static_cast<size_t>(index)].Get();
}

void PlayerCamera::FixedCamera() {
    if (Transform* point = ViewPoint())
        transform()->SetPositionAndRotation(point->position(), point->rotation());
}

void PlayerCamera::FirstPersonCamera() {
    const float dt = Time::deltaTime;
    if (allowOrbit) {
        x += orbitX * xSpeed * dt;
        y -= orbitY * ySpeed * dt;
    }
    if (orbitX != 0.0f || orbitY != 0.0f) {
        autoSnapTimer = 0.0f;
    } else {
        autoSnapTimer += dt;
        if (autoSnapTimer >= kSnapDelay && autoSnapRotation) {
            x = Mathf::Lerp(x, 0.0f, Blend(kSnapRate));
            y = Mathf::Lerp(y, 0.0f, Blend(kSnapRate));
        }
    }
    y = ClampAngle(y, yMinLimit, yMaxLimit);
    x = ClampAngle(x, xMinLimit, xMaxLimit);

    Transform* point = ViewPoint();
    if (!point) return;
    transform()->SetPositionAndRotation(point->position(),
                                        point->rotation() * Quat::Euler(y, x, 0.0f));
}

void PlayerCamera::SwitchCameras() {
    index += 1;
    CycleCameraPositions();
}

void PlayerCamera::CycleCameraPositions() {
    const int count = static_cast<int>(fixedCamPosition.size());
    if (index >= 0 && index < count) {
        const Transform* point = fixedCamPosition[static_cast<size_t>(index)].Get();
        const auto* marker = point ? point->GetComponent<ChildCameraPosition>() : nullptr;
        cameraMode = marker && marker->mode == CameraMode::FirstPerson ? CameraMode::FirstPerson
                                                                       : CameraMode::Fixed;
        return;
    }
    // Past the last view point: back to the chase view, straight behind the vehicle. The chase
    // reads its yaw from the camera itself, so the camera is turned there too.
    if (Transform* t = target.Get()) {
        currentRotationAngle = t->eulerAngles().y;
        Vector3 euler = transform()->eulerAngles();
        transform()->SetEulerAngles(Vector3(euler.x, currentRotationAngle, euler.z));
    }
    cameraMode = CameraMode::Chase;
    index = -1;
    if (replayPlaying && replayPlaying())
        if (CameraManager* manager = CameraManager::instance.Get())
            manager->ActivateCinematicCamera();
}

float PlayerCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360.0f) angle += 360.0f;
    if (angle > 360.0f) angle -= 360.0f;
    return Mathf::Clamp(angle, min, max);
}

}  // namespace cameras
