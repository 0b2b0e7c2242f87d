#pragma once

#include <functional>
#include <string>

#include "control/input_manager.h"
#include "control/opponent_control.h"
#include "control/player_control.h"
#include "engine/core/core.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"

namespace control_test {

/// A flat ring of path nodes with a grid, the race singletons and an input manager; racers are
/// car-contract vehicles that only move when a test moves them.
class ControlRace {
  public:
    explicit ControlRace(unsigned seed = 1);
    ~ControlRace();

    /// Builds the race; `configure` sets the race manager's designer values.
    race::RaceManager* Build(int racers,
                             const std::function<void(race::RaceManager&)>& configure = {});
    /// Steps until the race has started ("GO!").
    void RunToStart();

    race::Statistics* Player() const;
    std::vector<race::Statistics*> Opponents() const;
    int KnockedOut() const;
    /// The route point `metres` along the ring from the start line.
    engine::Vector3 RoutePoint(float metres) const;

    testing_support::GameHarness harness;
    race::RaceManager* race = nullptr;
    float radius = 60.0f;
};

}  // namespace control_test
