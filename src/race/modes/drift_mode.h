#pragma once

#include "race/race_mode.h"

namespace race {

/// The player alone, scoring slides; the points decide a medal place. With `timeLimit` the
/// race ends when its clock runs out.
class DriftMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::Drift; }
    const char* Name() const override { return "Drift"; }
    void Configure(RaceManager& race) const override {
        race.totalRacers = 1;
        race.showStartingGrid = false;
        race.timerType =
            race.timeLimit ? RaceManager::TimerType::CountDown : RaceManager::TimerType::CountUp;
    }
    std::optional<float> StartingLapTimer(const RaceManager& race) const override {
        if (race.timeLimit) return race.driftTimeLimit;
        return std::nullopt;
    }
    void LapTimerRanOut(RaceManager& race, Statistics& racer) const override;
    bool PlacedByLine() const override { return false; }
    Ordering Standings() const override { return Ordering::ByDriftMedal; }
    HudLayout Hud() const override { return HudLayout::Drift; }
    bool ScoresDrifts() const override { return true; }
    bool PlayerAlone() const override { return true; }
    int GarageSlot() const override { return 8; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE DRIFTING /n DIRFT MAX TO WIN ";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE DRIFTING \n \n DIRFT MAX TO WIN ";
    }
};

}  // namespace race
