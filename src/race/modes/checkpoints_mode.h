#pragma once

#include "race/race_mode.h"

namespace race {

/// A lap clock that counts down; every checkpoint adds time, and a racer whose clock runs out
/// is out of the race.
class CheckpointsMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::Checkpoints; }
    const char* Name() const override { return "Checkpoints"; }
    void Configure(RaceManager& race) const override;
    bool CountsTimeCheckpoints() const override { return true; }
    std::optional<float> StartingLapTimer(const RaceManager& race) const override {
        return race.initialCheckpointTime;
    }
    void LapTimerRanOut(RaceManager& race, Statistics& racer) const override;
    HudLayout Hud() const override { return HudLayout::Checkpoints; }
    int GarageSlot() const override { return 5; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE CHECKPOINTS /n REACH AT CHECKPOINTS IN TIME ";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE CHECKPOINTS \n \n  REACH AT CHECKPOINTS IN TIME ";
    }
};

}  // namespace race
