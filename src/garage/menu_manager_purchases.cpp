// The garage's shop: vehicles and tracks through the confirmation prompt, wheel sets, body
// colours and rim looks with preview and revert, stat upgrades and the rewarded video.
#include <algorithm>

#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "garage/garage_ads.h"
#include "garage/menu_manager.h"
#include "engine/core/number_format.h"

namespace garage {

using namespace engine;
using data::PlayerData;

namespace {

std::string UnlockKey(const std::string& name) {
    return name + data::kUnlockedSuffix;
}

std::string ColorMessage(int index) {
    return "You haven't properly configured color customizations for this vehicle! Ensure you "
           "have assigned a material for your vehicle and the index [" +
           std::to_string(index) + "] of this customization exists or isn't null.";
}

std::string RimMessage(int index) {
    return "You haven't properly configured rim customizations for this vehicle! Ensure you "
           "have assigned a material for your vehicle and the index [" +
           std::to_string(index) + "] of this customization exists or isn't null.";
}

}  // namespace

// ---- Ownership -----------------------------------------------------------------------------

void MenuManager::CheckForUnlockedVehiclesAndTracks() {
    for (MenuVehicle& v : menuVehicles) {
        if (v.unlocked) Prefs::SetInt(UnlockKey(v.name), 1);
        v.unlocked = Prefs::GetInt(UnlockKey(v.name), 0) == 1;
    }
    for (MenuTrack& t : menuTracks) {
        if (t.unlocked) Prefs::SetInt(UnlockKey(t.name), 1);
        t.unlocked = Prefs::GetInt(UnlockKey(t.name), 0) == 1;
    }
}

void MenuManager::LoadCustomizations() {
    for (size_t i = 0; i < menuVehicles.size(); ++i) {
        const std::string& name = menuVehicles[i].name;
        const int v = static_cast<int>(i);
        for (auto [key, looks, isColor] : {std::tuple{data::kCurrentBodyColor, &bodyColors, true},
                                           std::tuple{data::kCurrentRim, &rims, false}}) {
            const std::string stored = key + name;
            if (!Prefs::HasKey(stored)) continue;
            const int index = Prefs::GetInt(stored, -1);
            if (index < 0 || index >= static_cast<int>(looks->size())) {
                // An old or edited save: the vehicle keeps its own look.
                Log::Warning("The stored " + std::string(isColor ? "colour" : "rim") + " " +
                             std::to_string(index) + " of " + name +
                             " does not exist; the standard look is used.");
                Prefs::DeleteKey(stored);
                continue;
            }
            if (isColor)
                ApplyColorCustomization(index, v);
            else
                ApplyRimCustomization(index, v);
        }
    }
}

void MenuManager::CheckForUnlockedCustomizations() {
    MenuVehicle* v = ShownVehicle();
    if (!v) return;
    for (VisualUpgrade& look : bodyColors)
        look.unlocked = Prefs::GetInt(data::kBodyColor + std::to_string(look.ID) + v->name, 0) == 1;
    for (VisualUpgrade& look : rims)
        look.unlocked =
            Prefs::GetInt(data::kVehicleRim + std::to_string(look.ID) + v->name, 0) == 1;
}

// ---- Vehicles, tracks and the cart ---------------------------------------------------------

void MenuManager::CreatePromptPanel(const std::string& title, const std::string& prompt) {
    SetText(promptTitle, title);
    SetText(promptText, prompt);
    if (GameObject* panel = promptPanel.Get()) panel->SetActive(true);
}

void MenuManager::Buy() {
    ButtonSFX();
    int price = 0;
    const char* what = nullptr;
    if (state == State::VehicleSelect) {
        MenuVehicle* v = ShownVehicle();
        if (!v || v->unlocked) return;
        price = v->price;
        what = "buy this vehicle";
    } else if (state == State::TrackSelect) {
        MenuTrack* t = ShownTrack();
        if (!t || t->unlocked) return;
        price = t->price;
        what = "buy this track";
    } else if (state == State::Customize) {
        price = incartCr;
        what = "make this purchase";
    } else {
        return;
    }
    ui::Button* ok = accept.Get();
    ui::Button* no = cancel.Get();
    if (ok) ok->onClick.RemoveAllListeners();
    if (PlayerData::currency >= price) {
        const std::string thing = state == State::VehicleSelect ? "purchase this vehicle"
                                  : state == State::TrackSelect ? "purchase this track"
                                                                : "make this purchase";
        if (ok) ok->onClick.AddListener([this] { AcceptPrompt(); });
        if (no) {
            no->gameObject()->SetActive(true);
            no->onClick.RemoveAllListeners();
            no->onClick.AddListener([this] { ClosePromptPanel(); });
        }
        CreatePromptPanel("CONFIRM ACTION", "Do you really want to " + thing + "?");
    } else {
        if (ok) ok->onClick.AddListener([this] { ClosePromptPanel(); });
        if (no) no->gameObject()->SetActive(false);
        CreatePromptPanel("NOT ENOUGH CURRENCY", "You do not have enough currency to " +
                                                     std::string(what) +
                                                     ".Watch Small Video & Earn Prize");
    }
}

void MenuManager::AcceptPrompt() {
    bool paid = true;
    if (state == State::VehicleSelect) {
        if (MenuVehicle* v = ShownVehicle(); v && !v->unlocked) {
            paid = PlayerData::Purchase(v->price, {UnlockKey(v->name)});
            if (paid) v->unlocked = true;
        }
    } else if (state == State::TrackSelect) {
        if (MenuTrack* t = ShownTrack(); t && !t->unlocked) {
            paid = PlayerData::Purchase(t->price, {UnlockKey(t->name)});
            if (paid) t->unlocked = true;
        }
    } else if (state == State::Customize) {
        MenuVehicle* v = ShownVehicle();
        std::vector<std::string> owned;
        if (v && selectedColorID >= 0 && selectedColorID < static_cast<int>(bodyColors.size()))
            owned.push_back(data::kBodyColor +
                            std::to_string(bodyColors[static_cast<size_t>(selectedColorID)].ID) +
                            v->name);
        if (v && selectedRimID >= 0 && selectedRimID < static_cast<int>(rims.size()))
            owned.push_back(data::kVehicleRim +
                            std::to_string(rims[static_cast<size_t>(selectedRimID)].ID) + v->name);
        paid = v && PlayerData::Purchase(incartCr, owned);
        if (paid) {
            if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
            if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
            selectedColorID = selectedRimID = -1;
            bodyColPrice = rimPrice = 0;
            Back();
        }
    }
    UpdateUI();
    if (GameObject* panel = promptPanel.Get()) panel->SetActive(false);
    if (!paid) {
        // The currency changed under the prompt (or the store refused the write).
        if (ui::Button* ok = accept.Get()) {
            ok->onClick.RemoveAllListeners();
            ok->onClick.AddListener([this] { ClosePromptPanel(); });
        }
        if (ui::Button* no = cancel.Get()) no->gameObject()->SetActive(false);
        CreatePromptPanel("NOT ENOUGH CURRENCY",
                          "You do not have enough currency to make this purchase.");
    }
}

void MenuManager::ClosePromptPanel() {
    if (GameObject* panel = promptPanel.Get()) panel->SetActive(false);
    RevertCustomizationChanges();
    UpdateUI();
}

// ---- Wheel sets ----------------------------------------------------------------------------

void MenuManager::PrepareWheelSets() {
    auto shown = [this](const std::vector<Ref<GameObject>>& list, size_t i, bool on) {
        if (i < list.size()) SetShown(list[i].Get(), on);
    };
    shown(selectRimButtons, 0, true);
    for (int k = 1; k <= 4; ++k) {
        const bool bought = Prefs::GetInt(data::kRims + std::to_string(k), 0) == 1;
        shown(buyButtons, static_cast<size_t>(k - 1), !bought);
        shown(selectRimButtons, static_cast<size_t>(k), bought);
        if (static_cast<size_t>(k) < RimPrices.size() &&
            static_cast<size_t>(k - 1) < priceTxt.size())
            SetText(priceTxt[static_cast<size_t>(k - 1)],
                    "Price:" + engine::FormatN0(RimPrices[static_cast<size_t>(k)]));
    }
    int fitted = Prefs::GetInt(data::kSelectdRim, 0);
    const bool valid = fitted == 0 || (fitted >= 1 && fitted <= 4 &&
                                       Prefs::GetInt(data::kRims + std::to_string(fitted), 0) == 1);
    if (!valid) {
        Log::Warning("The stored wheel set " + std::to_string(fitted) +
                     " is not owned; the standard wheels are fitted.");
        fitted = 0;
        Prefs::SetInt(data::kSelectdRim, 0);
    }
    for (size_t i = 0; i < selectedImg.size(); ++i)
        SetShown(selectedImg[i].Get(), static_cast<int>(i) == fitted);
    ChangeWheels(fitted);
}

void MenuManager::ChangeWheels(int i) {
    MenuVehicle* v = ShownVehicle();
    Transform* model = v ? v->vehicle.Get() : nullptr;
    if (!model) return;
    for (int c = 0; c < 5 && c < model->childCount(); ++c)
        model->GetChild(c)->gameObject()->SetActive(c == i);
}

void MenuManager::SelecctTyreRim(int i) {
    if (i < 0 || i > 4) return;
    if (i > 0 && Prefs::GetInt(data::kRims + std::to_string(i), 0) != 1) return;
    ButtonSFX();
    Prefs::SetInt(data::kSelectdRim, i);
    ChangeWheels(i);
    for (size_t k = 0; k < selectedImg.size(); ++k)
        SetShown(selectedImg[k].Get(), static_cast<int>(k) == i);
}

void MenuManager::BuyRim(int i) {
    if (i < 1 || i >= static_cast<int>(RimPrices.size())) return;
    ButtonSFX();
    if (Prefs::GetInt(data::kRims + std::to_string(i), 0) == 1) return;
    const int price = RimPrices[static_cast<size_t>(i)];
    if (PlayerData::currency < price) {
        if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(true);
        return;
    }
    if (!PlayerData::Purchase(price, {data::kRims + std::to_string(i)})) return;
    RefreshCurrencyText();
    if (static_cast<size_t>(i) < selectRimButtons.size())
        SetShown(selectRimButtons[static_cast<size_t>(i)].Get(), true);
    if (static_cast<size_t>(i - 1) < buyButtons.size())
        SetShown(buyButtons[static_cast<size_t>(i - 1)].Get(), false);
}

// ---- Colours and rim looks -----------------------------------------------------------------

void MenuManager::SelectColor(int c) {
    ButtonSFX();
    MenuVehicle* v = ShownVehicle();
    if (!v) return;
    for (size_t i = 0; i < bodyColors.size(); ++i) {
        VisualUpgrade& look = bodyColors[i];
        if (look.ID != c) continue;
        if (!v->vehicleBody || static_cast<size_t>(vehicleIndex) >= look.visualUpgrade.size()) {
            Log::Error(ColorMessage(static_cast<int>(i)));
            return;
        }
        if (!lastColTex) lastColTex = v->vehicleBody->color();
        selectedColorID = static_cast<int>(i);
        bodyColPrice = look.unlocked ? 0 : look.price;
        v->vehicleBody->SetColor(look.visualUpgrade[static_cast<size_t>(vehicleIndex)].texture);
    }
    UpdateUI();
}

void MenuManager::SelectRim(int r) {
    ButtonSFX();
    MenuVehicle* v = ShownVehicle();
    if (!v) return;
    for (size_t i = 0; i < rims.size(); ++i) {
        VisualUpgrade& look = rims[i];
        if (look.ID != r) continue;
        if (!v->VehicleRims || static_cast<size_t>(vehicleIndex) >= look.visualUpgrade.size()) {
            Log::Error(RimMessage(static_cast<int>(i)));
            return;
        }
        if (!lastRimTex) lastRimTex = v->VehicleRims->color();
        selectedRimID = static_cast<int>(i);
        rimPrice = look.unlocked ? 0 : look.price;
        v->VehicleRims->SetColor(look.visualUpgrade[static_cast<size_t>(vehicleIndex)].texture);
    }
    UpdateUI();
}

void MenuManager::ApplyCustomizationChanges() {
    ButtonSFX();
    // Only owned looks are applied without paying.
    if (incartCr > 0) return;
    if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
    if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
    selectedColorID = selectedRimID = -1;
    Back();
}

void MenuManager::RevertCustomizationChanges() {
    if (MenuVehicle* v = ShownVehicle()) {
        if (lastColTex && v->vehicleBody) v->vehicleBody->SetColor(*lastColTex);
        if (lastRimTex && v->VehicleRims) v->VehicleRims->SetColor(*lastRimTex);
    }
    lastColTex.reset();
    lastRimTex.reset();
    selectedColorID = selectedRimID = -1;
    bodyColPrice = rimPrice = 0;
    incartCr = 0;
}

void MenuManager::ApplyColorCustomization(int bodyCol, int tovehicleIndex) {
    if (bodyCol < 0 || bodyCol >= static_cast<int>(bodyColors.size()) || tovehicleIndex < 0 ||
        tovehicleIndex >= static_cast<int>(menuVehicles.size())) {
        Log::Error(ColorMessage(bodyCol));
        return;
    }
    VisualUpgrade& look = bodyColors[static_cast<size_t>(bodyCol)];
    MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
    if (!v.vehicleBody || static_cast<size_t>(tovehicleIndex) >= look.visualUpgrade.size()) {
        Log::Error(ColorMessage(bodyCol));
        return;
    }
    if (tovehicleIndex == vehicleIndex) look.unlocked = true;
    const std::string owned = data::kBodyColor + std::to_string(look.ID) + v.name;
    if (!Prefs::HasKey(owned)) Prefs::SetInt(owned, 1);
    Prefs::SetInt(data::kCurrentBodyColor + v.name, bodyCol);
    v.vehicleBody->SetColor(look.visualUpgrade[static_cast<size_t>(tovehicleIndex)].texture);
    lastColTex.reset();
}

void MenuManager::ApplyRimCustomization(int rimIndex, int tovehicleIndex) {
    if (rimIndex < 0 || rimIndex >= static_cast<int>(rims.size()) || tovehicleIndex < 0 ||
        tovehicleIndex >= static_cast<int>(menuVehicles.size())) {
        Log::Error(RimMessage(rimIndex));
        return;
    }
    VisualUpgrade& look = rims[static_cast<size_t>(rimIndex)];
    MenuVehicle& v = menuVehicles[static_cast<size_t>(tovehicleIndex)];
    if (!v.VehicleRims || static_cast<size_t>(tovehicleIndex) >= look.visualUpgrade.size()) {
        Log::Error(RimMessage(rimIndex));
        return;
    }
    if (tovehicleIndex == vehicleIndex) look.unlocked = true;
    const std::string owned = data::kVehicleRim + std::to_string(look.ID) + v.name;
    if (!Prefs::HasKey(owned)) Prefs::SetInt(owned, 1);
    Prefs::SetInt(data::kCurrentRim + v.name, rimIndex);
    v.VehicleRims->SetColor(look.visualUpgrade[static_cast<size_t>(tovehicleIndex)].texture);
    lastRimTex.reset();
}

// ---- Upgrades ------------------------------------------------------------------------------

void MenuManager::Upgrade(const char* key, float MenuVehicle::*stat, int price, bool inclusiveBound,
                          bool promptWhenPoor) {
    MenuVehicle* v = ShownVehicle();
    // Only the player's own vehicles are upgraded (the controls hide for the others).
    if (!v || !v->unlocked) return;
    ButtonSFX();
    float& value = v->*stat;
    // A little slack keeps 0.1 steps from stopping one short through rounding.
    const bool within = inclusiveBound ? value <= 1.0f + 1e-4f : value < 1.0f - 1e-4f;
    if (!within) return;
    if (PlayerData::currency < price) {
        if (promptWhenPoor) {
            if (ui::Button* ok = accept.Get()) {
                ok->onClick.RemoveAllListeners();
                ok->onClick.AddListener([this] { ClosePromptPanel(); });
            }
            if (ui::Button* no = cancel.Get()) no->gameObject()->SetActive(false);
            CreatePromptPanel("NOT ENOUGH CURRENCY",
                              "You do not have enough currency to buy this Rim. Watch Small "
                              "Video & Earn Prize");
        } else if (GameObject* panel = notEnoughMoneyPanel.Get()) {
            panel->SetActive(true);
        }
        return;
    }
    // The payment and the stored upgrade are one commit.
    const std::string stored = key + std::to_string(vehicleIndex);
    bool paid = false;
    Prefs::Atomically([&] {
        paid = PlayerData::DeductCurrency(price);
        if (paid) Prefs::SetFloat(stored, Prefs::GetFloat(stored, 0.0f) + 0.1f);
    });
    if (!paid) return;
    value += 0.1f;
    RefreshCurrencyText();
}

void MenuManager::UpgradeTopSpeed() {
    Upgrade(data::kTopSpeed, &MenuVehicle::speed, 95000, false, false);
}

void MenuManager::UpgradeAcceleration() {
    Upgrade(data::kAccelerationUpgrade, &MenuVehicle::acceleration, 8500, true, false);
}

void MenuManager::UpgradeHandling() {
    Upgrade(data::kHandlingUpgrade, &MenuVehicle::handling, 6500, true, false);
}

void MenuManager::UpgradeBraking() {
    Upgrade(data::kBrakingUpgrade, &MenuVehicle::braking, 5500, true, true);
}

// ---- Currency from videos ------------------------------------------------------------------

void MenuManager::WatchVideo() {
    ads::WatchVideo(rewardType);
}

void MenuManager::Complete() {
    PlayerData::AddCurrency(Random::Range(500, 2000));
    RefreshCurrencyText();
    if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(false);
}

void MenuManager::SkipVideoPanal() {
    if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(false);
}

void MenuManager::AddCurrency(int i) {
    PlayerData::AddCurrency(i);
    RefreshCurrencyText();
}

}  // namespace garage
