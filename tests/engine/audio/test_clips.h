/*
 * Computes the sine tones the audio tests play and hands them to AudioClip::Create as one channel.
 */
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace testing_support {

/// A mono sine tone of `seconds` at `hz`, amplitude `amplitude`.
inline engine::AudioClipPtr SineClip(float seconds, float hz = 440.0f, float amplitude = 0.5f,
                                     int rate = 44100) {
    // The fraction of a sample is cut off: 0.5 s at 44100 gives 22050 samples.
    std::vector<float> s(static_cast<size_t>(seconds * static_cast<float>(rate)));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude *
               std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(rate));
    return engine::AudioClip::Create("sine", s, 1, rate);
}

}  // namespace testing_support
