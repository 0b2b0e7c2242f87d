#include "audio/synth.h"

#include <algorithm>

namespace audio::synth {

float Rms(const std::vector<float>& s) {
    double sum = 0.0;
    for (float v : s)
        sum += static_cast<double>(v) * v;
    return s.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

void Master(std::vector<float>& s, float rms, float drive) {
    float current = Rms(s);
    if (current <= 0.0f) return;
    const float gain = rms / current;
    // tanh keeps the shape of quiet parts and rounds off the rare peak instead of clipping it.
    for (float& v : s)
        v = 0.97f * std::tanh(drive * gain * v) / std::tanh(drive);
    // The limiter lowered the level a little; bring it back once, staying under full scale.
    float after = Rms(s);
    float peak = 0.0f;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    float fix = after > 0.0f ? std::min(rms / after, 0.97f / std::max(peak, 1e-6f)) : 1.0f;
    for (float& v : s)
        v *= fix;
}

void FadeEdges(std::vector<float>& s, float rate, float inSeconds, float outSeconds) {
    const size_t in = std::min(s.size(), static_cast<size_t>(inSeconds * rate));
    const size_t out = std::min(s.size(), static_cast<size_t>(outSeconds * rate));
    for (size_t i = 0; i < in; ++i)
        s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

}  // namespace audio::synth
