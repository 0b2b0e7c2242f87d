#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"

namespace race {

class RaceManager;
class Statistics;

/// What a race tells the rest of the scene as it happens. The race names no listener: every
/// component that implements this (the race interface, the cameras, the ad manager) hears every
/// event, in creation order, and overrides the calls it cares about. Events go out at the moment
/// the race reaches them, so a listener sees the race state as it stands at that point.
class RaceObserver {
  public:
    virtual ~RaceObserver() = default;

    /// `race._raceState` has just been set.
    virtual void OnRaceStateChanged(RaceManager& race) {}
    /// The racers stand on the grid and the starting-grid view is wanted.
    virtual void OnStartingGrid(RaceManager& race) {}
    /// The run-up to the start begins (the countdown, or a time trial's flying lap).
    virtual void OnCountdownStarted(RaceManager& race) {}
    /// The countdown's text changed ("3", "GO!", "" when it is over).
    virtual void OnCountdownText(const std::string& text) {}
    /// Every racer is on the grid.
    virtual void OnRacersSpawned(RaceManager& race) {}
    /// A short message for the player ("Final Lap!", "+ 00:05:00"), shown for `seconds`.
    virtual void OnRaceInfo(const std::string& text, float seconds, const engine::Color& color) {}
    /// A drift score message; a routine that shows it runs on `owner`, so it ends with it.
    virtual void OnDriftInfo(engine::Component& owner, const std::string& text,
                             const engine::Color& color) {}
    /// The player has finished: `finishedText` replaces the racing panels.
    virtual void OnPlayerFinished(RaceManager& race, const std::string& finishedText) {}
    /// A reward was paid; the texts not paid are empty, `place` the finishing place the
    /// currency was paid for (0 where none is named).
    virtual void OnRewardPaid(const std::string& currency, const std::string& vehicleUnlock,
                              const std::string& trackUnlock, int place) {}
    /// The player is out of the race (knocked out, eliminated, timed out).
    virtual void OnPlayerKnockedOut(RaceManager& race, const std::string& title,
                                    const std::string& reason) {}
    /// The race is about to pause (the state is still the running one).
    virtual void OnPausing(RaceManager& race) {}
    /// `racer` completed a lap: its `lap` counts the one now begun, `prevLapCounter` holds the
    /// lap's time. Told before a last lap finishes the racer's race.
    virtual void OnLapCompleted(RaceManager& race, Statistics& racer) {}
    /// `racer` finished its race; its `rank` is its place.
    virtual void OnRacerFinished(RaceManager& race, Statistics& racer) {}
    /// `racer` is out of the race (knocked out, eliminated, timed out).
    virtual void OnRacerKnockedOut(RaceManager& race, Statistics& racer) {}

    /// Calls `tell` on every observer in the scene and the survivors of scene loads.
    template <class F>
    static void TellAll(F&& tell) {
        for (RaceObserver* observer : engine::FindObjectsOfType<RaceObserver>(true))
            tell(*observer);
    }
};

}  // namespace race
