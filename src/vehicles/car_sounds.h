#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/core.h"

namespace engine {
class AudioSource;
struct Collision;
}  // namespace engine

namespace vehicles {

/// A car's own sounds, next to its `CarDrive`: the engine note following the revs within the
/// gear and the throttle, a clunk at each gear change, the nitro hiss while nitro burns and a
/// crash at a point of impact, as loud as the impact was fast.
class CarSounds : public engine::Component {
    ENGINE_COMPONENT(CarSounds)
  public:
    engine::Ref<engine::AudioSource> engineAudioSource, nitroAudioSource;
    engine::AudioClipPtr engineSound, nitroSound, gearShiftSound;
    std::vector<engine::AudioClipPtr> crashSounds;
    /// Engine pitch at the bottom of a gear and at its top.
    float minPitch = 0.7f, maxPitch = 1.8f;
    /// Engine volume off the throttle and flat out.
    float idleVolume = 0.55f, fullVolume = 1.0f;

    /// Engine pitch for `speedKph` in `gear` (1-based) of `gears` even bands up to
    /// `topSpeedKph`, with `throttle` 0..1 lifting the revs a little (the clutch slips).
    float EnginePitch(float speedKph, int gear, int gears, float topSpeedKph, float throttle) const;
    /// Crash volume 0..1 for an impact at `impactKph`: silent up to 5, full from 100.
    static float CrashVolume(float impactKph);

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

  private:
    int lastGear_ = 0;
};

/// Adds a `CarSounds` with an engine and a nitro source under `root` (a car built by
/// `BuildCar`) and returns it.
CarSounds* AddCarSounds(engine::GameObject* root);

}  // namespace vehicles
