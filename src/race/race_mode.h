#pragma once

#include <optional>
#include <string>
#include <vector>

#include "race/race_manager.h"

namespace race {

class Statistics;

/// The rules of one race mode, asked by the race controller, the racers' statistics, the
/// standings, the interface, the garage and the command line instead of testing the mode's
/// name. One class per mode (race/modes/), each registered once (`RaceModes`); adding a mode
/// means one class and one line in the registry.
class RaceMode {
  public:
    /// How the standings order the racers.
    enum class Ordering { ByProgress, BySpeedRecord, ByDriftMedal };
    /// Which HUD layout the race interface shows while racing.
    enum class HudLayout { Default, Checkpoints, Elimination, Drift, TimeTrial };

    virtual ~RaceMode() = default;

    virtual RaceManager::RaceType Type() const = 0;
    /// The mode's name, as stored ("RaceType"), given on the command line and in results.
    virtual const char* Name() const = 0;

    /// Adapts the race's settings when the race starts (laps, field, timer, checkpoints).
    virtual void Configure(RaceManager& race) const {}
    /// True where the player starts on the line at speed instead of after a countdown.
    virtual bool FlyingStart() const { return false; }
    /// True where laps never run out (the race has no finish).
    virtual bool EndlessLaps() const { return false; }
    /// Which kinds of checkpoint a racer collects.
    virtual bool CountsSpeedTraps() const { return false; }
    virtual bool CountsTimeCheckpoints() const { return false; }
    /// Each racer's lap timer at the start, seconds, where the mode sets one.
    virtual std::optional<float> StartingLapTimer(const RaceManager& race) const {
        return std::nullopt;
    }
    /// A racer's counting-down lap timer has run out.
    virtual void LapTimerRanOut(RaceManager& race, Statistics& racer) const {}
    /// True where the last of the racers still in is knocked out as the second-to-last
    /// completes a lap.
    virtual bool KnocksOutLastPlaceEachLap() const { return false; }
    /// True where the last place is eliminated every `eliminationTime` seconds.
    virtual bool EliminatesOnTimer() const { return false; }
    /// True where a finishing racer's place is the order it crossed the line in.
    virtual bool PlacedByLine() const { return true; }
    virtual Ordering Standings() const { return Ordering::ByProgress; }
    /// The texts shown when a racer leaves the race.
    virtual RaceManager::KnockoutTexts Knockout() const {
        return {"TIMED OUT", "You ran out of time.", " timed out."};
    }
    virtual HudLayout Hud() const { return HudLayout::Default; }
    /// The player rides with a ghost of the best lap.
    virtual bool HasGhost() const { return false; }
    /// The player's slides are scored.
    virtual bool ScoresDrifts() const { return false; }
    /// The player races alone: the race is over when the player's race is.
    virtual bool PlayerAlone() const { return false; }
    /// The results of a finished race are the drift results.
    bool ShowsDriftResults() const { return Hud() == HudLayout::Drift; }

    /// Place in the garage's mode selector (1 first), 0 where the garage does not offer it.
    virtual int GarageSlot() const { return 0; }
    /// The selector's text ("RACE TYPE CIRCUIT /n BEAT YOUR OPPONENTS").
    virtual const char* GarageSelectorText() const { return ""; }
    /// The description of the stored mode on the race set-up page.
    virtual const char* GarageDescription() const { return ""; }
};

/// Every race mode, found by type or by name.
class RaceModes {
  public:
    /// In type order.
    static const std::vector<const RaceMode*>& All();
    /// The mode of `type` (Circuit's for a value that is none).
    static const RaceMode& Of(RaceManager::RaceType type);
    /// The mode named `name`, or null.
    static const RaceMode* Named(const std::string& name);
    /// The mode the garage offers at `slot` (1 first), or null.
    static const RaceMode* InGarageSlot(int slot);
    /// Modes the garage offers.
    static int GarageSlots();
};

/// The mode of the scene's race, Circuit's when there is none.
const RaceMode& CurrentMode();

}  // namespace race
