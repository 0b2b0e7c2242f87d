#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"

namespace engine {

AudioClip::AudioClip(std::string name, std::vector<int16_t> pcm, int channels, int frequency)
    : name_(std::move(name)), pcm_(std::move(pcm)), channels_(channels), frequency_(frequency) {}

AudioClipPtr AudioClip::Create(std::string name, const std::vector<float>& samples, int channels,
                               int frequency) {
    if (channels < 1 || channels > 2 || frequency < 8000 || frequency > 192000) {
        Log::Error(Str("Sound '", name, "' has an unusable format: ", channels, " channels at ",
                       frequency, " Hz"));
        return nullptr;
    }
    std::vector<int16_t> pcm(samples.size() - samples.size() % static_cast<size_t>(channels));
    for (size_t i = 0; i < pcm.size(); ++i) {
        float s = samples[i];
        if (!std::isfinite(s)) s = 0.0f;
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    }
    return std::make_shared<AudioClip>(std::move(name), std::move(pcm), channels, frequency);
}

std::vector<float> AudioClip::GetData() const {
    std::vector<float> out(pcm_.size());
    for (size_t i = 0; i < pcm_.size(); ++i)
        out[i] = static_cast<float>(pcm_[i]) / 32767.0f;
    return out;
}

namespace {
void Put32(std::FILE* f, uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void Put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
}  // namespace

bool AudioClip::SaveWav(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm_.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    Put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    Put32(f, 16);
    Put16(f, 1);  // PCM
    Put16(f, static_cast<uint16_t>(channels_));
    Put32(f, static_cast<uint32_t>(frequency_));
    Put32(f, static_cast<uint32_t>(frequency_ * channels_ * 2));
    Put16(f, static_cast<uint16_t>(channels_ * 2));
    Put16(f, 16);
    std::fwrite("data", 1, 4, f);
    Put32(f, dataBytes);
    // WAV is little-endian, as is every machine the game runs on.
    std::fwrite(pcm_.data(), 2, pcm_.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace engine
