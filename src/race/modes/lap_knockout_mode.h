#pragma once

#include "race/race_mode.h"

namespace race {

/// One lap fewer than racers; each lap the last of those still in goes out.
class LapKnockoutMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::LapKnockout; }
    const char* Name() const override { return "LapKnockout"; }
    void Configure(RaceManager& race) const override {
        if (race.totalRacers <= 1) race.totalRacers = 2;
        race.timerType = RaceManager::TimerType::CountUp;
        race.totalLaps = race.totalRacers - 1;
    }
    bool KnocksOutLastPlaceEachLap() const override { return true; }
    RaceManager::KnockoutTexts Knockout() const override {
        return {"KNOCKED OUT", "You were knocked out of the race.", " knocked out."};
    }
    int GarageSlot() const override { return 3; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE LAPKNOCKOUT /n STAY AT 1ST POSITION AND BEAT YOUR OPPONENTS";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE LAPKNOCKOUT \n \n STAY AT 1ST POSITION AND BEAT YOUR OPPONENTS";
    }
};

}  // namespace race
