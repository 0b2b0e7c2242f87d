#include "engine/audio/audio_listener.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {
namespace {
float gVolume = 1.0f;
float gEffectsVolume = 1.0f;
/// Enabled listeners, oldest first. Each removes itself when disabled or deleted.
std::vector<AudioListener*>& Enabled() {
    static std::vector<AudioListener*> list;
    return list;
}
}  // namespace

AudioListener::~AudioListener() {
    std::erase(Enabled(), this);
}

AudioListener* AudioListener::Active() {
    return Enabled().empty() ? nullptr : Enabled().back();
}

float AudioListener::volume() {
    return gVolume;
}

void AudioListener::SetVolume(float volume) {
    gVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float AudioListener::effectsVolume() {
    return gEffectsVolume;
}

void AudioListener::SetEffectsVolume(float volume) {
    gEffectsVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void AudioListener::OnEnable() {
    // Removing first keeps a listener from being listed twice and moves a re-enabled one to the
    // end, making it the active one.
    std::erase(Enabled(), this);
    Enabled().push_back(this);
}

void AudioListener::OnDisable() {
    std::erase(Enabled(), this);
}

}  // namespace engine
