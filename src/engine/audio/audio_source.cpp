#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace engine {

AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      loop(other.loop),
      spatialBlend(other.spatialBlend),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      playOnAwake(other.playOnAwake),
      mute(other.mute),
      music(other.music),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      removeWhenDone_(other.removeWhenDone_) {}

AudioSource::~AudioSource() {
    ReleaseVoices();
}

// Stops every voice, then unregisters, so the system keeps no pointer to a source that is going
// away. A start time set for the next Play survives; Stop clears it separately.
void AudioSource::ReleaseVoices() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys) return;
    if (voices_.main) sys->StopVoice(voices_.main);
    for (const auto& o : voices_.oneShots)
        sys->StopVoice(o.id);
    voices_.main = 0;
    voices_.oneShots.clear();
    voices_.paused = false;
    sys->Unregister(this);
}

void AudioSource::Play() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys) return;
    if (!isActiveAndEnabled()) {
        Log::Warning(Str("Can not play a disabled audio source on '", gameObject()->name, "'"));
        return;
    }
    if (voices_.main) sys->StopVoice(voices_.main);
    voices_.main = 0;
    // One-shots held by Pause must run again here: once the flag is cleared, UnPause returns early
    // and would leave them held.
    if (voices_.paused)
        for (const auto& o : voices_.oneShots)
            sys->PauseVoice(o.id, false);
    voices_.paused = false;
    // The stored start time serves one Play only; the next begins at zero unless SetTime stores
    // another.
    const float start = voices_.startTime;
    voices_.startTime = 0.0f;
    if (!clip_) return;
    voices_.main = sys->StartVoice(*this, clip_, 1.0f, start, loop);
}

void AudioSource::Stop() {
    ReleaseVoices();
    voices_.startTime = 0.0f;
}

void AudioSource::Pause() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys || voices_.paused) return;
    if (voices_.main) sys->PauseVoice(voices_.main, true);
    for (const auto& o : voices_.oneShots)
        sys->PauseVoice(o.id, true);
    voices_.paused = true;
}

void AudioSource::UnPause() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys || !voices_.paused) return;
    if (voices_.main) sys->PauseVoice(voices_.main, false);
    for (const auto& o : voices_.oneShots)
        sys->PauseVoice(o.id, false);
    voices_.paused = false;
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volumeScale) {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys || !clip) return;
    if (!isActiveAndEnabled()) {
        Log::Warning(Str("Can not play a disabled audio source on '", gameObject()->name, "'"));
        return;
    }
    // Scales above 1 are kept; the system clamps the product, so volume 0.5 at scale 3 plays at
    // 1.0.
    const float scale = std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f;
    if (uint32_t id = sys->StartVoice(*this, clip, scale, 0.0f, false))
        voices_.oneShots.push_back({id, scale});
}

bool AudioSource::isPlaying() const {
    AudioSystem* sys = AudioSystem::Current();
    // A paused voice can still count as active in the backend, so the flag is tested too.
    return sys && voices_.main && !voices_.paused && sys->IsVoiceActive(voices_.main);
}

bool AudioSource::isPlayingOneShots() const {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys || voices_.paused) return false;
    return std::any_of(voices_.oneShots.begin(), voices_.oneShots.end(),
                       [&](const auto& o) { return sys->IsVoiceActive(o.id); });
}

void AudioSource::SetClip(const AudioClipPtr& clip) {
    if (clip == clip_) return;
    // The running voice belongs to the old clip, and so does a stored start time, so both are
    // dropped.
    if (AudioSystem* sys = AudioSystem::Current(); sys && voices_.main) {
        sys->StopVoice(voices_.main);
        voices_.main = 0;
    }
    clip_ = clip;
    voices_.startTime = 0.0f;
}

void AudioSource::SetVolume(float volume) {
    if (std::isfinite(volume)) volume_ = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch) {
    if (std::isfinite(pitch)) pitch_ = std::clamp(pitch, 0.0f, 3.0f);
}

float AudioSource::time() const {
    AudioSystem* sys = AudioSystem::Current();
    if (sys && voices_.main) return sys->VoiceTime(voices_.main);
    return voices_.startTime;
}

void AudioSource::SetTime(float seconds) {
    if (!std::isfinite(seconds)) return;
    const float length = clip_ ? clip_->length() : 0.0f;
    // Without a clip the length is 0, so any time becomes 0.
    seconds = std::clamp(seconds, 0.0f, length);
    AudioSystem* sys = AudioSystem::Current();
    if (sys && voices_.main)
        sys->SetVoiceTime(voices_.main, seconds);
    else
        voices_.startTime = seconds;
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    ReleaseVoices();
}

GameObject* AudioSource::PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position,
                                         float volume) {
    if (!clip) return nullptr;
    GameObject* go = GameObject::Create("One shot audio");
    go->transform()->SetPosition(position);
    auto* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 1.0f;
    // Tells the system's Reap to destroy the whole object once its voices have ended.
    source->removeWhenDone_ = true;
    source->SetClip(clip);
    source->SetVolume(volume);
    source->Play();
    // Without a free voice nothing will ever end it, so it goes now.
    if (!source->voices_.main) Destroy(go);
    return go;
}

}  // namespace engine
