#include "garage/level_selection.h"

#include <algorithm>

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_style.h"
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
    ShowStates(u);
    levelNo = u;
    PlaceSelector(u);
    const std::pair<ui::Button*, int> tiers[] = {
        {BasicBtn.Get(), flow::LevelTable::kTierStarts[0]},
        {IntermediateBtn.Get(), flow::LevelTable::kTierStarts[1]},
        {AdvanceBtn.Get(), flow::LevelTable::kTierStarts[2]},
        {ExpertBtn.Get(), flow::LevelTable::kTierStarts[3]}};
    // A tier not open yet stays pressable too: it says what opens it.
    for (auto [button, first] : tiers)
        if (auto* image = button ? button->GetComponent<ui::Image>() : nullptr)
            image->color =
                u >= first ? ui::UiStyle::Default().panelLight : ui::UiStyle::Default().panel;
}

void LevelSelection::ShowStates(int unlocked) {
    const ui::UiStyle& style = ui::UiStyle::Default();
    for (size_t i = 0; i < levelbtns.size(); ++i) {
        ui::Button* b = levelbtns[i].Get();
        auto* image = b ? b->GetComponent<ui::Image>() : nullptr;
        if (!image) continue;
        const int level = static_cast<int>(i);
        // A tile not open yet stays pressable: it tells what opens it.
        image->color = level < unlocked    ? style.good
                       : level == unlocked ? style.accent
                                           : style.panelLight;
    }
    if (ui::Text* h = hint.Get()) h->text = kLegend;
}

void LevelSelection::LoadLevel(int i) {
    i = std::clamp(i, 0, data::kLastLevel);
    const int unlocked = UnlockedLevel();
    if (i > unlocked) {
        if (ui::Text* h = hint.Get())
            h->text = "Level " + std::to_string(i + 1) + " opens when you finish level " +
                      std::to_string(i) + " (next to race: level " + std::to_string(unlocked + 1) +
                      ")";
        return;
    }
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
