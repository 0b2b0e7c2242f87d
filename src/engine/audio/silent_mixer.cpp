// The output used without a sound card: every voice keeps its own clock, moved on by each
// frame's unscaled time, so clips end, loops wrap and waits on sounds work as on a device.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/audio_backend.h"

namespace engine {
namespace {

class SilentMixer final : public AudioBackend {
  public:
    uint32_t Start(const AudioClipPtr& clip, float startTime, const VoiceParams& p) override {
        if (!clip) return 0;
        uint32_t id = ++nextId_;
        if (id == 0) id = ++nextId_;
        Voice& v = voices_[id];
        v.clip = clip;
        v.length = clip->length();
        v.time = std::clamp(static_cast<double>(startTime), 0.0, static_cast<double>(v.length));
        v.params = p;
        return id;
    }
    void Update(uint32_t voice, const VoiceParams& p) override {
        if (auto it = voices_.find(voice); it != voices_.end()) it->second.params = p;
    }
    void Pause(uint32_t voice, bool paused) override {
        if (auto it = voices_.find(voice); it != voices_.end()) it->second.paused = paused;
    }
    void Stop(uint32_t voice) override { voices_.erase(voice); }
    bool IsActive(uint32_t voice) const override {
        auto it = voices_.find(voice);
        return it != voices_.end() && !it->second.ended;
    }
    float Time(uint32_t voice) const override {
        auto it = voices_.find(voice);
        return it == voices_.end() || it->second.ended ? 0.0f : static_cast<float>(it->second.time);
    }
    void SetTime(uint32_t voice, float seconds) override {
        if (auto it = voices_.find(voice); it != voices_.end())
            it->second.time = std::clamp(static_cast<double>(seconds), 0.0,
                                         static_cast<double>(it->second.length));
    }
    void SetMasterGain(float) override {}
    void Advance(float seconds) override {
        for (auto& [id, v] : voices_) {
            if (v.ended || v.paused) continue;
            // Doubles, so a long race does not drift the music by rounding.
            v.time += static_cast<double>(seconds) * v.params.pitch;
            if (v.time < v.length - 1e-7) continue;
            if (v.params.loop && v.length > 0.0f) {
                v.time = std::fmod(v.time, static_cast<double>(v.length));
            } else {
                v.ended = true;
                v.time = 0.0;
            }
        }
    }
    bool PlacesVoices() const override { return false; }
    int ActiveCount() const override {
        return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                              [](const auto& kv) { return !kv.second.ended; }));
    }

  private:
    struct Voice {
        AudioClipPtr clip;
        float length = 0.0f;
        double time = 0.0;
        VoiceParams params;
        bool paused = false;
        bool ended = false;
    };
    std::unordered_map<uint32_t, Voice> voices_;
    uint32_t nextId_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSilentMixer() {
    return std::make_unique<SilentMixer>();
}

}  // namespace engine
