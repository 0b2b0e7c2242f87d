#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/math.h"

// Private to engine/audio: what a sound output has to do. Positions arrive already relative to
// the listener in OpenAL's axes (x right, y up, -z ahead), and gains already include distance,
// so every output mixes the same way.

namespace engine {

struct VoiceParams {
    /// 0..1, distance fade and mute included; the global volume is applied separately.
    float gain = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    /// Unit direction of the sound from the listener; straight ahead for flat sounds.
    Vector3 direction{0.0f, 0.0f, -1.0f};
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    /// Starts a voice playing `clip` from `startTime` seconds; 0 when no voice is free.
    virtual uint32_t Start(const AudioClipPtr& clip, float startTime, const VoiceParams& p) = 0;
    virtual void Update(uint32_t voice, const VoiceParams& p) = 0;
    virtual void Pause(uint32_t voice, bool paused) = 0;
    /// Stops and frees the voice; unknown ids are ignored.
    virtual void Stop(uint32_t voice) = 0;
    /// Playing or paused, i.e. not yet at its end.
    virtual bool IsActive(uint32_t voice) const = 0;
    virtual float Time(uint32_t voice) const = 0;
    virtual void SetTime(uint32_t voice, float seconds) = 0;
    virtual void SetMasterGain(float gain) = 0;
    /// Called once a frame with the frame's unscaled time: the silent mixer moves its voices
    /// on; a device, which keeps its own time, tidies up.
    virtual void Advance(float seconds) = 0;
    /// Loopback only.
    virtual bool Render(float* out, int frames) { return false; }
    virtual int ActiveCount() const = 0;
    /// Whether a voice's gain and direction reach anything. The silent mixer only keeps the
    /// voices' clocks, for which the pitch and the loop are all that count.
    virtual bool PlacesVoices() const { return true; }
};

std::unique_ptr<AudioBackend> CreateSilentMixer();
/// The default device, or null with `why` set. Keeps the sound libraries' start-up chatter off
/// the terminal.
std::unique_ptr<AudioBackend> OpenOpenAlDevice(std::string* name, std::string* why);
/// An OpenAL loopback device rendering stereo float at `rate` Hz, or null.
std::unique_ptr<AudioBackend> OpenOpenAlLoopback(int rate, std::string* why);

}  // namespace engine
