#pragma once

#include "race/race_mode.h"

namespace race {

/// One lap from the grid to the line; a finished racer stops instead of riding on.
class SprintMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::Sprint; }
    const char* Name() const override { return "Sprint"; }
    void Configure(RaceManager& race) const override {
        race.continueAfterFinish = false;
        race.timerType = RaceManager::TimerType::CountUp;
        race.totalLaps = 1;
    }
    int GarageSlot() const override { return 2; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE SPRINT /n ONE LAP, FIRST ACROSS THE LINE WINS";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE Sprint \n \n  STAY AT 1ST POSITION AND BEAT YOUR OPPONENTS";
    }
};

}  // namespace race
