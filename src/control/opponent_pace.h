#pragma once

#include "race/ai_difficulty.h"

namespace engine {
class GameObject;
}

namespace control {

/// How the opponents' vehicles are set up at each difficulty: the designer's tuning of the field
/// on top of the AI's own settings per level, so that the levels differ over a race. Hard rides
/// the vehicles as they are built; the lower levels get softer engines and a lower top speed,
/// and ride into corners more carefully. `Custom` leaves the vehicles as they are.
struct OpponentPace {
    /// Multiplies the vehicle's top speed.
    float topSpeed = 1.0f;
    /// Multiplies its engine torque and its extra drive force.
    float drive = 1.0f;
    /// Multiplies the AI's caution angle (smaller: full caution at a smaller angle off the route).
    float cautionAngle = 1.0f;

    static OpponentPace For(race::AiDifficulty level);
    /// Sets up an opponent's vehicle and its AI for `level`; call once, before the vehicle starts.
    static void Apply(race::AiDifficulty level, engine::GameObject* opponent);
};

}  // namespace control
