#include "audio/sound_library.h"

#include <algorithm>
#include <cmath>

#include "audio/music_synth.h"
#include "audio/sound_manager.h"
#include "audio/synth.h"

namespace audio {

using engine::AudioClip;
using engine::AudioClipPtr;
using namespace synth;

namespace {

constexpr int kRate = 44100;
constexpr float kRateF = static_cast<float>(kRate);

/// Sample frames in `seconds` of sound.
int Frames(float seconds) {
    return static_cast<int>(seconds * kRateF);
}

std::vector<float> Buffer(float seconds) {
    return std::vector<float>(static_cast<size_t>(Frames(seconds)), 0.0f);
}

/// A mono clip made by `render` when it is first played or read.
AudioClipPtr Deferred(const char* name, int frames, AudioClip::Renderer render) {
    return AudioClip::CreateDeferred(name, frames, 1, kRate, std::move(render));
}

/// Runs `process` over a looped buffer twice and keeps the second pass, so filter tails wrap
/// round and the loop has no seam.
template <class Process>
std::vector<float> Circular(size_t n, Process&& process) {
    std::vector<float> out(n);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i)
            out[i] = process(i);
    return out;
}

/// One engine's character: firings a second at the loop's revs (a whole number, so one second
/// loops exactly) and the resonances of its body, exhaust and mechanical rasp.
struct EngineRecipe {
    const char* name;
    uint32_t seed;
    int firings;
    float body, exhaust, rasp;
    /// How much the firing harmonics weigh against the resonances.
    float harmonics;
};

// Each firing kicks three resonances (body, exhaust, mechanical rasp) and a burst of intake
// noise; a little jitter in strength and timing keeps it from sounding like a buzzer.
std::vector<float> RenderEngine(const EngineRecipe& r) {
    const int firings = r.firings;
    const float f = static_cast<float>(firings);
    const size_t n = kRate;
    Noise rng(r.seed);
    std::vector<float> kick(n, 0.0f), noiseEnv(n, 0.0f);
    for (int k = 0; k < firings; ++k) {
        // Half a period in, so the loop point falls between firings.
        float at = (static_cast<float>(k) + 0.5f + 0.06f * rng.Next()) * kRateF / f;
        size_t i = static_cast<size_t>(std::max(0.0f, at)) % n;
        kick[i] += 1.0f + 0.18f * rng.Next();
    }
    // Noise that follows each firing and dies away before the next.
    const float period = kRateF / f;
    for (size_t i = 0; i < n; ++i) {
        float phase = std::fmod(static_cast<float>(i) + 0.5f * period, period) / period;
        noiseEnv[i] = std::exp(-6.0f * phase);
    }
    std::vector<float> noise(n);
    for (float& v : noise)
        v = rng.Next();
    Svf body, exhaust, rasp, hiss;
    body.Set(r.body, 2.5f, kRateF);
    exhaust.Set(r.exhaust, 5.0f, kRateF);
    rasp.Set(r.rasp, 3.0f, kRateF);
    hiss.Set(2400.0f, 0.8f, kRateF);
    const float h = r.harmonics;
    std::vector<float> s = Circular(n, [&](size_t i) {
        float x = kick[i] * 40.0f;
        float v = 1.0f * body.Band(x) + 0.55f * exhaust.Band(x) + 0.18f * rasp.Band(x) +
                  0.10f * hiss.Band(noise[i] * noiseEnv[i] * 6.0f);
        // Harmonics of the firing rate give the note its body.
        float t = static_cast<float>(i) / kRateF;
        v +=
            h * (0.35f * std::sin(kTwoPi * f * t) + 0.22f * std::sin(kTwoPi * 2.0f * f * t + 0.7f) +
                 0.12f * std::sin(kTwoPi * 3.0f * f * t + 1.9f) +
                 0.06f * std::sin(kTwoPi * 4.0f * f * t + 0.3f));
        return v;
    });
    for (float& v : s)
        v = std::tanh(1.6f * v);
    Master(s, 0.24f);
    return s;
}

// A gear change: the clunk of the selector drum and a short dip of the intake.
std::vector<float> RenderGearShift() {
    std::vector<float> s = Buffer(0.16f);
    Noise rng(81);
    Svf clack;
    clack.Set(2200.0f, 2.0f, kRateF);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRateF;
        s[i] = std::sin(kTwoPi * 140.0f * t) * std::exp(-t * 45.0f) +
               0.8f * clack.Band(rng.Next()) * std::exp(-t * 120.0f) +
               0.25f * std::sin(kTwoPi * 62.0f * t) * std::exp(-t * 20.0f);
    }
    FadeEdges(s, kRateF, 0.0005f, 0.03f);
    Master(s, 0.2f);
    return s;
}

// Loose ground under a sliding tyre: a bed of low rumble with grit crackling over it. `grit`
// sets how often stones tick (gravel high, grass low) and `swish` the brightness of the bed.
std::vector<float> RenderGroundSlide(uint32_t seed, float grit, float swish) {
    const size_t n = kRate;
    Noise rng(seed);
    std::vector<float> noise(n), ticks(n, 0.0f);
    for (float& v : noise)
        v = rng.Next();
    for (size_t i = 0; i < n; ++i)
        if (rng.Unit() < grit) ticks[i] = rng.Next() * 6.0f;
    Svf bed, stones;
    bed.Set(swish, 0.7f, kRateF);
    stones.Set(2600.0f, 2.5f, kRateF);
    std::vector<float> s = Circular(n, [&](size_t i) {
        float t = static_cast<float>(i) / kRateF;
        float surge = 0.75f + 0.25f * std::sin(kTwoPi * 3.0f * t);
        return surge * bed.Band(noise[i]) + 0.5f * stones.Band(ticks[i]);
    });
    Master(s, 0.2f);
    return s;
}

// Compressed gas: bright hiss with a slow swirl, over a low roar.
std::vector<float> RenderNitro() {
    const size_t n = 2 * kRate;
    Noise rng(23);
    std::vector<float> noise(n);
    for (float& v : noise)
        v = rng.Next();
    Svf high, roar;
    roar.Set(320.0f, 1.2f, kRateF);
    std::vector<float> s = Circular(n, [&](size_t i) {
        float t = static_cast<float>(i) / static_cast<float>(n);  // one swirl per loop
        high.Set(4200.0f + 1800.0f * std::sin(kTwoPi * t) + 600.0f * std::sin(kTwoPi * 3.0f * t),
                 1.4f, kRateF);
        return 0.8f * high.Band(noise[i]) + 0.45f * roar.Band(noise[i]);
    });
    Master(s, 0.2f);
    return s;
}

// Rubber squeal: a wavering tone near 880 Hz with its overtones, over scrubbing noise. Whole
// numbers of cycles per loop keep the one-second loop seamless.
std::vector<float> RenderSkid() {
    const size_t n = kRate;
    Noise rng(37);
    std::vector<float> noise(n);
    for (float& v : noise)
        v = rng.Next();
    Svf scrub;
    scrub.Set(1900.0f, 1.5f, kRateF);
    double phase = 0.0;
    std::vector<float> tone(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRateF;
        float hz =
            880.0f + 25.0f * std::sin(kTwoPi * 6.0f * t) + 12.0f * std::sin(kTwoPi * 13.0f * t);
        phase += hz / kRateF;
        float p = static_cast<float>(kTwoPi * std::fmod(phase, 1.0));
        float wobble = 0.75f + 0.25f * std::sin(kTwoPi * 4.0f * t);
        tone[i] = wobble * (std::sin(p) + 0.4f * std::sin(2.0f * p) + 0.15f * std::sin(3.0f * p));
    }
    std::vector<float> s =
        Circular(n, [&](size_t i) { return 0.5f * tone[i] + 0.7f * scrub.Band(noise[i]); });
    Master(s, 0.2f);
    return s;
}

struct CrashRecipe {
    const char* name;
    uint32_t seed;
    float thump, crunch, metal, scrape, length, metalPitch;
};

// An impact is a low thump, a crunch of broken plastic, ringing metal and a scrape, in
// different measures for each kind of crash.
std::vector<float> RenderCrash(const CrashRecipe& r) {
    std::vector<float> s = Buffer(r.length);
    Noise rng(r.seed);
    Svf crunchFilter, scrapeFilter;
    crunchFilter.Set(1500.0f, 0.9f, kRateF);
    scrapeFilter.Set(3200.0f, 2.0f, kRateF);
    const float partials[] = {1.0f, 2.32f, 3.57f, 5.11f, 6.93f};
    double thumpPhase = 0.0;
    float crackle = 0.0f;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRateF;
        float hz = 45.0f + 95.0f * std::exp(-t * 18.0f);
        thumpPhase += hz / kRateF;
        float v = r.thump * std::exp(-t * 9.0f) *
                  std::sin(kTwoPi * static_cast<float>(std::fmod(thumpPhase, 1.0)));
        // Crackles: random sharp ticks, thinning out.
        if (rng.Unit() < 0.02f * std::exp(-t * 5.0f)) crackle = rng.Next();
        crackle *= 0.995f;
        v += r.crunch * crunchFilter.Band(rng.Next() * std::exp(-t * 14.0f) * 2.5f + crackle);
        float ring = 0.0f;
        for (int k = 0; k < 5; ++k)
            ring += std::sin(kTwoPi * r.metalPitch * partials[k] * t + k) *
                    std::exp(-t * (3.0f + 2.5f * static_cast<float>(k))) / (1.0f + k);
        v += r.metal * ring * std::min(1.0f, t * 400.0f);
        float scrapeEnv = std::min(1.0f, t * 20.0f) * std::exp(-t * 3.5f);
        v += r.scrape * scrapeFilter.Band(rng.Next()) * scrapeEnv *
             (0.6f + 0.4f * std::sin(kTwoPi * 17.0f * t));
        s[i] = v;
    }
    FadeEdges(s, kRateF, 0.001f, 0.05f);
    Master(s, 0.2f, 1.5f);
    return s;
}

/// A tone with odd overtones (a soft square) and a quick attack.
void AddBeep(std::vector<float>& s, float start, float hz, float length, float level) {
    size_t from = static_cast<size_t>(start * kRateF);
    size_t count = static_cast<size_t>(length * kRateF);
    for (size_t j = 0; j < count && from + j < s.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        float env = std::min(1.0f, t / 0.004f) * std::min(1.0f, (length - t) / 0.03f);
        float p = kTwoPi * hz * t;
        s[from + j] +=
            level * env * (std::sin(p) + 0.3f * std::sin(3.0f * p) + 0.12f * std::sin(5.0f * p));
    }
}

/// A struck bell: inharmonic partials dying away at different speeds.
void AddBell(std::vector<float>& s, float start, float hz, float level, float decay = 5.0f) {
    const float ratios[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.4f};
    const float amps[] = {1.0f, 0.45f, 0.35f, 0.15f, 0.1f};
    size_t from = static_cast<size_t>(start * kRateF);
    for (size_t j = 0; from + j < s.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        float v = 0.0f;
        for (int k = 0; k < 5; ++k)
            v += amps[k] * std::sin(kTwoPi * hz * ratios[k] * t) *
                 std::exp(-t * decay * (1.0f + 0.6f * k));
        s[from + j] += level * std::min(1.0f, t / 0.002f) * v;
    }
}

std::vector<float> RenderCountdown() {
    std::vector<float> s = Buffer(0.32f);
    AddBeep(s, 0.0f, 880.0f, 0.3f, 1.0f);
    Master(s, 0.25f);
    return s;
}

// "GO!": a bright, longer two-tone blast an octave above the countdown.
std::vector<float> RenderStartHorn() {
    std::vector<float> s = Buffer(0.95f);
    AddBeep(s, 0.0f, 1760.0f, 0.9f, 0.8f);
    AddBeep(s, 0.0f, 1318.5f, 0.9f, 0.5f);
    AddBeep(s, 0.0f, 880.0f, 0.9f, 0.35f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRateF;
        s[i] *= 0.8f + 0.2f * std::exp(-t * 4.0f);
    }
    Master(s, 0.25f);
    return s;
}

std::vector<float> RenderCheckpoint() {
    std::vector<float> s = Buffer(0.9f);
    AddBell(s, 0.0f, 1318.5f, 0.8f);   // E6
    AddBell(s, 0.11f, 1975.5f, 0.8f);  // B6
    FadeEdges(s, kRateF, 0.0f, 0.1f);
    Master(s, 0.2f);
    return s;
}

// A camera-like shutter tick, then three quick rising bells.
std::vector<float> RenderSpeedTrap() {
    std::vector<float> s = Buffer(0.9f);
    Noise rng(51);
    Svf tick;
    tick.Set(3500.0f, 1.0f, kRateF);
    for (size_t i = 0; i < static_cast<size_t>(0.03f * kRateF); ++i)
        s[i] += 0.9f * tick.Band(rng.Next()) * std::exp(-static_cast<float>(i) / kRateF * 150.0f);
    AddBell(s, 0.03f, 1046.5f, 0.6f, 7.0f);  // C6
    AddBell(s, 0.10f, 1318.5f, 0.6f, 7.0f);  // E6
    AddBell(s, 0.17f, 1568.0f, 0.7f, 5.0f);  // G6
    FadeEdges(s, kRateF, 0.0f, 0.1f);
    Master(s, 0.2f);
    return s;
}

std::vector<float> RenderButton() {
    std::vector<float> s = Buffer(0.05f);
    Noise rng(61);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRateF;
        s[i] = std::sin(kTwoPi * 1800.0f * t) * std::exp(-t * 160.0f) +
               0.4f * rng.Next() * std::exp(-t * 900.0f);
    }
    FadeEdges(s, kRateF, 0.0005f, 0.005f);
    Master(s, 0.18f);
    return s;
}

}  // namespace

SoundLibrary::SoundLibrary() {
    // A single, a twin, a triple and a four for the bikes; a six and a four for the cars.
    const EngineRecipe engines[] = {
        {"Engine Single", 11, 45, 95.0f, 380.0f, 1250.0f, 1.0f},
        {"Engine Twin", 12, 55, 110.0f, 430.0f, 1400.0f, 0.9f},
        {"Engine Triple", 13, 70, 130.0f, 520.0f, 1650.0f, 0.8f},
        {"Engine Four", 14, 90, 150.0f, 640.0f, 1900.0f, 0.7f},
        {"Engine Car Six", 15, 40, 75.0f, 260.0f, 900.0f, 1.1f},
        {"Engine Car Four", 16, 33, 85.0f, 300.0f, 1100.0f, 1.0f},
    };
    // Each sound is made when it is first played: a run without a sound device never makes
    // any, and a race makes only those it plays.
    for (const auto& r : engines)
        engineNotes.push_back(Deferred(r.name, kRate, [r] { return RenderEngine(r); }));
    engineLoop = engineNotes.front();
    gearShift = Deferred("Gear Shift", Frames(0.16f), RenderGearShift);
    gravelLoop =
        Deferred("Skid Gravel", kRate, [] { return RenderGroundSlide(91, 0.004f, 700.0f); });
    grassLoop =
        Deferred("Skid Grass", kRate, [] { return RenderGroundSlide(92, 0.0008f, 1400.0f); });
    nitroLoop = Deferred("Nitro", 2 * kRate, RenderNitro);
    skidLoop = Deferred("Skid", kRate, RenderSkid);
    const CrashRecipe recipes[] = {
        {"Crash Thump", 71, 1.0f, 0.5f, 0.15f, 0.1f, 0.7f, 310.0f},
        {"Crash Metal", 72, 0.5f, 0.3f, 0.9f, 0.2f, 1.1f, 520.0f},
        {"Crash Scrape", 73, 0.4f, 0.6f, 0.25f, 0.7f, 0.9f, 430.0f},
    };
    for (const auto& r : recipes)
        crashes.push_back(Deferred(r.name, Frames(r.length), [r] { return RenderCrash(r); }));
    countdownBeep = Deferred("Countdown", Frames(0.32f), RenderCountdown);
    startHorn = Deferred("Start", Frames(0.95f), RenderStartHorn);
    checkpointChime = Deferred("Checkpoint", Frames(0.9f), RenderCheckpoint);
    speedTrapChime = Deferred("SpeedTrap", Frames(0.9f), RenderSpeedTrap);
    buttonClick = Deferred("Button", Frames(0.05f), RenderButton);
    musicTracks = MakeMusicTracks();
}

const SoundLibrary& SoundLibrary::Get() {
    static const SoundLibrary library;
    return library;
}

std::vector<AudioClipPtr> SoundLibrary::All() const {
    std::vector<AudioClipPtr> all = {nitroLoop,      skidLoop,      gravelLoop, grassLoop,
                                     gearShift,      countdownBeep, startHorn,  checkpointChime,
                                     speedTrapChime, buttonClick};
    all.insert(all.end(), engineNotes.begin(), engineNotes.end());
    all.insert(all.end(), crashes.begin(), crashes.end());
    all.insert(all.end(), musicTracks.begin(), musicTracks.end());
    return all;
}

void SoundLibrary::FillSoundManager(SoundManager& manager) const {
    manager.defaultSounds.countdownSound = countdownBeep;
    manager.defaultSounds.startRaceSound = startHorn;
    manager.defaultSounds.checkpointSound = checkpointChime;
    manager.defaultSounds.speedTrapSound = speedTrapChime;
    manager.additionalGameSounds.push_back({"Button", buttonClick});
    manager.backgroundMusic = musicTracks;
}

}  // namespace audio
