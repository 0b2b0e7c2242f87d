#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

#include "engine/core/log.h"

namespace engine {

namespace {

bool UsableFormat(const std::string& name, int channels, int frequency) {
    if (channels >= 1 && channels <= 2 && frequency >= 8000 && frequency <= 192000) return true;
    Log::Error(Str("Sound '", name, "' has an unusable format: ", channels, " channels at ",
                   frequency, " Hz"));
    return false;
}

// The result holds exactly `count` samples: extra input is ignored and missing input stays zero,
// which is silence.
std::vector<int16_t> ToPcm(const std::vector<float>& samples, size_t count) {
    std::vector<int16_t> pcm(count, 0);
    for (size_t i = 0; i < count && i < samples.size(); ++i) {
        float s = samples[i];
        // std::clamp lets NaN through and rounding it gives no defined value, so NaN and
        // infinities become silence.
        if (!std::isfinite(s)) s = 0.0f;
        // Scaling by 32767 both ways keeps the range even: 1.0 gives 32767, -1.0 gives -32767 and
        // 0.5 gives 16384.
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    }
    return pcm;
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> pcm, int channels, int frequency)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(static_cast<int>(pcm.size()) / channels),
      pcm_(std::move(pcm)) {
    // Uses up the once flag, so a later Render does nothing; otherwise it would replace these
    // samples with silence.
    std::call_once(once_, [] {});
    rendered_ = true;
}

AudioClip::AudioClip(std::string name, int frames, int channels, int frequency, Renderer render)
    : name_(std::move(name)),
      channels_(channels),
      frequency_(frequency),
      frames_(std::max(frames, 0)),
      render_(std::move(render)) {}

AudioClip::~AudioClip() {
    std::lock_guard lock(workerMutex_);
    if (job_) job_->Wait();
}

AudioClipPtr AudioClip::Create(std::string name, const std::vector<float>& samples, int channels,
                               int frequency) {
    if (!UsableFormat(name, channels, frequency)) return nullptr;
    // Drops an unfinished last frame: 7 samples in stereo keep 6, which is 3 frames.
    std::vector<int16_t> pcm =
        ToPcm(samples, samples.size() - samples.size() % static_cast<size_t>(channels));
    return std::make_shared<AudioClip>(std::move(name), std::move(pcm), channels, frequency);
}

AudioClipPtr AudioClip::CreateDeferred(std::string name, int frames, int channels, int frequency,
                                       Renderer render) {
    if (!UsableFormat(name, channels, frequency)) return nullptr;
    return std::make_shared<AudioClip>(std::move(name), frames, channels, frequency,
                                       std::move(render));
}

void AudioClip::Render() const {
    std::call_once(once_, [this] {
        const size_t count = static_cast<size_t>(frames_) * static_cast<size_t>(channels_);
        std::vector<float> samples;
        try {
            if (render_) samples = render_();
        } catch (const std::exception& ex) {
            problem_ = Str("Sound '", name_, "' could not be made (", ex.what(), "); it is silent");
            samples.clear();
        }
        // A thrown error keeps its own message; the length is only checked when rendering itself
        // succeeded.
        if (problem_.empty() && samples.size() != count)
            problem_ = Str("Sound '", name_, "' came out ", samples.size(), " samples long, not ",
                           count, "; it keeps its stated length");
        pcm_ = ToPcm(samples, count);
        render_ = nullptr;  // the recipe's own buffers and captures are not needed any more
        rendered_.store(true, std::memory_order_release);
    });
}

const std::vector<int16_t>& AudioClip::pcm() const {
    Render();
    if (!problem_.empty() && !problemReported_.exchange(true)) Log::Error(problem_);
    return pcm_;
}

void AudioClip::RenderInBackground() const {
    if (rendered()) return;
    std::lock_guard lock(workerMutex_);
    if (job_) return;  // posted already
    job_ = std::make_unique<RenderJob>(*this);
    BackgroundQueue::Shared().Post(*job_);
}

std::vector<float> AudioClip::GetData() const {
    const std::vector<int16_t>& pcm = this->pcm();
    std::vector<float> out(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i)
        out[i] = static_cast<float>(pcm[i]) / 32767.0f;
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
    const std::vector<int16_t>& data = pcm();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(data.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of data
    // header, so 88200 data bytes give 88236.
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
    std::fwrite(data.data(), 2, data.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace engine
