#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// Small building blocks for the game's synthesised sounds. Everything is deterministic: the same
// seed gives the same sound on every machine, so nothing needs to be shipped as a file.

namespace audio::synth {

inline constexpr float kTwoPi = 6.28318530718f;

/// Noise source with its own seed, independent of the game's random draws.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
    /// -1..1.
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_ >> 8) / 8388607.5f - 1.0f;
    }
    /// 0..1.
    float Unit() { return 0.5f * (Next() + 1.0f); }

  private:
    uint32_t state_;
};

/// One-pole low-pass.
class OnePole {
  public:
    void SetCutoff(float hz, float rate) { a_ = 1.0f - std::exp(-kTwoPi * hz / rate); }
    float Process(float x) { return y_ += a_ * (x - y_); }

  private:
    float a_ = 1.0f;
    float y_ = 0.0f;
};

/// State-variable filter (topology-preserving form): low, band and high outputs at once.
class Svf {
  public:
    void Set(float hz, float q, float rate) {
        g_ = std::tan(3.14159265f * std::fmin(hz, rate * 0.45f) / rate);
        k_ = 1.0f / q;
    }
    /// Band-pass output with unity gain at the centre.
    float Band(float x) {
        Step(x);
        return band_ * k_;
    }
    float Low(float x) {
        Step(x);
        return low_;
    }
    float High(float x) {
        Step(x);
        return x - k_ * band_ - low_;
    }

  private:
    void Step(float x) {
        float v3 = x - ic2_;
        float v1 = (ic1_ + g_ * v3) / (1.0f + g_ * (g_ + k_));
        float v2 = ic2_ + g_ * v1;
        ic1_ = 2.0f * v1 - ic1_;
        ic2_ = 2.0f * v2 - ic2_;
        band_ = v1;
        low_ = v2;
    }
    float g_ = 0.1f, k_ = 1.0f;
    float ic1_ = 0.0f, ic2_ = 0.0f, band_ = 0.0f, low_ = 0.0f;
};

/// Frequency of a MIDI note number (69 = A 440 Hz).
inline float NoteHz(float note) {
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

/// Root mean square of a buffer.
float Rms(const std::vector<float>& s);
/// Scales to `rms` and softly limits peaks to below 1.
void Master(std::vector<float>& s, float rms, float drive = 1.0f);
/// Fades the first and last `seconds` in and out (no clicks at the ends of one-off sounds).
void FadeEdges(std::vector<float>& s, float rate, float inSeconds, float outSeconds);

}  // namespace audio::synth
