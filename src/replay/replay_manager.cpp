#include "replay/replay_manager.h"

#include <algorithm>

#include "cameras/camera_manager.h"
#include "engine/core/utf8.h"
#include "cameras/player_camera.h"
#include "race/race_manager.h"
#include "race/race_parts.h"
#include "race/statistics.h"
#include "replay/replay_file.h"
#include "replay/replay_observer.h"
#include "vehicles/motorbike_controller.h"
#include "vehicles/skidmark.h"

namespace replay {

using namespace engine;
using race::RaceManager;

size_t ReplayManager::stepLimit = kMaxReplaySteps;

void ReplayManager::Awake() {
    instance = this;
    replayState = ReplayState::NONE;
    // The function captures nothing and looks up `instance` at each call, so it answers false once
    // the manager is gone.
    cameras::PlayerCamera::replayPlaying = [] {
        const ReplayManager* replay = instance.Get();
        return replay && replay->replayState == ReplayState::Playing;
    };
}

void ReplayManager::OnDestroy() {
    // A manager that is no longer the current instance leaves the hooks of its successor in place.
    if (instance.Get() != this) return;
    instance = nullptr;
    cameras::PlayerCamera::replayPlaying = nullptr;
}

void ReplayManager::FixedUpdate() {
    // Moving the pointer out takes the request once, so a file that fails is not tried again on
    // the next step. The local copy keeps it alive during PlayRecording, and on success the same
    // step already plays.
    if (std::shared_ptr<const ReplayFile> file = std::move(pendingPlayback)) {
        pendingPlayback = nullptr;
        std::string error;
        if (!PlayRecording(*file, &error)) {
            playbackError = error;
            Log::Error(error);
        }
    }
    if (replayState == ReplayState::Playing)
        Playback();
    else if (replayState == ReplayState::Recording)
        Record();
}

bool ReplayManager::ShowingSavedRace() {
    const ReplayManager* replay = instance.Get();
    return replay && replay->showingSavedRace_;
}

void ReplayManager::GetRacersAndStartRecording(const std::vector<race::Statistics*>& allRacers) {
    // A saved race is played from where its recording began, the start, and not recorded over.
    if (showingSavedRace_) {
        if (replayState != ReplayState::Playing) StartSavedRace();
        return;
    }
    if (replayState == ReplayState::Playing) return;
    size_t n = allRacers.size();
    if (n > static_cast<size_t>(kMaxRacers)) {
        if (!warnedTooMany_)
            Log::Warning(Str("The replay records the first ", kMaxRacers, " of ", n, " racers."));
        warnedTooMany_ = true;
        n = kMaxRacers;
    }
    racers.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Racer& slot = racers[i];
        race::Statistics* stats = allRacers[i];
        static_cast<FrameSource&>(slot) = FrameSource::Of(stats ? stats->gameObject() : nullptr);
        slot.vehicleState.clear();
        slot.motorbikeChassisState.clear();
        slot.vehicleName = stats ? stats->racerDetails.vehicleName : "";
        if (Transform* chassis = slot.motorbikeChassis.Get())
            slot.chassisRest = ChassisRest(chassis->localRotation());
    }
    recordedSteps_ = 0;
    stepsAllIn_ = 0;
    warnedFull_ = false;
    replayState = ReplayState::Recording;
}

void ReplayManager::Record() {
    // Once every racer is in there is nothing more to record but a moment past the line, so
    // that a playback, a step behind, sees the last racer cross it too.
    if (const RaceManager* race = RaceManager::instance.Get();
        race && race->raceStarted && RaceManager::EveryRacerIsIn() && ++stepsAllIn_ > kTailSteps) {
        StopRecording();
        return;
    }
    // Every racer's step or none, and never past what a replay file holds: the recording ends
    // there, and the replay shows the race up to then.
    if (recordedSteps_ + racers.size() > stepLimit) {
        if (!warnedFull_)
            Log::Warning(Str("The replay is full after ", GetTotalFrames() / 6000,
                             " minutes; the rest of the race is not recorded."));
        warnedFull_ = true;
        return;
    }
    recordedSteps_ += racers.size();
    VehicleState frame;
    for (Racer& slot : racers) {
        if (!slot.Read(frame)) continue;
        slot.vehicleState.push_back(frame);
        if (const Transform* chassis = slot.motorbikeChassis.Get())
            slot.motorbikeChassisState.push_back(MotorbikeChassisState(chassis->localRotation()));
    }
}

void ReplayManager::StopRecording() {
    if (replayState == ReplayState::Playing) return;
    replayState = ReplayState::NONE;
    TotalFrames = GetTotalFrames();
}

// The first racer sets the length for all of them. Lists of other racers may be shorter, so
// Playback checks each one.
int ReplayManager::GetTotalFrames() const {
    return racers.empty() ? 0 : static_cast<int>(racers.front().vehicleState.size());
}

void ReplayManager::Playback() {
    // At frame 3 and speed -4 the sum is -1 and is held at 0.
    CurrentFrame = std::max(0, CurrentFrame + PlaybackSpeed);
    // Running backwards stops at the start, and normal speed resumes there.
    if (CurrentFrame <= 2) AdjustPlaybackSpeed(1);
    // Read after the speed may have been reset, so the step that arrives at the start already
    // counts as normal speed.
    const bool normalSpeed = PlaybackSpeed == 1;
    const int length = GetTotalFrames();
    for (Racer& slot : racers) {
        // The last index is never shown: with 100 frames, 98 is the last one applied, and reaching
        // 99 restarts the replay.
        if (CurrentFrame < length - 1) {
            const size_t frame = static_cast<size_t>(CurrentFrame);
            // A racer without a controller recorded nothing and keeps still.
            if (frame >= slot.vehicleState.size()) continue;
            if (auto* bike = slot.motorbikeController.Get()) bike->replayPlaying = true;
            ApplyFrame(slot, slot.vehicleState[frame], normalSpeed);
            Transform* chassis = slot.motorbikeChassis.Get();
            if (chassis && frame < slot.motorbikeChassisState.size())
                chassis->SetLocalRotation(
                    slot.motorbikeChassisState[frame].chassisRot(slot.chassisRest));
        } else {
            // The racers after this one in the same step already show the first frame.
            ++completedLoops;
            RestartReplay();
        }
    }
    // Measured after a possible restart. With 100 frames it climbs to 0.98 and falls back to 0,
    // without reaching 1.
    ReplayPercent =
        TotalFrames > 0 ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames) : 0.0f;
}

void ReplayManager::RestartReplay() {
    ReplayObserver::TellAll([](ReplayObserver& o) { o.OnReplayCut(0.3f); });
    ResetRaceValues();
    CurrentFrame = 0;
}

void ReplayManager::ResetRaceValues() {
    if (auto* marks = FindObjectOfType<vehicles::Skidmark>()) marks->ClearSkidmarks();
}

void ReplayManager::DisableInputs() {
    RaceManager* race = RaceManager::instance.Get();
    if (!race) return;
    for (const Racer& slot : racers)
        if (Transform* racer = slot.racer.Get()) {
            // A racer without statistics is no racer the race manager may stop.
            if (racer->GetComponent<race::Statistics>())
                race->DisableRacerInput(racer->gameObject());
        }
}

bool ReplayManager::BeginPlaying() {
    if (replayState == ReplayState::Recording) StopRecording();
    if (TotalFrames <= 0) return false;
    replayState = ReplayState::Playing;
    if (auto* cams = cameras::CameraManager::instance.Get()) cams->ActivateCinematicCamera();
    DisableInputs();
    return true;
}

void ReplayManager::PlayBehindResults() {
    if (replayState == ReplayState::Playing) return;
    ReplayObserver::TellAll([](ReplayObserver& o) { o.OnReplayCut(0.5f); });
    BeginPlaying();
}

void ReplayManager::ViewReplay() {
    if (replayState == ReplayState::Recording) StopRecording();
    if (TotalFrames <= 0) return;
    RaceManager* race = RaceManager::instance.Get();
    if (race && race->_raceState != RaceManager::RaceState::Replay)
        returnState_ = static_cast<int>(race->_raceState);
    if (auto* cams = cameras::CameraManager::instance.Get()) cams->ActivateCinematicCamera();
    DisableInputs();
    if (race) race->SwitchRaceState(RaceManager::RaceState::Replay);
    replayState = ReplayState::Playing;
    if (CurrentFrame <= 2) ResetRaceValues();
}

void ReplayManager::PauseReplay() {
    // Any speed other than 0 pauses, and resuming always goes to 1: a replay paused at speed 4
    // continues at 1.
    if (PlaybackSpeed != 0) {
        PlaybackSpeed = 0;
        Time::timeScale = 0.0f;
    } else {
        PlaybackSpeed = 1;
        Time::timeScale = 1.0f;
    }
}

void ReplayManager::AdjustPlaybackSpeed(int s) {
    // Asking for the current speed again turns it off: from 1, a call with 4 gives 4 and a second
    // one gives 1.
    PlaybackSpeed = s == PlaybackSpeed ? 1 : s;
    // Lifts the stopped clock of PauseReplay, so choosing a speed also ends a pause.
    if (Time::timeScale < 1.0f) Time::timeScale = 1.0f;
}

void ReplayManager::ExitReplay() {
    if (RaceManager* race = RaceManager::instance.Get()) {
        // A player knocked out of the race goes back to the failure screen, not to results
        // of a race they never finished.
        const auto back = returnState_ == static_cast<int>(RaceManager::RaceState::KnockedOut)
                              ? RaceManager::RaceState::KnockedOut
                              : RaceManager::RaceState::Complete;
        race->SwitchRaceState(back);
    }
    AdjustPlaybackSpeed(1);
}

bool ReplayManager::PlayRecording(const ReplayFile& file, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "the replay cannot be shown: " + why;
        return false;
    };
    const std::vector<race::Statistics*> all = RaceManager::Racers();
    if (all.size() != file.racers.size())
        return fail(Str("it holds ", file.racers.size(), " racers and the race has ", all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i]->racerDetails.vehicleName != file.racers[i].vehicle)
            return fail(Str("racer ", i + 1, " rode the ", Utf8::Quoted(file.racers[i].vehicle),
                            " and the race has the ",
                            Utf8::Quoted(all[i]->racerDetails.vehicleName), " there"));
    if (file.racers.empty() || file.racers.front().frames.size() < 2)
        return fail("it holds no frames");
    racers.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        Racer& slot = racers[i];
        const RecordedVehicle& recorded = file.racers[i];
        static_cast<FrameSource&>(slot) = FrameSource::Of(all[i]->gameObject());
        slot.vehicleName = recorded.vehicle;
        slot.vehicleState = recorded.frames;
        slot.motorbikeChassisState = recorded.chassis;
        slot.chassisRest = recorded.chassisRest;
        all[i]->racerDetails.racerName = recorded.name;
    }
    TotalFrames = GetTotalFrames();
    CurrentFrame = -1;
    showingSavedRace_ = true;
    replayState = ReplayState::NONE;
    if (auto* cams = cameras::CameraManager::instance.Get()) cams->ActivateCinematicCamera();
    // Played from the start of the race, where its recording began: now, when the race started
    // before this first step, else when it does. Until then the racers come up to the start as
    // they did (the AI brings a time trial's bike to the line).
    if (const RaceManager* race = RaceManager::instance.Get(); race && race->raceStarted)
        StartSavedRace();
    return true;
}

void ReplayManager::StartSavedRace() {
    // Nobody rides them now: the frames do.
    if (RaceManager* race = RaceManager::instance.Get(); race && race->parts)
        for (const Racer& slot : racers)
            if (Transform* racer = slot.racer.Get()) race->parts->StopRiders(*racer->gameObject());
    replayState = ReplayState::Playing;
    CurrentFrame = -1;
}

// Fills only the racers. Track, mode, seed, laps and results are left for the caller to set. A
// racer whose object or statistics are gone is still written, with an empty name, so the order is
// kept.
void ReplayManager::CopyRecording(ReplayFile& file) const {
    file.racers.clear();
    for (const Racer& slot : racers) {
        RecordedVehicle out;
        if (const Transform* root = slot.racer.Get())
            if (const auto* stats = root->GetComponent<race::Statistics>())
                out.name = stats->racerDetails.racerName;
        out.vehicle = slot.vehicleName;
        out.frames = slot.vehicleState;
        out.chassis = slot.motorbikeChassisState;
        out.chassisRest = slot.chassisRest;
        file.racers.push_back(std::move(out));
    }
}

}  // namespace replay
