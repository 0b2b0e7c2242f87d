#pragma once

#include <vector>

#include "data/session.h"
#include "engine/core/core.h"

namespace engine::ui {
class Button;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace garage {

class MenuManager;

/// The garage's level selection: one button per career level, opened by progress
/// ("unlockedlevel"), four tier buttons, and the start of the next level after a race that
/// ended with NEXT RACE. A level races on its own settings and track, locked or not; choosing
/// one never touches the player's own settings on the track page.
class LevelSelection : public engine::Component {
    ENGINE_COMPONENT(LevelSelection)
  public:
    /// One button per level; index = level number.
    std::vector<engine::Ref<engine::ui::Button>> levelbtns;
    /// Marker placed over the current level's button.
    engine::Ref<engine::ui::RectTransform> selector_Img;
    engine::Ref<MenuManager> MM;
    /// The level being raced, kept across scene loads (0 … 40). Whoever starts a race sets
    /// it; a finished race unlocks the level after it.
    static inline int& levelNo = data::Session::levelNo;
    engine::Ref<engine::ui::Button> BasicBtn, IntermediateBtn, AdvanceBtn, ExpertBtn;
    /// The line under the grid: what the tiles' looks mean, or what opens a locked level.
    engine::Ref<engine::ui::Text> hint;
    /// The legend the hint line shows by default.
    static constexpr const char* kLegend =
        "Green: done   Orange: next   Blue number: night race   Dark: not open";

    void OnEnable() override;
    /// Starts career level i when it is open; a level not open yet says what opens it.
    void LoadLevel(int i);
    /// The level NEXT RACE starts: after a career race the one after it once it is open (the
    /// same level again otherwise), after a quick race the highest open level.
    static int NextLevel(int unlocked);
    /// The stored highest open level, put back into range.
    static int UnlockedLevel();

  private:
    void PlaceSelector(int level);
    /// Tints every tile by its state: done, next, or not open yet.
    void ShowStates(int unlocked);
};

}  // namespace garage
