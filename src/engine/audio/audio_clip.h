#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/background_queue.h"

namespace engine {

class AudioClip;
/// Clips are shared by every source that plays them and never change once made.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

/// A sound in memory: 16-bit PCM, interleaved when it has two channels.
///
/// A clip can also be made from a recipe whose samples are worked out the first time anything
/// reads them (`pcm`, `GetData`, `SaveWav`, a sound device loading it). Its format and length
/// are known from the start, so sources, the silent mixer and everything timed by a clip's
/// length work without the samples ever being made.
class AudioClip {
  public:
    /// Makes the samples of a deferred clip: floats in -1..1, interleaved by channel.
    using Renderer = std::function<std::vector<float>()>;

    /// Makes a clip from samples in -1..1 (values outside are clipped), interleaved by channel.
    /// `channels` is 1 or 2, `frequency` the sample rate in Hz (8000..192000). Returns null
    /// and logs when the format is unusable.
    static AudioClipPtr Create(std::string name, const std::vector<float>& samples, int channels,
                               int frequency);
    /// A clip of `frames` sample frames whose samples `render` makes when they are first
    /// needed, exactly as Create would have kept them. Should `render` give another length, the
    /// clip keeps `frames` (cut, or padded with silence) and logs it. Null and logged when the
    /// format is unusable.
    static AudioClipPtr CreateDeferred(std::string name, int frames, int channels, int frequency,
                                       Renderer render);

    const std::string& name() const { return name_; }
    /// 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    /// Sample rate in Hz.
    int frequency() const { return frequency_; }
    /// Sample frames (samples per channel), known before the samples are made.
    int samples() const { return frames_; }
    /// Length in seconds at pitch 1.
    float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }
    /// The interleaved 16-bit samples, made now (or waited for) if they are not yet.
    const std::vector<int16_t>& pcm() const;
    /// The samples as floats in -1..1, interleaved.
    std::vector<float> GetData() const;
    /// True once the samples exist; reading them then costs nothing.
    bool rendered() const { return rendered_.load(std::memory_order_acquire); }
    /// Starts making the samples on a worker thread, so a later `pcm` does not wait long.
    /// Nothing happens when they exist or are already being made.
    void RenderInBackground() const;

    /// Writes the clip as a 16-bit PCM WAV file (for listening to what the game makes).
    bool SaveWav(const std::string& path) const;

    AudioClip(std::string name, std::vector<int16_t> pcm, int channels, int frequency);
    AudioClip(std::string name, int frames, int channels, int frequency, Renderer render);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

  private:
    void Render() const;

    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    int frames_ = 0;
    mutable Renderer render_;
    mutable std::vector<int16_t> pcm_;
    mutable std::once_flag once_;
    mutable std::atomic<bool> rendered_{false};
    /// What went wrong making the samples, logged by the next reader (the log is not for
    /// worker threads).
    mutable std::string problem_;
    mutable std::atomic<bool> problemReported_{false};
    /// Makes the samples on the game's background threads (`RenderInBackground`).
    struct RenderJob final : BackgroundQueue::Job {
        explicit RenderJob(const AudioClip& clip) : clip(clip) {}
        void Run() override { clip.Render(); }
        const AudioClip& clip;
    };
    mutable std::mutex workerMutex_;
    mutable std::unique_ptr<RenderJob> job_;
};

}  // namespace engine
