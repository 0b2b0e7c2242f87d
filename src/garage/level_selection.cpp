#include "garage/level_selection.h"

#include <algorithm>

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "flow/level_table.h"
#include "garage/menu_manager.h"
#include "race/race_manager.h"

namespace garage {

using namespace engine;

int LevelSelection::UnlockedLevel() {
    if (!Prefs::HasKey(data::kUnlockedLevel)) Prefs::SetInt(data::kUnlockedLevel, 0);
    int u = Prefs::GetInt(data::kUnlockedLevel, 0);
    if (u < 0 || u > data::kLastLevel) {
        Log::Warning("The stored unlocked level " + std::to_string(u) +
                     " is out of range; it is read as " +
                     std::to_string(std::clamp(u, 0, data::kLastLevel)) + ".");
        u = std::clamp(u, 0, data::kLastLevel);
        Prefs::SetInt(data::kUnlockedLevel, u);
    }
    return u;
}

int LevelSelection::NextLevel(int unlocked) {
    if (!data::Session::careerRace) return unlocked;
    // After the last level the same one is raced again.
    return std::clamp(levelNo + 1, 0, std::min(unlocked, data::kLastLevel));
}

void LevelSelection::OnEnable() {
    const int u = UnlockedLevel();
    if (race::RaceManager::isNext) {
        race::RaceManager::isNext = false;
        LoadLevel(NextLevel(u));
        return;
    }
    for (size_t i = 0; i < levelbtns.size(); ++i)
        if (ui::Button* b = levelbtns[i].Get()) b->interactable = static_cast<int>(i) <= u;
    levelNo = u;
    PlaceSelector(u);
    const std::pair<ui::Button*, int> tiers[] = {
        {BasicBtn.Get(), flow::LevelTable::kTierStarts[0]},
        {IntermediateBtn.Get(), flow::LevelTable::kTierStarts[1]},
        {AdvanceBtn.Get(), flow::LevelTable::kTierStarts[2]},
        {ExpertBtn.Get(), flow::LevelTable::kTierStarts[3]}};
    for (auto [button, first] : tiers)
        if (button && u >= first) button->interactable = true;
}

void LevelSelection::LoadLevel(int i) {
    // A level that is not open yet is not raced (its button is not pressable either).
    i = std::clamp(i, 0, UnlockedLevel());
    levelNo = i;
    PlaceSelector(i);
    if (MenuManager* menu = MM.Get()) menu->PlayLevel(i);
}

void LevelSelection::PlaceSelector(int level) {
    ui::RectTransform* marker = selector_Img.Get();
    if (!marker || level < 0 || level >= static_cast<int>(levelbtns.size())) return;
    ui::Button* button = levelbtns[static_cast<size_t>(level)].Get();
    if (!button) return;
    marker->transform()->SetParent(button->transform(), false);
    marker->Stretch();  // both corner offsets 0: it covers the button exactly
}

}  // namespace garage
