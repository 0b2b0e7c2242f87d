#pragma once

#include "race/race_mode.h"

namespace race {

/// Every `eliminationTime` seconds the last place is out, until one racer is left.
class EliminationMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::Elimination; }
    const char* Name() const override { return "Elimination"; }
    void Configure(RaceManager& race) const override {
        if (race.totalRacers <= 1) race.totalRacers = 2;
        race.timerType = RaceManager::TimerType::CountDown;
        race.eliminationCounter = race.eliminationTime;
    }
    std::optional<float> StartingLapTimer(const RaceManager& race) const override {
        return race.eliminationTime;
    }
    bool EliminatesOnTimer() const override { return true; }
    RaceManager::KnockoutTexts Knockout() const override {
        return {"ELIMINATED", "You were eliminated from the race.", " eliminated."};
    }
    HudLayout Hud() const override { return HudLayout::Elimination; }
    int GarageSlot() const override { return 6; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE ELIMINATION /n REACH AT FINISHLINE AT FIRST POSITION ";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE ELIMINATION  \n \n REACH AT FINISHLINE AT FIRST POSITION ";
    }
};

}  // namespace race
