#pragma once

#include <string>
#include <vector>

#include "engine/core/core.h"
#include "harness/game_harness.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"

namespace engine::ui {
class Text;
}

namespace testing_support {

/// A race scene without a track: the race controller and the standings stand still (their
/// state is set by the test), the racers are plain objects with statistics, and the race
/// interface is the one the tracks use.
class RaceUiFixture {
  public:
    explicit RaceUiFixture(race::RaceManager::RaceType type, int racers = 4, int playerIndex = 0);

    GameHarness game;
    engine::Ref<race::RaceManager> race;
    engine::Ref<race::RankManager> ranks;
    engine::Ref<hud::RaceUI> ui;
    /// In running order as the test sets it; [playerIndex] is the player.
    std::vector<engine::Ref<race::Statistics>> racers;
    engine::Ref<race::Statistics> player;

    /// Puts the racers into the standings in this order (indices into `racers`), ranks 1..n.
    void SetOrder(const std::vector<int>& order);
    /// Switches the race state as the race controller does.
    void SetState(race::RaceManager::RaceState state);
    /// The text of a named interface object ("" when there is none).
    static std::string TextOf(const engine::Ref<engine::ui::Text>& text);
    static bool Shown(const engine::Ref<engine::GameObject>& go);
};

}  // namespace testing_support
