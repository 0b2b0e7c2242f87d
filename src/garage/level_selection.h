#pragma once

#include <vector>

#include "data/session.h"
#include "engine/core/core.h"

namespace engine::ui {
class Button;
class RectTransform;
}  // namespace engine::ui

namespace garage {

class MenuManager;

/// The garage's level selection: one button per career level, opened by progress
/// ("unlockedlevel"), four tier buttons, and the start of the next level after a race that
/// ended with NEXT RACE.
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

    void OnEnable() override;
    /// Makes level i the garage's selection.
    void LoadLevel(int i);

  private:
    void PlaceSelector(int level);
};

}  // namespace garage
