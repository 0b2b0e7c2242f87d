#pragma once

#include "race/race_mode.h"

namespace race {

/// Laps in which the speed at each speed trap counts; places by the sum of those speeds.
class SpeedTrapMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::SpeedTrap; }
    const char* Name() const override { return "SpeedTrap"; }
    bool CountsSpeedTraps() const override { return true; }
    bool PlacedByLine() const override { return false; }
    Ordering Standings() const override { return Ordering::BySpeedRecord; }
    int GarageSlot() const override { return 4; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE SPEEDTRAP /n REACH AT MAX SPEED ON CHECKPOINTS";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE SPEEDTRAP \n \n  REACH AT MAX SPEED ON CHECKPOINTS";
    }
};

}  // namespace race
