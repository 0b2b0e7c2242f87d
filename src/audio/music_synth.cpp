#include "audio/music_synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "audio/synth.h"

namespace audio {

using namespace synth;

namespace {

constexpr int kRate = 32000;
constexpr float kRateF = static_cast<float>(kRate);
constexpr int kRest = -100;
constexpr int kHold = -50;

/// What plays in a four-bar section.
struct Section {
    bool kick, snare, hats, bass, pad, lead;
    int leadPattern;  ///< which of the track's lead lines
};

struct TrackDesign {
    const char* name;
    float bpm;
    int root;                   ///< MIDI note of the key's tonic, in the bass octave
    std::array<int, 4> chords;  ///< scale degree of each bar's chord, repeating
    const char* kick;           ///< 16 steps a bar: 'x' hit
    const char* snare;
    const char* hats;                          ///< 'x' closed, 'o' open
    std::array<int, 16> bass;                  ///< semitones above the chord root, kRest
    std::array<std::array<int, 16>, 2> leads;  ///< scale steps above the chord root, kRest, kHold
    std::vector<Section> sections;
    uint32_t seed;
};

const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

int ScaleNote(int root, int degree) {
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return root + 12 * octave + kMinor[d];
}

void AddKick(std::vector<float>& out, size_t at, float level) {
    double phase = 0.0;
    for (size_t j = 0; j < static_cast<size_t>(0.35f * kRateF) && at + j < out.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        phase += (45.0f + 110.0f * std::exp(-t * 30.0f)) / kRateF;
        out[at + j] += level * std::exp(-t * 9.0f) *
                       std::sin(kTwoPi * static_cast<float>(std::fmod(phase, 1.0)));
    }
}

void AddSnare(std::vector<float>& out, size_t at, float level, Noise& rng) {
    Svf body;
    body.Set(1800.0f, 0.7f, kRateF);
    for (size_t j = 0; j < static_cast<size_t>(0.22f * kRateF) && at + j < out.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        out[at + j] += level * (0.8f * body.Band(rng.Next()) * std::exp(-t * 22.0f) +
                                0.5f * std::sin(kTwoPi * 190.0f * t) * std::exp(-t * 35.0f));
    }
}

void AddHat(std::vector<float>& out, size_t at, float level, bool open, Noise& rng) {
    Svf air;
    air.Set(8000.0f, 0.8f, kRateF);
    const float decay = open ? 14.0f : 60.0f;
    for (size_t j = 0; j < static_cast<size_t>(0.25f * kRateF) && at + j < out.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        out[at + j] += level * air.High(rng.Next()) * std::exp(-t * decay);
    }
}

/// A saw through a low-pass whose cutoff closes after the attack: a round, plucky bass.
void AddBass(std::vector<float>& out, size_t at, size_t length, float hz, float level) {
    OnePole lp1, lp2;
    double phase = 0.0;
    for (size_t j = 0; j < length && at + j < out.size(); ++j) {
        float t = static_cast<float>(j) / kRateF;
        phase += hz / kRateF;
        float saw = 2.0f * static_cast<float>(std::fmod(phase, 1.0)) - 1.0f;
        float cutoff = 220.0f + 1400.0f * std::exp(-t * 14.0f);
        lp1.SetCutoff(cutoff, kRateF);
        lp2.SetCutoff(cutoff, kRateF);
        float env = std::min(1.0f, t / 0.003f) *
                    std::min(1.0f, static_cast<float>(length - j) / (0.01f * kRateF));
        out[at + j] += level * env * lp2.Process(lp1.Process(saw));
    }
}

/// Three slightly detuned saws per note, darkened and slowly swelling: the chord bed.
void AddPad(std::vector<float>& out, size_t at, size_t length, const std::array<float, 3>& hz,
            float level) {
    OnePole lp1, lp2;
    lp1.SetCutoff(900.0f, kRateF);
    lp2.SetCutoff(1200.0f, kRateF);
    double phases[9] = {0.0, 0.31, 0.67, 0.12, 0.45, 0.88, 0.23, 0.59, 0.94};
    const float detune[3] = {0.996f, 1.0f, 1.004f};
    for (size_t j = 0; j < length && at + j < out.size(); ++j) {
        float v = 0.0f;
        for (int n = 0; n < 3; ++n)
            for (int d = 0; d < 3; ++d) {
                double& p = phases[n * 3 + d];
                p += hz[n] * detune[d] / kRateF;
                if (p >= 1.0) p -= 1.0;
                v += 2.0f * static_cast<float>(p) - 1.0f;
            }
        float t = static_cast<float>(j) / kRateF;
        float tail = static_cast<float>(length - j) / kRateF;
        float env = std::min(1.0f, t / 0.25f) * std::min(1.0f, tail / 0.2f);
        out[at + j] += level * env * lp2.Process(lp1.Process(v / 9.0f));
    }
}

/// A square-ish lead with a touch of vibrato coming in as the note is held.
void AddLead(std::vector<float>& out, size_t at, size_t length, float hz, float level) {
    OnePole lp;
    lp.SetCutoff(3500.0f, kRateF);
    double phase = 0.0;
    for (size_t j = 0; j < length + static_cast<size_t>(0.08f * kRateF) && at + j < out.size();
         ++j) {
        float t = static_cast<float>(j) / kRateF;
        float vib = 1.0f + 0.006f * std::min(1.0f, t / 0.3f) * std::sin(kTwoPi * 5.5f * t);
        phase += hz * vib / kRateF;
        float p = static_cast<float>(std::fmod(phase, 1.0));
        float pulse = (p < 0.3f ? 1.0f : -1.0f) * 0.6f + 0.4f * std::sin(kTwoPi * p);
        float release = j < length ? 1.0f : std::exp(-(t - length / kRateF) * 40.0f);
        float env = std::min(1.0f, t / 0.006f) * (0.75f + 0.25f * std::exp(-t * 6.0f)) * release;
        out[at + j] += level * env * lp.Process(pulse);
    }
}

size_t StepFrames(const TrackDesign& d) {
    return static_cast<size_t>(60.0f / d.bpm / 4.0f * kRateF);
}

/// The whole track's length: its bars and two seconds of tail for the room to die away.
size_t TrackFrames(const TrackDesign& d) {
    return d.sections.size() * 4 * 16 * StepFrames(d) + 2 * kRate;
}

std::vector<float> Render(const TrackDesign& d) {
    const float stepSeconds = 60.0f / d.bpm / 4.0f;
    const size_t step = StepFrames(d);
    const size_t bars = d.sections.size() * 4;
    // Drums and the tonal parts are mixed apart (the room is on the music only); the mix is
    // then made in place over the drums and the room over the music, so a track of a minute
    // or more needs two buffers of its length, not four.
    std::vector<float> drums(TrackFrames(d), 0.0f);
    std::vector<float> music(drums.size(), 0.0f);
    Noise rng(d.seed);

    for (size_t bar = 0; bar < bars; ++bar) {
        const Section& sec = d.sections[bar / 4];
        const int degree = d.chords[bar % 4];
        const int chordRoot = ScaleNote(d.root, degree);
        const size_t barStart = bar * 16 * step;
        const bool lastBarOfSection = bar % 4 == 3;
        if (sec.pad) {
            std::array<float, 3> chord = {NoteHz(ScaleNote(d.root + 12, degree)),
                                          NoteHz(ScaleNote(d.root + 12, degree + 2)),
                                          NoteHz(ScaleNote(d.root + 12, degree + 4))};
            AddPad(music, barStart, 16 * step, chord, 0.5f);
        }
        for (int s = 0; s < 16; ++s) {
            const size_t at = barStart + static_cast<size_t>(s) * step;
            if (sec.kick && d.kick[s] == 'x') AddKick(drums, at, 1.0f);
            // A fill on the last bar of a section leads into the next one.
            bool fill = lastBarOfSection && sec.snare && s >= 12 && s % 2 == 0;
            if ((sec.snare && d.snare[s] == 'x') || fill)
                AddSnare(drums, at, fill ? 0.35f + 0.05f * (s - 12) : 0.5f, rng);
            if (sec.hats && d.hats[s] != '.')
                AddHat(drums, at, s % 4 == 0 ? 0.22f : 0.15f, d.hats[s] == 'o', rng);
            if (sec.bass && d.bass[s] != kRest) {
                size_t len = step;
                while (s + static_cast<int>(len / step) < 16 && d.bass[s + len / step] == kRest &&
                       len < 2 * step)
                    len += step;
                AddBass(music, at, len - step / 8, NoteHz(chordRoot + d.bass[s]), 0.55f);
            }
            if (sec.lead) {
                const auto& line = d.leads[sec.leadPattern];
                int v = line[s];
                if (v != kRest && v != kHold) {
                    size_t len = step;
                    for (int k = s + 1; k < 16 && line[k] == kHold; ++k)
                        len += step;
                    AddLead(music, at, len - step / 6, NoteHz(ScaleNote(d.root + 24, degree + v)),
                            0.3f);
                }
            }
        }
    }
    // Drums sit a little apart from the tonal parts: a light, short room on the music only.
    // room[i] = music[i] + 0.28 room[i - delay] (nothing before the first echo); music[i] is
    // last read here, so the room takes its place as it is made.
    const size_t delay = static_cast<size_t>(3.0f * stepSeconds * kRateF);
    std::vector<float>& mix = drums;
    std::vector<float>& room = music;
    for (size_t i = 0; i < mix.size(); ++i) {
        const float dry = music[i];
        const float wet = i >= delay ? dry + 0.28f * room[i - delay] : 0.0f;
        mix[i] = 0.85f * drums[i] + 0.8f * dry + 0.25f * (wet - dry);
        room[i] = wet;
    }
    std::vector<float>().swap(music);
    FadeEdges(mix, kRateF, 0.02f, 1.5f);
    Master(mix, 0.2f, 1.3f);
    return std::move(mix);
}

std::vector<TrackDesign> Designs() {
    const int R = kRest, H = kHold;
    // Flags: kick, snare, hats, bass, pad, lead, lead line.
    TrackDesign throttle{"Music Throttle Up",
                         128.0f,
                         45,            // A
                         {0, 5, 2, 6},  // Am F C G
                         "x...x...x...x...",
                         "....x.......x...",
                         "..x...x...x...xo",
                         {0, R, 0, 12, 0, R, 0, 12, 0, R, 0, 12, 0, 7, 10, 12},
                         {{{0, H, 2, 4, 7, H, 4, 2, 4, H, H, 2, 0, H, R, R},
                           {7, R, 7, 9, 7, 4, H, H, 2, R, 4, R, 2, 0, H, H}}},
                         {{true, false, true, false, true, false, 0},
                          {true, true, true, true, true, false, 0},
                          {true, true, true, true, true, true, 0},
                          {true, true, true, true, true, true, 1},
                          {false, false, true, false, true, true, 1},
                          {true, true, true, true, true, true, 0},
                          {true, true, true, true, true, true, 1},
                          {true, true, true, true, true, false, 0},
                          {true, false, true, true, true, false, 0}},
                         101};
    TrackDesign night{"Music Night Circuit",
                      110.0f,
                      38,            // D
                      {0, 5, 3, 4},  // Dm Bb Gm A(m)
                      "x.....x...x.....",
                      "........x.......",
                      "x.x.x.x.x.x.x.xo",
                      {0, R, R, 0, R, R, 12, R, 0, R, R, 7, R, 10, R, R},
                      {{{4, H, H, H, 2, H, 0, H, 1, H, H, H, R, R, 2, 4},
                        {7, H, 6, H, 4, H, H, H, 2, H, 4, H, 0, H, H, H}}},
                      {{false, false, true, true, true, false, 0},
                       {true, true, true, true, true, false, 0},
                       {true, true, true, true, true, true, 0},
                       {true, true, true, true, true, true, 1},
                       {false, false, false, true, true, true, 0},
                       {true, true, true, true, true, true, 1},
                       {true, true, true, true, true, true, 0},
                       {true, false, true, false, true, false, 0}},
                      202};
    TrackDesign redline{"Music Redline",
                        150.0f,
                        40,            // E
                        {0, 5, 6, 4},  // Em C D Bm
                        "x.....x...x..x..",
                        "....x.......x...",
                        "xxxoxxxoxxxoxxxo",
                        {0, 0, 12, 0, 0, 12, 0, 0, 12, 0, 10, 0, 7, 0, 3, 5},
                        {{{0, 2, 4, 2, 7, 4, 2, 4, 9, 7, 4, 2, 4, H, R, R},
                          {7, H, 7, 6, 4, H, 2, H, 4, 6, 7, 9, 7, H, H, R}}},
                        {{true, false, true, true, false, false, 0},
                         {true, true, true, true, true, false, 0},
                         {true, true, true, true, true, true, 0},
                         {true, true, true, true, true, true, 1},
                         {true, true, true, true, true, true, 0},
                         {false, false, true, true, true, true, 1},
                         {true, true, true, true, true, true, 0},
                         {true, true, true, true, true, true, 1},
                         {true, true, true, true, true, true, 1},
                         {true, true, true, true, false, false, 0},
                         {true, false, true, true, true, false, 0}},
                        303};
    return {throttle, night, redline};
}

}  // namespace

std::vector<engine::AudioClipPtr> MakeMusicTracks() {
    std::vector<engine::AudioClipPtr> tracks;
    // A track is made when it first plays (on a worker thread in a window); a run without a
    // sound device never makes one.
    for (const TrackDesign& d : Designs())
        tracks.push_back(engine::AudioClip::CreateDeferred(d.name, static_cast<int>(TrackFrames(d)),
                                                           1, kRate, [d] { return Render(d); }));
    return tracks;
}

}  // namespace audio
