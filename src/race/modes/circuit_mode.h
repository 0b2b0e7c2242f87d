#pragma once

#include "race/race_mode.h"

namespace race {

/// Laps against the field; places by the order across the line.
class CircuitMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::Circuit; }
    const char* Name() const override { return "Circuit"; }
    void Configure(RaceManager& race) const override {
        race.timerType = RaceManager::TimerType::CountUp;
    }
    int GarageSlot() const override { return 1; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE CIRCUIT /n BEAT YOUR OPPONENTS";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE CIRCUIT \n \n BEAT YOUR OPPONENTS";
    }
};

}  // namespace race
