// The output used without a sound card: every voice keeps its own clock, moved on by each
// frame's unscaled time, so clips end, loops wrap and waits on sounds work as on a device.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {
namespace {

class SilentMixer final : public AudioBackend {
  public:
    uint32_t Start(const AudioClipPtr& clip, float startTime, const VoiceParams& p) override {
        if (!clip) return 0;
        uint32_t id = ++nextId_;
        if (id == 0) id = ++nextId_;
        // Ids only grow, so a new voice goes at the end but once the count wraps.
        const size_t at = std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin();
        ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(at), id);
        Voice& v = *voices_.emplace(voices_.begin() + static_cast<std::ptrdiff_t>(at));
        v.clip = clip;
        v.length = clip->length();
        v.time = std::clamp(static_cast<double>(startTime), 0.0, static_cast<double>(v.length));
        v.params = p;
        return id;
    }
    void Update(uint32_t voice, const VoiceParams& p) override {
        if (Voice* v = Find(voice)) v->params = p;
    }
    void Pause(uint32_t voice, bool paused) override {
        if (Voice* v = Find(voice)) v->paused = paused;
    }
    void Stop(uint32_t voice) override {
        const size_t at = IndexOf(voice);
        if (at == kNone) return;
        ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(at));
        voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    bool IsActive(uint32_t voice) const override {
        const Voice* v = Find(voice);
        return v && !v->ended;
    }
    float Time(uint32_t voice) const override {
        const Voice* v = Find(voice);
        return !v || v->ended ? 0.0f : static_cast<float>(v->time);
    }
    void SetTime(uint32_t voice, float seconds) override {
        if (Voice* v = Find(voice))
            v->time = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(v->length));
    }
    void SetMasterGain(float) override {}
    void Advance(float seconds) override {
        for (Voice& v : voices_) {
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
        return static_cast<int>(
            std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.ended; }));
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
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t IndexOf(uint32_t voice) const {
        const auto it = std::lower_bound(ids_.begin(), ids_.end(), voice);
        return it != ids_.end() && *it == voice ? static_cast<size_t>(it - ids_.begin()) : kNone;
    }
    Voice* Find(uint32_t voice) {
        const size_t at = IndexOf(voice);
        return at == kNone ? nullptr : &voices_[at];
    }
    const Voice* Find(uint32_t voice) const {
        const size_t at = IndexOf(voice);
        return at == kNone ? nullptr : &voices_[at];
    }
    // Every voice's state (the engine asks about each sound every frame) is found by a search
    // of the ids in order, kept apart from the voices so that it reads a line or two.
    std::vector<uint32_t> ids_;
    std::vector<Voice> voices_;
    uint32_t nextId_ = 0;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSilentMixer() {
    return std::make_unique<SilentMixer>();
}

}  // namespace engine
