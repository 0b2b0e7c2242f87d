#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {
namespace {
AudioSystem* gCurrent = nullptr;
}

std::unique_ptr<AudioSystem> AudioSystem::Create(Output output, int loopbackRate) {
    std::string why;
    if (output == Output::Device) {
        std::string name;
        if (auto device = OpenOpenAlDevice(&name, &why))
            return std::unique_ptr<AudioSystem>(
                new AudioSystem(std::move(device), Output::Device, "OpenAL: " + name));
        Log::Info(Str("Sound: ", why, "; the game plays on without sound"));
    } else if (output == Output::Loopback) {
        if (auto loopback = OpenOpenAlLoopback(loopbackRate, &why))
            return std::unique_ptr<AudioSystem>(
                new AudioSystem(std::move(loopback), Output::Loopback, "OpenAL loopback"));
        Log::Info(Str("Sound: ", why, "; mixing silently instead"));
    }
    // Reached when silence was asked for or the wanted output failed to open, so the caller always
    // gets a system.
    return std::unique_ptr<AudioSystem>(
        new AudioSystem(CreateSilentMixer(), Output::Silent, "silent"));
}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend, Output output, std::string name)
    : backend_(std::move(backend)), output_(output), outputName_(std::move(name)) {
    gCurrent = this;
    // A new game starts at full volume until its settings say otherwise.
    AudioListener::SetVolume(1.0f);
    AudioListener::SetEffectsVolume(1.0f);
    backend_->SetMasterGain(1.0f);
}

AudioSystem::~AudioSystem() {
    // Sources can outlive the system, so their ids are cleared; a later system would otherwise be
    // handed ids it never gave out.
    for (AudioSource* s : sources_) {
        s->voices_.main = 0;
        s->voices_.oneShots.clear();
        s->voices_.registered = false;
    }
    sources_.clear();
    backend_.reset();
    // A newer system may have become current already and must stay so.
    if (gCurrent == this) gCurrent = nullptr;
}

AudioSystem* AudioSystem::Current() {
    return gCurrent;
}

bool AudioSystem::RenderSamples(float* out, int frames) {
    if (output_ != Output::Loopback) return false;
    Sync();
    return backend_->Render(out, frames);
}

// Without an active listener, sounds are heard from the origin with no rotation.
AudioSystem::ListenerPose AudioSystem::CurrentListener() const {
    ListenerPose pose;
    if (AudioListener* l = AudioListener::Active()) {
        pose.position = l->transform()->position();
        pose.rotation = l->transform()->rotation();
    }
    return pose;
}

VoiceParams AudioSystem::ParamsFor(const AudioSource& source, const ListenerPose& listener,
                                   float volumeScale, bool loop) const {
    VoiceParams p;
    p.pitch = source.pitch();
    p.loop = loop;
    const float level = source.music ? 1.0f : AudioListener::effectsVolume();
    p.gain = source.mute ? 0.0f : std::clamp(source.volume() * volumeScale * level, 0.0f, 1.0f);
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return p;

    const Vector3 offset = source.transform()->position() - listener.position;
    const float distance = glm::length(offset);
    const float minD = std::max(0.0f, source.minDistance);
    const float maxD = std::max(minD, source.maxDistance);
    float fade = 1.0f;
    if (distance > minD) fade = minD / std::min(distance, maxD);
    p.gain *= 1.0f + (fade - 1.0f) * blend;

    // The listener's frame is left-handed with +z ahead; OpenAL looks down -z.
    const Vector3 ahead(0.0f, 0.0f, -1.0f);
    Vector3 local = glm::inverse(listener.rotation) * offset;
    Vector3 toward = distance > 1e-4f ? Vector3(local.x, local.y, -local.z) / distance : ahead;
    Vector3 direction = ahead + (toward - ahead) * blend;
    float len = glm::length(direction);
    // Exactly behind at a partial blend cancels out; hear it from behind then.
    p.direction = len > 1e-4f ? direction / len : toward;
    return p;
}

float AudioSystem::OutputGain(const AudioSource& source) const {
    return ParamsFor(source, CurrentListener(), 1.0f, source.loop).gain * AudioListener::volume();
}

int AudioSystem::activeVoiceCount() const {
    return backend_->ActiveCount();
}

void AudioSystem::PollInput() {
    // Sound runs on real time: a paused game (time scale 0) keeps its music going.
    backend_->Advance(Time::unscaledDeltaTime);
    // Must follow the advance, so voices that ended in this step are gone before game code asks.
    Reap();
}

void AudioSystem::UpdateAudio(float) {
    Sync();
}

void AudioSystem::Reap() {
    std::vector<AudioSource*> keep;
    keep.reserve(sources_.size());
    std::vector<GameObject*> finished;
    for (AudioSource* s : sources_) {
        auto& v = s->voices_;
        if (v.main && !backend_->IsActive(v.main)) {
            // An ended voice can still hold backend resources until it is stopped.
            backend_->Stop(v.main);
            v.main = 0;
            v.paused = false;
        }
        std::erase_if(v.oneShots, [&](const AudioSource::Voices::OneShot& o) {
            if (backend_->IsActive(o.id)) return false;
            backend_->Stop(o.id);
            return true;
        });
        const bool silent = v.main == 0 && v.oneShots.empty();
        if (silent && s->removeWhenDone_ && !s->gameObject()->IsPendingDestroy())
            finished.push_back(s->gameObject());
        if (silent)
            v.registered = false;
        else
            keep.push_back(s);
    }
    sources_.swap(keep);
    // Destroying waits until the list is rebuilt, because a source going away can call Unregister,
    // which edits sources_.
    for (GameObject* go : finished)
        Destroy(go);
}

void AudioSystem::Sync() {
    if (!backend_->PlacesVoices()) {
        // Nothing hears where the sounds are: only what moves the voices' clocks goes out.
        for (AudioSource* s : sources_) {
            auto& v = s->voices_;
            VoiceParams p;
            p.pitch = s->pitch();
            if (v.main) {
                p.loop = s->loop;
                backend_->Update(v.main, p);
            }
            p.loop = false;
            for (const auto& o : v.oneShots)
                backend_->Update(o.id, p);
        }
        return;
    }
    const ListenerPose listener = CurrentListener();
    for (AudioSource* s : sources_) {
        auto& v = s->voices_;
        if (v.main) backend_->Update(v.main, ParamsFor(*s, listener, 1.0f, s->loop));
        for (const auto& o : v.oneShots)
            backend_->Update(o.id, ParamsFor(*s, listener, o.volumeScale, false));
    }
    backend_->SetMasterGain(AudioListener::volume());
}

uint32_t AudioSystem::StartVoice(AudioSource& source, const AudioClipPtr& clip, float volumeScale,
                                 float startTime, bool loop) {
    // Sync sends the volume only at the end of a frame, so a voice started earlier would begin at
    // the old one.
    backend_->SetMasterGain(AudioListener::volume());
    uint32_t id =
        backend_->Start(clip, startTime, ParamsFor(source, CurrentListener(), volumeScale, loop));
    if (id) Register(&source);
    return id;
}

void AudioSystem::StopVoice(uint32_t voice) {
    backend_->Stop(voice);
}
void AudioSystem::PauseVoice(uint32_t voice, bool paused) {
    backend_->Pause(voice, paused);
}
bool AudioSystem::IsVoiceActive(uint32_t voice) const {
    return backend_->IsActive(voice);
}
float AudioSystem::VoiceTime(uint32_t voice) const {
    return backend_->Time(voice);
}
void AudioSystem::SetVoiceTime(uint32_t voice, float seconds) {
    backend_->SetTime(voice, seconds);
}

void AudioSystem::Register(AudioSource* source) {
    // The flag keeps a source with several voices listed once, so Reap and Sync handle it once.
    if (source->voices_.registered) return;
    source->voices_.registered = true;
    sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    if (!source->voices_.registered) return;
    source->voices_.registered = false;
    std::erase(sources_, source);
}

}  // namespace engine
