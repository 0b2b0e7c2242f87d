#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

/// Plays clips from its object's position. A flat source (spatialBlend 0) sounds the same
/// wherever it is; a positional one (1) is panned towards it and fades with distance from the
/// listener: full volume within `minDistance`, then volume × minDistance / distance, no quieter
/// than at `maxDistance`. Playback runs on the sound card's clock (or, without one, on unscaled
/// frame time), so pausing the game (time scale 0) does not stop it.
class AudioSource : public Component {
    ENGINE_COMPONENT(AudioSource)
  public:
    AudioSource() = default;
    /// Copies the settings; the copy starts silent (and plays on enable if `playOnAwake`).
    AudioSource(const AudioSource& other);
    ~AudioSource() override;

    /// Starts the clip from the beginning (or from a time set while stopped).
    void Play();
    /// Stops the clip and every one-shot of this source.
    void Stop();
    /// Holds the clip and one-shots where they are; `UnPause` or `Play` continues / restarts.
    void Pause();
    void UnPause();
    /// Plays `clip` once over whatever else plays, at volume × volumeScale with this source's
    /// pitch and position; overlapping one-shots are allowed.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    /// True while the clip (not the one-shots) plays; false once a non-looping clip reached
    /// its end, after Stop and while paused.
    bool isPlaying() const;
    /// True while any one-shot of this source is still sounding.
    bool isPlayingOneShots() const;

    const AudioClipPtr& clip() const { return clip_; }
    /// Changing to another clip stops the current one; setting the same clip changes nothing.
    void SetClip(const AudioClipPtr& clip);
    /// 0..1 (clamped).
    float volume() const { return volume_; }
    void SetVolume(float volume);
    /// Playback speed and pitch, 0..3 (clamped); 2 plays an octave higher in half the time.
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    /// Position in the clip in seconds (at pitch 1), 0 when stopped.
    float time() const;
    void SetTime(float seconds);

    /// Start again at the clip's end instead of stopping.
    bool loop = false;
    /// 0 flat (no position, no distance fade) … 1 fully positional.
    float spatialBlend = 0.0f;
    /// Metres within which a positional source is at full volume.
    float minDistance = 1.0f;
    /// Metres beyond which it gets no quieter.
    float maxDistance = 500.0f;
    /// Start playing the clip when the source is enabled.
    bool playOnAwake = true;
    /// Silences the source without stopping it.
    bool mute = false;
    /// A music source: the effects volume (`AudioListener::effectsVolume`) leaves it alone.
    bool music = false;

    /// Plays `clip` once at a world position through a temporary positional source, which is
    /// removed when the clip ends. Returns the temporary object (null without a clip).
    static GameObject* PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position,
                                       float volume = 1.0f);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioSystem;
    /// Voice ids in the sound system; copies start with none.
    struct Voices {
        Voices() = default;
        Voices(const Voices&) {}
        Voices& operator=(const Voices&) { return *this; }
        struct OneShot {
            uint32_t id;
            float volumeScale;
        };
        uint32_t main = 0;
        std::vector<OneShot> oneShots;
        bool paused = false;
        float startTime = 0.0f;
        bool registered = false;
    };
    void ReleaseVoices();

    AudioClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    /// Set on the temporary sources of PlayClipAtPoint.
    bool removeWhenDone_ = false;
    Voices voices_;
};

}  // namespace engine
