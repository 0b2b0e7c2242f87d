#include "audio/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "data/pref_keys.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/platform/prefs.h"

namespace audio {

using namespace engine;

void SoundManager::Awake() {
    instance = this;
    AudioSource* source = GetComponent<AudioSource>();
    if (!source) {
        // The interface sounds need a source; a scene built without one still gets them.
        source = gameObject()->AddComponent<AudioSource>();
        source->playOnAwake = false;
    }
    audioSource = source;
    SetVolume();
}

void SoundManager::Start() {
    if (musicStart == MusicStart::Immediate) StartMusic();
}

void SoundManager::OnDestroy() {
    // Another manager may have put itself in `instance` since; clearing only our own entry keeps
    // that one reachable.
    if (instance == this) instance = nullptr;
}

void SoundManager::SetVolume() {
    float volume =
        Prefs::HasKey(data::kMasterVolume) ? Prefs::GetFloat(data::kMasterVolume, 1.0f) : 1.0f;
    AudioListener::SetVolume(volume);
    ApplyLevels();
}

float SoundManager::StoredLevel(const char* key) {
    const float level = Prefs::GetFloat(key, 1.0f);
    return std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f;
}

void SoundManager::ApplyLevels() {
    AudioListener::SetEffectsVolume(StoredLevel(data::kEffectsVolume));
    musicLevel_ = StoredLevel(data::kMusicVolume);
    if (AudioSource* source = bgmAudio.Get()) source->SetVolume(musicVolume * musicLevel_);
}

void SoundManager::StartMusic() {
    if (backgroundMusic.empty()) return;
    GameObject* music = GameObject::Create("Background Music");
    AudioSource* source = music->AddComponent<AudioSource>();
    source->playOnAwake = false;
    // A single track loops for ever; with several, the update picks the next at each end.
    source->loop = backgroundMusic.size() == 1;
    source->spatialBlend = 0.0f;
    source->music = true;
    source->SetVolume(musicVolume * musicLevel_);
    bgmAudio = source;
    const int count = static_cast<int>(backgroundMusic.size());
    PlayMusicTrack(playMode == PlayMode::Random ? Random::Range(0, count) : 0);
}

void SoundManager::PlayMusicTrack(int index) {
    AudioSource* source = bgmAudio.Get();
    // An index outside the list leaves the music source and lastIndex as they are.
    if (!source || index < 0 || index >= static_cast<int>(backgroundMusic.size())) return;
    source->SetClip(backgroundMusic[static_cast<size_t>(index)]);
    source->Play();
    lastIndex = index;
}

void SoundManager::NewRandomTrack() {
    const int count = static_cast<int>(backgroundMusic.size());
    if (count == 0) return;
    int index = Random::Range(0, count);
    // Draws again until the track differs from the last one. With a single track every draw would
    // repeat it, so the count check keeps this loop from running for ever.
    while (index == lastIndex && count >= 2)
        index = Random::Range(0, count);
    PlayMusicTrack(index);
}

void SoundManager::Update() {
    AudioSource* source = bgmAudio.Get();
    if (!source) return;
    if (!source->isPlaying()) {
        if (playMode == PlayMode::Random) {
            NewRandomTrack();
        } else {
            trackIndex += 1;
            if (trackIndex >= static_cast<int>(backgroundMusic.size())) trackIndex = 0;
            PlayMusicTrack(trackIndex);
        }
    }
    source->SetVolume(musicVolume * musicLevel_);
}

void SoundManager::PlayDefaultSound(const AudioClipPtr& clip) {
    AudioSource* source = audioSource.Get();
    if (!source) return;
    // PlaySound may have left this shared source at full 3D, so the blend is set back to flat
    // before each default sound.
    source->spatialBlend = 0.0f;
    source->PlayOneShot(clip);
}

void SoundManager::PlaySound(const std::string& name, bool sound2D) {
    AudioSource* source = audioSource.Get();
    if (!source) return;
    source->spatialBlend = sound2D ? 0.0f : 1.0f;
    for (const auto& entry : additionalGameSounds)
        if (entry.soundName == name) source->PlayOneShot(entry.sound);
}

void SoundManager::PlaySoundAtLocation(const std::string& name, const Vector3& location) {
    if (AudioSource* source = audioSource.Get()) source->spatialBlend = 1.0f;
    for (const auto& entry : additionalGameSounds)
        if (entry.soundName == name) AudioSource::PlayClipAtPoint(entry.sound, location);
}

void SoundManager::PlayClip(const AudioClipPtr& clip, const Vector3& position, float volume,
                            float minDistance) {
    if (!clip) return;
    GameObject* go = GameObject::Create("One shot audio");
    go->transform()->SetPosition(position);
    AudioSource* source = go->AddComponent<AudioSource>();
    source->playOnAwake = false;
    source->spatialBlend = 1.0f;
    source->SetClip(clip);
    source->SetVolume(volume);
    source->minDistance = minDistance;
    source->Play();
    // The object has to last as long as its sound, so its removal is delayed by the clip's length.
    Destroy(go, clip->length());
}

}  // namespace audio
