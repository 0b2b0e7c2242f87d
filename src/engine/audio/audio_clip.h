#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
/// Clips are shared by every source that plays them and never change once made.
using AudioClipPtr = std::shared_ptr<const AudioClip>;

/// A sound in memory: 16-bit PCM, interleaved when it has two channels.
class AudioClip {
  public:
    /// Makes a clip from samples in -1..1 (values outside are clipped), interleaved by channel.
    /// `channels` is 1 or 2, `frequency` the sample rate in Hz (8000..192000). Returns null
    /// and logs when the format is unusable.
    static AudioClipPtr Create(std::string name, const std::vector<float>& samples, int channels,
                               int frequency);

    const std::string& name() const { return name_; }
    /// 1 (mono) or 2 (stereo).
    int channels() const { return channels_; }
    /// Sample rate in Hz.
    int frequency() const { return frequency_; }
    /// Sample frames (samples per channel).
    int samples() const { return static_cast<int>(pcm_.size()) / channels_; }
    /// Length in seconds at pitch 1.
    float length() const { return static_cast<float>(samples()) / static_cast<float>(frequency_); }
    /// The interleaved 16-bit samples.
    const std::vector<int16_t>& pcm() const { return pcm_; }
    /// The samples as floats in -1..1, interleaved.
    std::vector<float> GetData() const;

    /// Writes the clip as a 16-bit PCM WAV file (for listening to what the game makes).
    bool SaveWav(const std::string& path) const;

    AudioClip(std::string name, std::vector<int16_t> pcm, int channels, int frequency);

  private:
    std::string name_;
    std::vector<int16_t> pcm_;
    int channels_ = 1;
    int frequency_ = 44100;
};

}  // namespace engine
