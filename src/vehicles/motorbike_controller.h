#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/core.h"
#include "vehicles/speed_unit.h"

namespace engine {
class AudioSource;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace vehicles {

class DriftFlag;
class Wheels;

/// The motorbike: turns throttle, brake, steer and nitro into torque on the rear wheel
/// collider, steering of the front one and forces on the body; limits the speed; picks the
/// displayed gear; leans the chassis into turns (the body itself never rolls); spins the visual
/// wheels; tells the wheels when they slip; plays engine, nitro and crash sounds.
///
/// Every frame: gear, engine sound, slip detection, wheel visuals, `currentSpeed`.
/// Every physics step: drive, speed limiter, wheel visuals, downforce, chassis lean,
/// `velocityDir`.
class Motorbike_Controller : public engine::Component {
    ENGINE_COMPONENT(Motorbike_Controller)
  public:
    /// Unit of every speed field below.
    SpeedUnit _speedUnit = SpeedUnit::MPH;
    engine::Ref<engine::Transform> frontWheelTransform, rearWheelTransform;
    /// Built at start: front, rear.
    std::vector<engine::Ref<engine::Transform>> wheeltransformList;
    engine::Ref<engine::WheelCollider> frontWheelCollider, rearWheelCollider;
    /// Built at start: front, rear.
    std::vector<engine::Ref<engine::WheelCollider>> wheelcolliderList;
    /// Built at start: the `Wheels` of the front, then the rear collider.
    std::vector<engine::Ref<Wheels>> wheelsComponent;
    /// Slip beyond which a wheel smokes and marks (forward: ratio, sideways: radians).
    float forwardSlipLimit = 0.4f;
    float sidewaySlipLimit = 0.35f;
    /// Rear motor torque at full throttle, N·m.
    float engineTorque = 1000.0f;
    /// Rear brake torque at full brake, N·m.
    float brakeTorque = 1000.0f;
    /// Largest front steer angle, degrees.
    float maxSteerAngle = 30.0f;
    /// Speed limit without nitro, in `_speedUnit`; raised while nitro burns.
    float topSpeed = 150.0f;
    /// Extra forward force while accelerating below the limit, N.
    float boost = 2000.0f;
    /// Speed in `_speedUnit`, rounded (halves to even).
    float currentSpeed = 0.0f;
    /// Steer angle available at the current speed, degrees.
    float currentSteerAngle = 0.0f;
    /// Backward force while braking, N.
    float brakeForce = 8000.0f;
    /// Size of the gear table (at least 2).
    int numberOfGears = 6;
    /// Displayed gear, 1 .. numberOfGears - 1.
    int currentGear = 1;
    /// Upper speed of each gear, in `_speedUnit`.
    std::vector<float> gearSpeeds;
    engine::Ref<engine::Rigidbody> rigid;
    /// Centre of mass in the body's unscaled local space, metres.
    engine::Vector3 centerOfMass{0.0f};
    /// Downforce per m/s of speed, N.
    float downforce = 100.0f;
    /// Lean per rad/s of yaw rate (degrees), largest lean (degrees), and how fast the lean
    /// follows (per second).
    float leanAmount = 60.0f;
    float maxLeanAngle = 40.0f;
    float leanDamping = 2.5f;
    /// Share of each yaw change turned into velocity direction, 0..1.
    float steerHelper = 0.5f;
    /// Rear sideways grip is `traction` + 1.
    float traction = 0.5f;
    /// Current chassis lean, degrees; positive rolls the chassis about its forward axis.
    float lean = 0.0f;
    engine::Ref<engine::AudioSource> engineAudioSource, nitroAudioSource;
    engine::AudioClipPtr engineSound, nitroSound;
    /// Played over the engine at each gear change; may be absent.
    engine::AudioClipPtr gearShiftSound;
    std::vector<engine::AudioClipPtr> crashSounds;
    /// While false the drive step does nothing.
    bool controllable = false;
    /// Set by the drive step while braking drives the bike backwards.
    bool reversing = false;
    bool enableSlipstream = false;
    bool enableNitro = false;
    /// Nitro control held.
    bool usingNitro = false;
    /// The object that leans (visual body and rider); may be absent.
    engine::Ref<engine::GameObject> chassis;
    engine::Ref<engine::GameObject> handlebars;
    /// Shown while braking; may be absent.
    engine::Ref<engine::GameObject> brakelightGroup;
    /// Current limit in `_speedUnit`: `topSpeed`, or 10 while reversing.
    float speedLimit = 0.0f;
    /// The body's velocity in its own axes, m/s, as of the end of the last physics step.
    engine::Vector3 velocityDir{0.0f};
    /// Yaw at the last steering-help step, degrees.
    float currentRotation = 0.0f;
    /// `topSpeed` as set up; restored when nitro stops.
    float topspeedCache = 0.0f;
    /// Height of the slipstream ray above the body's origin, metres.
    float slipstreamRayHeight = 0.5f;
    float slipstreamRayLength = 20.0f;
    /// m/s² while in another racer's slipstream.
    float slipstreamStrength = 2.5f;
    /// m/s² while nitro burns.
    float nitroStrength = 5.0f;
    /// Capacity regained / burnt per second.
    float nitroRegenerationRate = 0.1f;
    float nitroDepletionRate = 0.25f;
    /// Nitro left, 0..1.
    float nitroCapacity = 1.0f;
    /// Added to `topSpeed` while nitro burns.
    float nitroAddedSpeed = 20.0f;
    float nitroTopSpeed = 0.0f;
    /// Parent of the nitro flame particle systems; may be absent.
    engine::Ref<engine::GameObject> nitroGroup;
    /// Throttle 0..1.
    float motorInput = 0.0f;
    /// Brake 0..1; at a standstill it reverses.
    float brakeInput = 0.0f;
    /// Steer, negative left, positive right.
    float steerInput = 0.0f;

    /// Set by the replay while it plays back every racer, and by the ghost while it plays this
    /// vehicle: the chassis then keeps the rotation playback gives it.
    bool replayPlaying = false;
    bool ghostPlaying = false;

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

    /// m/s to `_speedUnit`.
    float UnitFactor() const;
    /// Volume of a crash at `speed` (in `_speedUnit`): 0 at 5 and below, 1 at 100 and above.
    static float CrashVolume(float speed);

  private:
    engine::CachedComponent<DriftFlag> driftFlag_;
    void GearChange();
    void EngineSound();
    void SlipDetection();
    void WheelVisuals(float dt);
    void Drive();
    void SpeedLimiter();
    void Downforce();
    void ChassisLean();
    void SteerHelper();
    void Slipstream();
    void Nitro();
};

}  // namespace vehicles
