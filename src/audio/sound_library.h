#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"

namespace audio {

class SoundManager;

/// Every sound the game plays, synthesised from recipes and the same on every run. No audio
/// files are needed. Building the library only writes the recipes down: each clip's samples
/// are made the first time they are read (a sound device playing it), so a run without a
/// device makes none.
class SoundLibrary {
  public:
    /// The library, built on first use.
    static const SoundLibrary& Get();

    /// Motorbike engine at low revs, a seamless loop; the controller raises its pitch (1..2+)
    /// with the revs.
    engine::AudioClipPtr engineLoop;
    /// One engine note per kind of engine (single, twin, triple, four for the bikes; two car
    /// engines), seamless one-second loops; `engineLoop` is the first.
    std::vector<engine::AudioClipPtr> engineNotes;
    /// A gear change, a short clunk played over the engine.
    engine::AudioClipPtr gearShift;
    /// Nitro hiss, a seamless loop.
    engine::AudioClipPtr nitroLoop;
    /// Tyre skid, a seamless loop; wheels change only its volume.
    engine::AudioClipPtr skidLoop;
    /// Sliding on loose ground (dirt, sand) and on grass, seamless loops.
    engine::AudioClipPtr gravelLoop, grassLoop;
    /// Crash impacts of different kinds (thump, metal, scrape).
    std::vector<engine::AudioClipPtr> crashes;
    /// Each countdown number.
    engine::AudioClipPtr countdownBeep;
    /// "GO!".
    engine::AudioClipPtr startHorn;
    /// The player passes a time checkpoint.
    engine::AudioClipPtr checkpointChime;
    /// The player passes a speed trap.
    engine::AudioClipPtr speedTrapChime;
    /// Menu and interface buttons.
    engine::AudioClipPtr buttonClick;
    /// Background music, each a minute or more; a track is made only when it first plays.
    std::vector<engine::AudioClipPtr> musicTracks;

    /// Every clip, for listening and level checks.
    std::vector<engine::AudioClipPtr> All() const;
    /// Gives a sound manager the race sounds, the "Button" sound and the music.
    void FillSoundManager(SoundManager& manager) const;

    SoundLibrary();
};

}  // namespace audio
