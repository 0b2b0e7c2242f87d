#pragma once

#include "engine/core/component.h"

namespace engine {

/// The ears of the scene: sounds are heard from its object's position and facing. When several
/// are enabled the one enabled last is used. The global volume belongs here too.
class AudioListener : public Component {
    ENGINE_COMPONENT(AudioListener)
  public:
    AudioListener() = default;
    AudioListener(const AudioListener& other) : Component(other) {}
    ~AudioListener() override;

    /// The listener sounds are heard from (the one enabled last), or null.
    static AudioListener* Active();

    /// The volume of the whole game's sound output, 0..1. It outlives scene loads.
    static float volume();
    /// Sets the global volume (clamped to 0..1; anything not a number counts as 1).
    static void SetVolume(float volume);
    /// The volume of every source but music ones (`AudioSource::music`), 0..1, under the
    /// global volume: the game's effects level. It outlives scene loads.
    static float effectsVolume();
    /// Sets the effects volume (clamped as SetVolume).
    static void SetEffectsVolume(float volume);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
