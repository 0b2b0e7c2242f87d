// OpenAL Soft output: a real sound device, or its loopback device that mixes into memory.

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/log.h"

namespace engine {
namespace {

/// Sends stderr to /dev/null while it lives. Opening a device probes every sound system on the
/// machine, and on one without a sound card ALSA and its plug-ins print pages of errors that
/// mean nothing to a player.
class QuietStderr {
  public:
    // Flushes first, so text already buffered still reaches the real stderr.
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        // Without a saved copy stderr could not be restored, so it is then left alone.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        // Text buffered meanwhile is flushed while stderr still points at /dev/null, or it would
        // appear after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// Plays voices through OpenAL sources. A voice whose clip is ready goes straight to Play and into
// voices_; on a real device, one whose clip is not yet made sits in waiting_ until StartWaiting
// moves it over under the same id. Ended voices stay in voices_ until Stop gives their source back
// to freeSources_. A clip's buffer is shared by all its voices and freed once the clip is gone.
// The object owns the device and the context.
class OpenAlBackend final : public AudioBackend {
  public:
    OpenAlBackend(ALCdevice* device, ALCcontext* context, bool loopback)
        : device_(device), context_(context), loopback_(loopback) {
        // OpenAL calls act on the current context, so it must be set before the al calls below.
        alcMakeContextCurrent(context_);
        // Distances, panning direction and fades are worked out by the sound system so that the
        // silent mixer and every device agree; OpenAL only pans and mixes.
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
        if (loopback_)
            render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(device_, "alcRenderSamplesSOFT"));
    }

    ~OpenAlBackend() override {
        // Order matters: sources are stopped and detached first, since OpenAL refuses to delete a
        // buffer that a source still uses, and the context goes before its device.
        alcMakeContextCurrent(context_);
        for (auto& [id, v] : voices_) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
            freeSources_.push_back(v.source);
        }
        voices_.clear();
        if (!freeSources_.empty())
            alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
        for (auto& [clip, b] : buffers_)
            alDeleteBuffers(1, &b.buffer);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        alcCloseDevice(device_);
    }

    uint32_t Start(const AudioClipPtr& clip, float startTime, const VoiceParams& p) override {
        if (!clip || clip->samples() == 0) return 0;
        uint32_t id = ++nextId_;
        // Callers read 0 as no voice, so the id skips it when the counter wraps round after
        // 4294967295.
        if (id == 0) id = ++nextId_;
        // A clip whose samples are not made yet is made on a worker thread while its voice
        // waits, keeping time, so a long track does not hold up the frame. The loopback
        // device mixes on demand and must sound the same on every run: it waits for them.
        if (!clip->rendered() && !loopback_) {
            clip->RenderInBackground();
            // The id is handed out before it is known whether a source can be had; if that fails
            // later, IsActive turns false and the system drops the voice.
            waiting_[id] = Waiting{clip, startTime, p};
            return id;
        }
        return Play(id, clip, startTime, p, false) ? id : 0;
    }
    void Update(uint32_t voice, const VoiceParams& p) override {
        // The voice is in at most one of the two maps, so trying both reaches it wherever it is
        // and ignores an unknown id.
        if (auto it = voices_.find(voice); it != voices_.end()) Apply(it->second.source, p);
        if (auto it = waiting_.find(voice); it != waiting_.end()) it->second.params = p;
    }
    void Pause(uint32_t voice, bool paused) override {
        if (auto w = waiting_.find(voice); w != waiting_.end()) w->second.paused = paused;
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        ALint state = State(it->second.source);
        if (paused && state == AL_PLAYING) alSourcePause(it->second.source);
        // alSourcePlay on a source that has ended or is playing would start it again from the
        // beginning, so only a paused one is resumed.
        if (!paused && state == AL_PAUSED) alSourcePlay(it->second.source);
    }
    void Stop(uint32_t voice) override {
        waiting_.erase(voice);
        auto it = voices_.find(voice);
        if (it == voices_.end()) return;
        alSourceStop(it->second.source);
        // Detaching the buffer lets it be deleted later, while the source itself is kept for the
        // next voice.
        alSourcei(it->second.source, AL_BUFFER, 0);
        freeSources_.push_back(it->second.source);
        voices_.erase(it);
    }
    bool IsActive(uint32_t voice) const override {
        if (waiting_.count(voice)) return true;
        auto it = voices_.find(voice);
        if (it == voices_.end()) return false;
        ALint state = State(it->second.source);
        // Paused voices count as active, or the system would take them for ended and release them.
        return state == AL_PLAYING || state == AL_PAUSED;
    }
    float Time(uint32_t voice) const override {
        if (auto w = waiting_.find(voice); w != waiting_.end())
            return static_cast<float>(w->second.time);
        auto it = voices_.find(voice);
        if (it == voices_.end()) return 0.0f;
        ALfloat t = 0.0f;
        // The offset is measured in the clip's own seconds, like the time counted for waiting
        // voices, so pitch does not change its scale.
        alGetSourcef(it->second.source, AL_SEC_OFFSET, &t);
        return t;
    }
    void SetTime(uint32_t voice, float seconds) override {
        if (auto w = waiting_.find(voice); w != waiting_.end())
            w->second.time = std::clamp(static_cast<double>(seconds), 0.0,
                                        static_cast<double>(w->second.clip->length()));
        if (auto it = voices_.find(voice); it != voices_.end())
            alSourcef(it->second.source, AL_SEC_OFFSET, seconds);
    }
    void SetMasterGain(float gain) override { alListenerf(AL_GAIN, gain); }
    void Advance(float seconds) override {
        StartWaiting(seconds);
        // Buffers of clips nobody holds any more are freed now and then.
        if (++framesSinceSweep_ < 120) return;
        framesSinceSweep_ = 0;
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            // Each voice holds its clip, so an expired owner means no voice plays this buffer any
            // more.
            if (it->second.owner.expired()) {
                alDeleteBuffers(1, &it->second.buffer);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    bool Render(float* out, int frames) override {
        if (!loopback_ || !render_ || frames <= 0) return false;
        render_(device_, out, frames);
        return true;
    }
    int ActiveCount() const override {
        int n = 0;
        for (const auto& [id, w] : waiting_)
            if (!w.paused) ++n;
        for (const auto& [id, v] : voices_) {
            ALint state = State(v.source);
            if (state == AL_PLAYING) ++n;
        }
        return n;
    }

  private:
    struct Voice {
        ALuint source = 0;
        AudioClipPtr clip;  ///< kept alive while its buffer is queued
    };
    /// A voice whose clip is still being made: where it would be by now, and how it plays.
    struct Waiting {
        AudioClipPtr clip;
        // Seconds into the clip, kept as double so that many small frame steps add up with little
        // error.
        double time = 0.0;
        VoiceParams params;
        bool paused = false;
    };
    struct Buffer {
        // A weak reference, so a cached buffer does not keep its clip alive.
        std::weak_ptr<const AudioClip> owner;
        ALuint buffer = 0;
    };

    static ALint State(ALuint source) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        return state;
    }
    static void Apply(ALuint source, const VoiceParams& p) {
        alSourcef(source, AL_GAIN, p.gain);
        alSourcef(source, AL_PITCH, p.pitch);
        alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // The source is relative to the listener and has no rolloff, so this position only sets
        // the side it is heard from.
        alSource3f(source, AL_POSITION, p.direction.x, p.direction.y, p.direction.z);
    }

    /// Starts `clip` on a source as voice `id`, paused when asked; false when it cannot.
    bool Play(uint32_t id, const AudioClipPtr& clip, float startTime, const VoiceParams& p,
              bool paused) {
        // The buffer comes first: a failure there then takes no source out of the pool.
        ALuint buffer = BufferFor(clip);
        if (!buffer) return false;
        ALuint source = TakeSource();
        if (!source) return false;
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        Apply(source, p);
        // On a source that is not playing yet, the offset takes effect with the play call below.
        if (startTime > 0.0f) alSourcef(source, AL_SEC_OFFSET, startTime);
        alSourcePlay(source);
        // Pausing only works on a playing source, and Pause later looks for the paused state to
        // resume, so it is played first.
        if (paused) alSourcePause(source);
        voices_[id] = Voice{source, clip};
        return true;
    }

    /// Moves the waiting voices on by a frame and starts those whose clips are ready, where
    /// they would be had they started on time (a one-off that would be over by now is dropped).
    void StartWaiting(float seconds) {
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            Waiting& w = it->second;
            // Pitch scales the step: half a second of waiting at pitch 2 moves 1 second into the
            // clip.
            if (!w.paused) w.time += static_cast<double>(seconds) * w.params.pitch;
            const double length = w.clip->length();
            if (w.time >= length) {
                if (!w.params.loop) {
                    it = waiting_.erase(it);
                    continue;
                }
                // A loop wraps: 7.5 seconds into a clip of 3 seconds becomes 1.5. The length is
                // above zero because Start refuses empty clips.
                w.time = std::fmod(w.time, length);
            }
            if (!w.clip->rendered()) {
                ++it;
                continue;
            }
            const uint32_t id = it->first;
            // Taken out before the erase, which destroys the entry `w` refers to.
            Waiting ready = std::move(w);
            it = waiting_.erase(it);
            // If no buffer or source can be had, the id is then in neither map and reads as ended.
            Play(id, ready.clip, static_cast<float>(ready.time), ready.params, ready.paused);
        }
    }

    ALuint TakeSource() {
        if (!freeSources_.empty()) {
            ALuint s = freeSources_.back();
            freeSources_.pop_back();
            return s;
        }
        // Clears an older error, which OpenAL keeps until it is read, so the check below sees only
        // this call's result.
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            if (!warnedNoSources_)
                Log::Warning("Sound: too many sounds at once, some are left out");
            warnedNoSources_ = true;
            return 0;
        }
        return s;
    }

    // Returns the clip's cached buffer or uploads one; 0 on failure. On a loopback device this is
    // where a deferred clip gets made, since GetData and pcm render it if needed.
    ALuint BufferFor(const AudioClipPtr& clip) {
        auto it = buffers_.find(clip.get());
        if (it != buffers_.end()) {
            if (it->second.owner.lock() == clip) return it->second.buffer;
            // The address belongs to a new clip now; the old one is gone with all its voices.
            alDeleteBuffers(1, &it->second.buffer);
            buffers_.erase(it);
        }
        alGetError();
        ALuint buffer = 0;
        alGenBuffers(1, &buffer);
        const bool stereo = clip->channels() == 2;
        if (floatBuffers_) {
            std::vector<float> data = clip->GetData();
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32,
                         data.data(), static_cast<ALsizei>(data.size() * sizeof(float)),
                         clip->frequency());
        } else {
            alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip->pcm().data(),
                         static_cast<ALsizei>(clip->pcm().size() * sizeof(int16_t)),
                         clip->frequency());
        }
        if (alGetError() != AL_NO_ERROR) {
            Log::Warning(Str("Sound '", clip->name(), "' could not be loaded into the device"));
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers_[clip.get()] = Buffer{clip, buffer};
        return buffer;
    }

    ALCdevice* device_;
    ALCcontext* context_;
    bool loopback_;
    bool floatBuffers_ = false;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    std::unordered_map<uint32_t, Voice> voices_;
    std::unordered_map<uint32_t, Waiting> waiting_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
    std::vector<ALuint> freeSources_;
    uint32_t nextId_ = 0;
    int framesSinceSweep_ = 0;
    bool warnedNoSources_ = false;
};

}  // namespace

// Opens the default device; `name` is written only on success and `why` only on failure. The
// backend takes over device and context.
std::unique_ptr<AudioBackend> OpenOpenAlDevice(std::string* name, std::string* why) {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    {
        // Lives only for this block, so stderr works again before anything is logged.
        QuietStderr quiet;
        device = alcOpenDevice(nullptr);
        if (device) context = alcCreateContext(device, nullptr);
    }
    if (!device) {
        *why = "no sound device could be opened";
        return nullptr;
    }
    const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
    std::string deviceName = specifier ? specifier : "";
    // OpenAL's stand-in output plays to nowhere; the silent mixer does that without a thread.
    if (!context || deviceName == "No Output") {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        *why = context ? "no sound device is present" : "the sound device could not be started";
        return nullptr;
    }
    *name = deviceName;
    return std::make_unique<OpenAlBackend>(device, context, false);
}

std::unique_ptr<AudioBackend> OpenOpenAlLoopback(int rate, std::string* why) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
        *why = "this OpenAL has no loopback device";
        return nullptr;
    }
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!openLoopback || !formatSupported) {
        *why = "this OpenAL has no loopback device";
        return nullptr;
    }
    ALCdevice* device = openLoopback(nullptr);
    if (!device) {
        *why = "the loopback device could not be opened";
        return nullptr;
    }
    // From here on every failure must close the device itself; on success the backend owns it.
    if (!formatSupported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(device);
        *why = "the loopback device cannot render stereo float";
        return nullptr;
    }
    // Pairs of name and value ended by a single 0; the format must be the one tested above, since
    // Render fills `out` as stereo float.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 rate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        alcCloseDevice(device);
        *why = "the loopback context could not be made";
        return nullptr;
    }
    return std::make_unique<OpenAlBackend>(device, context, true);
}

}  // namespace engine
