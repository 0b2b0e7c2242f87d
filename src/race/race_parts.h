#pragma once

#include "race/ai_difficulty.h"

namespace engine {
class GameObject;
}

namespace race {

class RaceManager;
class Statistics;

/// The parts of a race that modules above it make: who rides a racer (the player's controls,
/// the AI, the brake that stops a racer nobody rides), the labels and pointers over racers, the
/// drift scoring and the time-trial ghost. The race decides when; these decide how. Whoever
/// builds a race scene hands the race one (`RaceManager::parts`); a race without one still runs,
/// with none of these parts.
class RaceParts {
  public:
    virtual ~RaceParts() = default;

    /// The AI takes over `racer` (the player's controls let go).
    virtual void HandToAi(engine::GameObject& racer) = 0;
    /// The player's controls take over `racer` from the AI.
    virtual void HandToPlayer(engine::GameObject& racer) = 0;
    /// Nobody rides `racer` any more (neither the player nor the AI).
    virtual void StopRiders(engine::GameObject& racer) = 0;
    /// `racer`, through and ridden by nobody, brakes to a stop along the road.
    virtual void BrakeToStop(engine::GameObject& racer) = 0;
    /// An opponent rides at `level`: its AI's caution and its vehicle's pace.
    virtual void SetDifficulty(engine::GameObject& opponent, AiDifficulty level) = 0;
    /// What the mode adds to the player's vehicle once it is on the grid (the ghost of a time
    /// trial, the drift scoring of a drift race).
    virtual void AddPlayerParts(RaceManager& race, engine::GameObject& player) = 0;
    /// Seats a copy of `labelTemplate` over `racer`; nothing when the template is no label.
    virtual void AttachLabel(engine::GameObject& labelTemplate, engine::GameObject& racer) = 0;
    /// Puts a copy of `pointerTemplate` over `racer`; nothing when it is no pointer.
    virtual void AttachPointer(engine::GameObject& pointerTemplate, engine::GameObject& racer) = 0;

    /// A lap of `racer` ended: keeps or drops the ghost's frames of it and sends the ghost out.
    virtual void GhostLap(RaceManager& race, Statistics& racer, bool firstLap,
                          bool beatLastLap) = 0;
    /// Sends the best lap stored by earlier runs out with the player, if there is one.
    virtual void StartStoredGhost(RaceManager& race, Statistics& racer) = 0;
    /// The player's ghost starts recording its frames (a time trial's start).
    virtual void StartGhostRecording(engine::GameObject& racer) = 0;
    /// A fresh ghost copy starts playing the frames it was made with.
    virtual void StartGhost(engine::GameObject& ghost) = 0;
};

}  // namespace race
