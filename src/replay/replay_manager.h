#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/core.h"
#include "race/race_recorder.h"
#include "replay/vehicle_frames.h"
#include "replay/vehicle_state.h"

namespace race {
class Statistics;
}

namespace replay {

struct ReplayFile;

enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };

/// Records the whole race, one frame per racer every physics step from the start, and plays it
/// back once the player's race is over: every racer's body is driven from its frames, the replay
/// loops with a short fade, and can be paused, sped up or run backwards. One per race scene, on
/// the race manager's object, reachable through `instance`.
class ReplayManager : public engine::Component, public race::RaceRecorder {
    ENGINE_COMPONENT(ReplayManager)
  public:
    /// One recorded racer.
    struct Racer : FrameSource {
        FrameList<VehicleState> vehicleState;
        /// One per vehicle frame while the racer has a chassis.
        FrameList<MotorbikeChassisState> motorbikeChassisState;
        /// Pitch and yaw of the chassis when recording started (leaning only rolls it).
        engine::Vector2 chassisRest{0.0f};
        /// The racer's own vehicle name, for saved replays.
        std::string vehicleName;
    };

    /// Slots a replay can hold; racers beyond them are not recorded.
    static constexpr int kMaxRacers = 100;
    /// Steps of all racers together that a recording keeps (`kMaxReplaySteps`, what a replay
    /// file holds); tests make it smaller.
    static size_t stepLimit;

    /// The scene's replay (null when there is none).
    static inline engine::Ref<ReplayManager> instance;

    ReplayState replayState = ReplayState::NONE;
    /// 100 empty slots until recording starts, then one per racer.
    std::vector<Racer> racers = std::vector<Racer>(kMaxRacers);
    /// Frame shown last.
    int CurrentFrame = 0;
    /// Frames of the first slot, fixed when recording stops.
    int TotalFrames = 0;
    /// `CurrentFrame` / `TotalFrames`, 0..1: the progress bar's fill.
    float ReplayPercent = 0.0f;
    /// Frames advanced per physics step; 0 while paused, negative backwards.
    int PlaybackSpeed = 1;

    void Awake() override;
    void FixedUpdate() override;
    void OnDestroy() override;

    /// Takes the racers (in the race manager's order) and records from the next step on.
    void GetRacersAndStartRecording(const std::vector<race::Statistics*>& allRacers) override;
    void StopRecording() override;
    bool IsPlayingBack() const override { return replayState == ReplayState::Playing; }
    bool IsShowingSavedRace() const override { return showingSavedRace_; }
    bool IsRecording() const override { return replayState == ReplayState::Recording; }
    bool HasFrames() const override { return TotalFrames > 0; }
    /// Starts playing behind the results with a fade (`BeginPlaying`); nothing while playing.
    void PlayBehindResults() override;
    /// Frames of the first slot (0 without slots).
    int GetTotalFrames() const;
    /// Shows the recorded race from the cinematic camera, with the replay panel.
    void ViewReplay();
    /// Pause toggle: speed 0 and time scale 0, or back to 1 and 1.
    void PauseReplay();
    /// `s` frames a step; choosing the speed already running returns to 1. Ends a pause.
    void AdjustPlaybackSpeed(int s);
    /// From the first frame again, with a fade.
    void RestartReplay();
    /// Back to the results, the replay still running behind them.
    void ExitReplay();
    /// Takes every recorded racer away from its player or AI.
    void DisableInputs();
    /// Clears what the race left on the track (the skid marks).
    void ResetRaceValues();

    /// Starts playing the recording as it stands (as the automatic start after the race does):
    /// false when there is nothing to play.
    bool BeginPlaying();

    /// Times the replay has run to its end and started again.
    int completedLoops = 0;
    /// A saved race to show instead of racing: taken at the first physics step of the next
    /// race scene, whose racers must be the recorded ones (same track, mode and seed).
    static inline std::shared_ptr<const ReplayFile> pendingPlayback;
    /// Why the pending playback was refused ("" while none was).
    static inline std::string playbackError;
    /// Puts a saved race's frames on this scene's racers, which are taken from their player or
    /// AI, and plays them from the start of the race (the countdown runs as it did) with the
    /// race's own rules counting laps, times and places: what the race measures then is what
    /// the recording shows. False with `error` set when the racers do not match the recording.
    bool PlayRecording(const ReplayFile& file, std::string* error);
    /// True while the race on show is a saved one (it pays, unlocks and keeps nothing).
    static bool ShowingSavedRace();
    /// The recording as a file's racers (frames so far while still recording).
    void CopyRecording(ReplayFile& file) const;

  private:
    void Record();
    /// The saved race's frames take over its racers from this step on.
    void StartSavedRace();
    void Playback();
    /// The race state to go back to when the replay panel is left.
    int returnState_ = -1;
    bool warnedTooMany_ = false;
    /// Steps of all racers recorded so far, against `stepLimit`.
    size_t recordedSteps_ = 0;
    bool warnedFull_ = false;
    bool showingSavedRace_ = false;
    /// Steps recorded since every racer was in; the recording stops `kTailSteps` after.
    static constexpr int kTailSteps = 50;
    int stepsAllIn_ = 0;
};

}  // namespace replay
