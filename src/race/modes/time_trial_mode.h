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
};

}  // namespace race
