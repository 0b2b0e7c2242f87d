#pragma once

#include <functional>
#include <vector>

#include "cameras/camera_mode.h"
#include "engine/core/core.h"

namespace engine {
class Rigidbody;
}

namespace cameras {

/// The player's camera. It finds the vehicle tagged "Player" and shows it in a damped chase
/// view whose distance grows with speed and which can look left, right or back; in fixed views
/// at the vehicle's view points; or in first-person views at view points, turned by the orbit
/// input and snapping back to straight ahead when left alone. It places itself after all
/// per-frame updates on scaled time, so it holds still while the game is paused.
/// Lengths in metres, angles in degrees, rates per second.
class PlayerCamera : public engine::Component {
    ENGINE_COMPONENT(PlayerCamera)
  public:
    CameraMode cameraMode = CameraMode::Chase;
    /// The followed vehicle's body, taken with the target.
    engine::Ref<engine::Rigidbody> rigid;
    /// The followed vehicle.
    engine::Ref<engine::Transform> target;
    /// Chase distance behind the vehicle at rest.
    float distance = 5.0f;
    /// Chase height above the vehicle's origin.
    float height = 1.5f;
    /// The chase view aims this far above the vehicle's origin.
    float lookAtHeight = 0.5f;
    float heightDamping = 5.0f;
    float rotationDamping = 2.5f;
    float distanceZoomSpeed = 5.0f;
    /// Extra chase distance per m/s of the vehicle's speed.
    float distanceMultiplier = 0.05f;
    bool distanceBasedOnVelocity = true;
    float currentDistance = 0.0f;
    float wantedRotationAngle = 0.0f;
    float wantedHeight = 0.0f;
    float currentRotationAngle = 45.0f;
    float currentHeight = 0.0f;
    engine::Quaternion currentRotation{1, 0, 0, 0};
    engine::Vector3 wantedPosition{0.0f};
    /// The vehicle's velocity in its own axes, m/s; refreshed by every chase update.
    engine::Vector3 velocityDir{0.0f};
    /// Look requests, written by the player's input every frame and cleared when it stops.
    /// Back wins over right, right over left.
    bool lookLeft = false;
    bool lookRight = false;
    bool lookBack = false;
    /// First-person turn rate per unit of orbit input, degrees per second.
    float xSpeed = 100.0f;
    float ySpeed = 100.0f;
    /// First-person pitch limits.
    float yMinLimit = -20.0f;
    float yMaxLimit = 30.0f;
    /// First-person yaw limits.
    float xMinLimit = -60.0f;
    float xMaxLimit = 60.0f;
    /// First-person yaw and pitch offsets in use; kept across view changes.
    float x = 0.0f;
    float y = 0.0f;
    bool allowOrbit = true;
    /// Return an idle first-person view to straight ahead after a second.
    bool autoSnapRotation = true;
    /// Orbit input axes, written by the player's input every frame.
    float orbitX = 0.0f;
    float orbitY = 0.0f;
    /// Seconds since the last non-zero orbit input.
    float autoSnapTimer = 0.0f;
    /// Keep the chase view clear: rays from the vehicle's look point to the camera, one down
    /// the middle and four `collisionRadius` metres around it, pull the camera in front of
    /// anything solid (walls, the land, other racers) on the way; it eases back out at
    /// `collisionRecovery` of the way per second once the view is clear.
    bool avoidObstacles = true;
    float collisionRadius = 0.45f;
    /// Metres around the camera within which another racer pulls it in, to stay this far in
    /// front of that racer.
    float racerClearance = 2.5f;
    /// The nearest the camera comes to the look point, metres.
    float minCollisionDistance = 1.2f;
    float collisionRecovery = 1.5f;
    /// The view points found on the vehicle, in hierarchy order.
    std::vector<engine::Ref<engine::Transform>> fixedCamPosition;
    /// Current view point; -1 is the chase view.
    int index = -1;

    /// Whether a replay is playing back. The replay player installs it while it exists; unset,
    /// no replay is playing.
    static inline std::function<bool()> replayPlaying;

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    /// Steps to the next view (during a replay the step past the last view point goes to the
    /// cinematic camera).
    void SwitchCameras();
    /// Applies `index`, already advanced by the caller: a view point, or past the last one the
    /// chase view again.
    void CycleCameraPositions();
    /// What the player reads of the current view: "CHASE", or the view point's name without
    /// "View" in capitals ("TANK").
    std::string ViewName() const;
    /// `angle` brought once into -360..360 and clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);

  private:
    void FindTarget();
    void ChaseCamera();
    void FixedCamera();
    void FirstPersonCamera();
    /// The view point at `index`, or null when there is none.
    engine::Transform* ViewPoint() const;
    /// How far from `pivot` towards `wanted` the view is clear of solid objects other than
    /// the followed vehicle.
    float ClearDistance(const engine::Vector3& pivot, const engine::Vector3& wanted) const;
    /// Share of the pivot-to-camera line in use, 0..1: in at once, out gradually.
    float clearShare_ = 1.0f;
};

}  // namespace cameras
