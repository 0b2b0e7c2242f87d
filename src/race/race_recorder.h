#pragma once

#include <vector>

namespace race {

class Statistics;

/// What the race asks of whatever records it and plays it back (the replay manager, which
/// lives above the race): recording from the start until every racer is in, whether a
/// playback is running (a replay places every racer itself, so the race's own rules stand
/// aside), and the replay that plays behind the results.
class RaceRecorder {
  public:
    virtual ~RaceRecorder() = default;

    /// Starts recording `racers` from this step on.
    virtual void GetRacersAndStartRecording(const std::vector<Statistics*>& racers) = 0;
    virtual void StopRecording() = 0;
    /// True while a recording plays back.
    virtual bool IsPlayingBack() const = 0;
    /// True while the race on show is a saved one played back from its start (it pays,
    /// unlocks and keeps nothing).
    virtual bool IsShowingSavedRace() const = 0;
    /// True while frames are being recorded.
    virtual bool IsRecording() const = 0;
    /// True once at least one frame was recorded.
    virtual bool HasFrames() const = 0;
    /// Plays the recording behind the results screen, fading the screen in; nothing when a
    /// playback already runs.
    virtual void PlayBehindResults() = 0;

    /// The scene's recorder, or null.
    static RaceRecorder* Find();
    /// True when the scene's recorder shows a saved race.
    static bool ShowingSavedRace();
};

}  // namespace race
