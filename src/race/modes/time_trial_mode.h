#pragma once

#include "race/race_mode.h"

namespace race {

/// The player alone against the clock: a flying start, laps without end and the ghost of the
/// best lap.
class TimeTrialMode final : public RaceMode {
  public:
    RaceManager::RaceType Type() const override { return RaceManager::RaceType::TimeTrial; }
    const char* Name() const override { return "TimeTrial"; }
    bool FlyingStart() const override { return true; }
    bool EndlessLaps() const override { return true; }
    HudLayout Hud() const override { return HudLayout::TimeTrial; }
    bool HasGhost() const override { return true; }
    int GarageSlot() const override { return 7; }
    const char* GarageSelectorText() const override {
        return "RACE TYPE TIME TRIAL /n ALONE AGAINST THE CLOCK AND YOUR BEST LAP";
    }
    const char* GarageDescription() const override {
        return "RACE TYPE TIME TRIAL \n \n BEAT THE GHOST OF YOUR BEST LAP";
    }
};

}  // namespace race
