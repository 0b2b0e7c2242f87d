/*
 * Turns a car's speed, gear and throttle into an engine note, gear clunks, a nitro hiss and crash
 * sounds. AddCarSounds makes the two audio sources, and Start puts the clips on them, so the clips
 * must be assigned in between. Update then eases pitch and volume from their last values, while
 * OnCollisionEnter works from the impact alone.
 */
#include "vehicles/car_sounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "vehicles/car_controller.h"
#include "vehicles/car_drive.h"
#include "vehicles/car_physics_controller.h"
#include "vehicles/crash_sound.h"

namespace vehicles {

using namespace engine;

namespace {

constexpr float kMsToKph = 3.6f;

void SetUpLoop(AudioSource* source, const AudioClipPtr& clip, bool play) {
    if (!source) return;
    source->SetClip(clip);
    source->loop = true;
    source->spatialBlend = 1.0f;
    source->minDistance = 3.0f;
    if (play && clip)
        source->Play();
    else
        source->Stop();
}

}  // namespace

float CarSounds::EnginePitch(float speedKph, int gear, int gears, float topSpeedKph,
                             float throttle) const {
    // An empty gear table gives 0 here; raising it to 1 avoids a division by zero and keeps the
    // bounds of the clamp below in order.
    gears = std::max(gears, 1);
    // With a top speed of 200 and 5 gears a band is 40 wide: 100 km/h in gear 3 gives (100 - 80) /
    // 40 = 0.5 revs, a pitch of 1.25 with the default range.
    const float band = std::max(topSpeedKph, 1.0f) / static_cast<float>(gears);
    gear = std::clamp(gear, 1, gears);
    // Revs climb through each band and drop back at the next gear; the last gear runs on.
    float revs = (std::fabs(speedKph) - band * static_cast<float>(gear - 1)) / band;
    revs = std::clamp(revs, 0.0f, 1.0f);
    // The larger of the two wins, so throttle matters only low in a gear: full throttle at a
    // standstill gives 0.15 revs.
    revs = std::max(revs, 0.15f * Mathf::Clamp01(throttle));
    return Mathf::Lerp(minPitch, maxPitch, revs);
}

float CarSounds::CrashVolume(float impactKph) {
    return Mathf::InverseLerp(5.0f, 100.0f, impactKph);
}

void CarSounds::Start() {
    SetUpLoop(engineAudioSource.Get(), engineSound, true);
    SetUpLoop(nitroAudioSource.Get(), nitroSound, false);
    // Starting from the current gear keeps the first Update from playing a clunk.
    if (auto* drive = GetComponent<CarDrive>()) lastGear_ = drive->gear;
}

void CarSounds::Update() {
    auto* drive = GetComponent<CarDrive>();
    auto* body = GetComponent<Rigidbody>();
    if (!drive || !body) return;
    float throttle = 0.0f;
    bool nitro = false;
    if (auto* car = GetComponent<Car_Controller>(); car && car->controllable) {
        throttle = car->motorInput;
        nitro = car->usingNitro && drive->nitroCapacity > 0.0f && throttle > 0.0f;
    }
    // Where both controllers are present and active, this throttle replaces the one above.
    if (auto* car = GetComponent<CarPhysicsController>(); car && car->canControl)
        throttle = car->throttleInput;
    // NaN would pass through the clamp and into values that are eased from their own last state.
    if (!std::isfinite(throttle)) throttle = 0.0f;
    throttle = Mathf::Clamp01(throttle);

    const float speedKph = Vec3::Magnitude(body->velocity()) * kMsToKph;
    const int gears = static_cast<int>(drive->settings.gearRatios.size());
    if (AudioSource* engine = engineAudioSource.Get()) {
        const float pitch =
            EnginePitch(speedKph, drive->gear, gears, drive->settings.topSpeedKph, throttle);
        // Eased, so a gear change drops the note quickly but not in one frame.
        engine->SetPitch(Mathf::MoveTowards(engine->pitch(), pitch, 4.0f * Time::deltaTime));
        engine->SetVolume(Mathf::MoveTowards(engine->volume(),
                                             Mathf::Lerp(idleVolume, fullVolume, throttle),
                                             3.0f * Time::deltaTime));
        if (drive->gear != lastGear_ && gearShiftSound && !drive->reversing)
            engine->PlayOneShot(gearShiftSound, 0.8f);
    }
    // Updated even when no clunk was played, so a change made in reverse is not heard later.
    lastGear_ = drive->gear;

    if (AudioSource* hiss = nitroAudioSource.Get(); hiss && nitroSound) {
        if (nitro) {
            if (!hiss->isPlaying()) hiss->Play();
            hiss->SetVolume(Mathf::MoveTowards(hiss->volume(), 1.0f, 4.0f * Time::deltaTime));
        } else if (hiss->isPlaying()) {
            // From full volume the fade takes half a second. Nitro used again before it ends
            // raises the volume from where it is, without restarting the clip.
            hiss->SetVolume(hiss->volume() - 2.0f * Time::deltaTime);
            if (hiss->volume() <= 0.0f) hiss->Stop();
        }
    }
}

void CarSounds::OnCollisionEnter(const Collision& collision) {
    const float impactKph = Vec3::Magnitude(collision.relativeVelocity) * kMsToKph;
    const float volume = CrashVolume(impactKph);
    if (volume <= 0.0f) return;
    for (const ContactPoint& contact : collision.contacts)
        PlayCrashSound(crashSounds, contact.point, volume);
}

CarSounds* AddCarSounds(GameObject* root) {
    auto* sounds = root->AddComponent<CarSounds>();
    for (const char* name : {"EngineSound", "NitroSound"}) {
        GameObject* go = GameObject::Create(name, root->transform());
        go->layer = root->layer;
        auto* source = go->AddComponent<AudioSource>();
        // Start decides what plays, once the clips are set.
        source->playOnAwake = false;
        (std::string(name) == "EngineSound" ? sounds->engineAudioSource
                                            : sounds->nitroAudioSource) = source;
    }
    return sounds;
}

}  // namespace vehicles
