#pragma once

#include "race/race_parts.h"

namespace content {

/// The race's parts as this game makes them: the player's controls and the AI as riders, the
/// brake that stops a finished racer, the AI's pace by difficulty, name labels and pointers,
/// drift scoring and the time-trial ghost. It holds nothing; every race scene uses the one.
class RaceAssembly final : public race::RaceParts {
  public:
    static RaceAssembly& Shared();

    void HandToAi(engine::GameObject& racer) override;
    void HandToPlayer(engine::GameObject& racer) override;
    void StopRiders(engine::GameObject& racer) override;
    void BrakeToStop(engine::GameObject& racer) override;
    void SetDifficulty(engine::GameObject& opponent, race::AiDifficulty level) override;
    void AddPlayerParts(race::RaceManager& race, engine::GameObject& player) override;
    void AttachLabel(engine::GameObject& labelTemplate, engine::GameObject& racer) override;
    void AttachPointer(engine::GameObject& pointerTemplate, engine::GameObject& racer) override;
    void GhostLap(race::RaceManager& race, race::Statistics& racer, bool firstLap,
                  bool beatLastLap) override;
    void StartStoredGhost(race::RaceManager& race, race::Statistics& racer) override;
    void StartGhostRecording(engine::GameObject& racer) override;
    void StartGhost(engine::GameObject& ghost) override;
};

}  // namespace content
