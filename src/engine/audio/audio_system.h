#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine_system.h"
#include "engine/core/math.h"

namespace engine {

class AudioBackend;
class AudioSource;
class AudioListener;
struct VoiceParams;

/// The sound service: keeps the voices of every audio source, moves them with their objects
/// relative to the active listener and applies the global volume.
///
/// Its clock is read at the start of each frame (before any update), so game code sees what the
/// sound card has played by then; positions, volumes and pitches set during the frame are sent
/// out at its end, after drawing.
class AudioSystem : public EngineSystem {
  public:
    enum class Output {
        /// The default sound device; without one, the silent mixer (one log line says so).
        Device,
        /// No device: voices run on unscaled frame time and make no sound.
        Silent,
        /// OpenAL rendering into memory through RenderSamples (tests, offline rendering).
        Loopback,
    };
    /// Opens the output. Loopback renders stereo float at `loopbackRate` Hz; when it is not
    /// available the silent mixer is used and `output()` says so.
    static std::unique_ptr<AudioSystem> Create(Output output, int loopbackRate = 44100);
    ~AudioSystem() override;

    /// The system of the running engine, or null.
    static AudioSystem* Current();

    /// What actually plays: Device, Silent or Loopback.
    Output output() const { return output_; }
    /// A short name of the output for the log ("OpenAL: <device>", "silent").
    const std::string& outputName() const { return outputName_; }

    /// Loopback only: mixes `frames` stereo frames (interleaved left, right) into `out` and
    /// advances the voices by that much. False for the other outputs.
    bool RenderSamples(float* out, int frames);

    /// How loud `source`'s clip reaches the output, 0..1: its volume after mute, distance
    /// from the listener and the global volume.
    float OutputGain(const AudioSource& source) const;
    /// Number of voices sounding (clips and one-shots), for tests and the debug overlay.
    int activeVoiceCount() const;

    void PollInput() override;
    void UpdateAudio(float unscaledDeltaTime) override;

    // Used by AudioSource.
    uint32_t StartVoice(AudioSource& source, const AudioClipPtr& clip, float volumeScale,
                        float startTime, bool loop);
    void StopVoice(uint32_t voice);
    void PauseVoice(uint32_t voice, bool paused);
    bool IsVoiceActive(uint32_t voice) const;
    float VoiceTime(uint32_t voice) const;
    void SetVoiceTime(uint32_t voice, float seconds);
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);

  private:
    AudioSystem(std::unique_ptr<AudioBackend> backend, Output output, std::string name);
    struct ListenerPose {
        Vector3 position{0.0f};
        Quaternion rotation{1, 0, 0, 0};
    };
    ListenerPose CurrentListener() const;
    VoiceParams ParamsFor(const AudioSource& source, const ListenerPose& listener,
                          float volumeScale, bool loop) const;
    void Reap();
    void Sync();

    std::unique_ptr<AudioBackend> backend_;
    Output output_;
    std::string outputName_;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine
