// The garage's shop: vehicles and tracks through the confirmation prompt, wheel sets, body
// colours and rim looks with preview and revert, stat upgrades and the rewarded video.
#include <algorithm>
#include <cmath>

#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "garage/garage_ads.h"
#include "garage/garage_loadout.h"
#include "garage/menu_manager.h"
#include "engine/core/number_format.h"

namespace garage {

using namespace engine;
using data::PlayerData;

namespace {

// The key is built from the name alone, so renaming a vehicle or track orphans its stored
// ownership, and two entries with the same name share one key.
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

/// Pays for a vehicle or track and marks it owned in one commit; true once it is owned.
bool BuyUnlock(const std::string& name, int price, bool& unlocked) {
    if (!unlocked) unlocked = PlayerData::Purchase(price, {UnlockKey(name)});
    return unlocked;
}

}  // namespace

// ---- Ownership -----------------------------------------------------------------------------

void MenuManager::CheckForUnlockedVehiclesAndTracks() {
    // Entries unlocked in the designer list are written to the store before the flag is read back.
    // Reading first would lock them on a first run, since a missing key reads as 0.
    for (MenuVehicle& v : menuVehicles) {
        if (v.unlocked) Prefs::SetInt(UnlockKey(v.name), 1);
        v.unlocked = Prefs::GetInt(UnlockKey(v.name), 0) == 1;
    }
    for (MenuTrack& t : menuTracks) {
        if (t.unlocked) Prefs::SetInt(UnlockKey(t.name), 1);
        t.unlocked = Prefs::GetInt(UnlockKey(t.name), 0) == 1;
    }
}

// Walks the whole vehicle list, not just the shown vehicle. The stored value is a position in the
// look list, so reordering `bodyColors` or `rims` changes what an existing save shows.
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
                // Deleting the key keeps the same warning from coming back at the next load.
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

// The `unlocked` flags of the looks describe the shown vehicle only, because each ownership key
// joins the look's ID and the vehicle's name. They go stale when another vehicle is shown, until
// this runs again.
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

void MenuManager::ConfirmPurchase(const std::string& item, int price, std::function<bool()> pay,
                                  std::function<void()> onCancel) {
    if (PlayerData::currency < price) {
        if (onCancel) onCancel();
        ShowNotEnoughCurrency(item, price);
        return;
    }
    pendingPurchase_ = std::move(pay);
    pendingCancel_ = std::move(onCancel);
    if (ui::Button* ok = accept.Get()) {
        ok->onClick.RemoveAllListeners();
        ok->onClick.AddListener([this] { AcceptPrompt(); });
    }
    if (ui::Button* no = cancel.Get()) {
        no->gameObject()->SetActive(true);
        no->onClick.RemoveAllListeners();
        no->onClick.AddListener([this] { ClosePromptPanel(); });
    }
    CreatePromptPanel("CONFIRM PURCHASE", "Buy " + item + " for " + engine::FormatN0(price) +
                                              " Cr?\nYou have " +
                                              engine::FormatN0(PlayerData::currency) + " Cr.");
}

void MenuManager::ShowNotEnoughCurrency(const std::string& item, int price) {
    SetText(notEnoughText, "You need " + engine::FormatN0(price) + " Cr for " + item +
                               " and have " + engine::FormatN0(PlayerData::currency) +
                               " Cr.\nWatch a short video to earn a prize, or win races.");
    if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(true);
}

void MenuManager::Buy() {
    ButtonSFX();
    if (state == State::VehicleSelect) {
        MenuVehicle* v = ShownVehicle();
        if (!v || v->unlocked) return;
        const int index = vehicleIndex;
        ConfirmPurchase("the " + v->name, v->price, [this, index] {
            MenuVehicle& bought = menuVehicles[static_cast<size_t>(index)];
            return BuyUnlock(bought.name, bought.price, bought.unlocked);
        });
    } else if (state == State::TrackSelect) {
        MenuTrack* t = ShownTrack();
        if (!t || t->unlocked) return;
        const int index = trackIndex;
        ConfirmPurchase("the track " + t->name, t->price, [this, index] {
            MenuTrack& bought = menuTracks[static_cast<size_t>(index)];
            return BuyUnlock(bought.name, bought.price, bought.unlocked);
        });
    } else if (state == State::Customize) {
        MenuVehicle* v = ShownVehicle();
        if (!v || incartCr <= 0) return;
        std::string item;
        if (selectedColorID >= 0)
            item = bodyColors[static_cast<size_t>(selectedColorID)].name + " paint";
        if (selectedRimID >= 0)
            item += (item.empty() ? "" : " and ") + rims[static_cast<size_t>(selectedRimID)].name +
                    " rims";
        ConfirmPurchase(
            item + " for the " + v->name, incartCr,
            [this] {
                MenuVehicle* shown = ShownVehicle();
                std::vector<std::string> owned;
                if (shown && selectedColorID >= 0)
                    owned.push_back(
                        data::kBodyColor +
                        std::to_string(bodyColors[static_cast<size_t>(selectedColorID)].ID) +
                        shown->name);
                if (shown && selectedRimID >= 0)
                    owned.push_back(data::kVehicleRim +
                                    std::to_string(rims[static_cast<size_t>(selectedRimID)].ID) +
                                    shown->name);
                if (!shown || !PlayerData::Purchase(incartCr, owned)) return false;
                if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
                if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
                selectedColorID = selectedRimID = -1;
                bodyColPrice = rimPrice = 0;
                Back();
                return true;
            },
            [this] { RevertCustomizationChanges(); });
    }
}

void MenuManager::AcceptPrompt() {
    std::function<bool()> pay = std::move(pendingPurchase_);
    pendingPurchase_ = nullptr;
    pendingCancel_ = nullptr;
    const bool paid = !pay || pay();
    RefreshCurrencyText();
    PrepareWheelSets();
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
    pendingPurchase_ = nullptr;
    if (std::function<void()> undo = std::move(pendingCancel_)) undo();
    pendingCancel_ = nullptr;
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
                    engine::FormatN0(RimPrices[static_cast<size_t>(k)]) + " Cr");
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

// Shows child `i` and hides the other wheel variants among the first five children; further
// children are left alone. The fitted set is stored once for the garage, not per vehicle, so it is
// applied to whichever vehicle is shown.
void MenuManager::ChangeWheels(int i) {
    MenuVehicle* v = ShownVehicle();
    Transform* model = v ? v->vehicle.Get() : nullptr;
    if (!model) return;
    for (int c = 0; c < 5 && c < model->childCount(); ++c)
        model->GetChild(c)->gameObject()->SetActive(c == i);
}

// Fits a set and remembers it. Set 0 needs no ownership; an unowned or out-of-range number returns
// before anything is stored or shown.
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
    ConfirmPurchase(
        "wheel set " + std::to_string(i + 1) + " (looks only: the same speed and grip)", price,
        [price, i] { return PlayerData::Purchase(price, {data::kRims + std::to_string(i)}); });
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
        // Only the first preview saves the current colour. Going from red to blue to green keeps
        // red here, so a revert returns to the applied look and not to an earlier preview.
        if (!lastColTex) lastColTex = v->vehicleBody->color();
        selectedColorID = static_cast<int>(i);
        bodyColPrice = look.unlocked ? 0 : look.price;
        v->vehicleBody->SetColor(look.visualUpgrade[static_cast<size_t>(vehicleIndex)].texture);
    }
    UpdateUI();
}

// Works as SelectColor does, with its own selection, price and saved colour, so a rim and a body
// colour can be previewed together.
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

// With a cart total above 0 this does nothing beyond the click sound, and the change has to go
// through Buy and AcceptPrompt.
void MenuManager::ApplyCustomizationChanges() {
    ButtonSFX();
    // Only owned looks are applied without paying.
    if (incartCr > 0) return;
    if (selectedColorID >= 0) ApplyColorCustomization(selectedColorID, vehicleIndex);
    if (selectedRimID >= 0) ApplyRimCustomization(selectedRimID, vehicleIndex);
    selectedColorID = selectedRimID = -1;
    Back();
}

// Restores the saved colours on the vehicle shown at the moment, so it must run before the shown
// vehicle changes; later, the old vehicle would keep its preview and the new one would take the
// saved colour.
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

// Records ownership, stores the colour as the current one and paints the material. It takes no
// payment, so callers must settle that first. `tovehicleIndex` picks both the vehicle and the
// look's entry for it.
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
    // The flag describes the shown vehicle, so painting another one, as LoadCustomizations does,
    // must not set it.
    if (tovehicleIndex == vehicleIndex) look.unlocked = true;
    const std::string owned = data::kBodyColor + std::to_string(look.ID) + v.name;
    if (!Prefs::HasKey(owned)) Prefs::SetInt(owned, 1);
    // Ownership goes by ID but the current look by list position, which LoadCustomizations checks
    // against the list size.
    Prefs::SetInt(data::kCurrentBodyColor + v.name, bodyCol);
    v.vehicleBody->SetColor(look.visualUpgrade[static_cast<size_t>(tovehicleIndex)].texture);
    // With the saved colour gone, a later revert can't undo this one.
    lastColTex.reset();
}

// Mirrors ApplyColorCustomization for the rim material, down to dropping the saved rim colour.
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

std::string MenuManager::UpgradeEffect(const char* key) {
    // The race's own steps (`GarageLoadout`): each bought step multiplies the bike's figure.
    const GarageLoadout steps;
    const std::string k = key;
    auto percent = [](float step) {
        return "+" + std::to_string(std::lround(step * 100.0f)) + "%";
    };
    if (k == data::kTopSpeed) return percent(steps.topSpeedPerStep) + " top speed";
    if (k == data::kAccelerationUpgrade) return percent(steps.torquePerStep) + " engine torque";
    if (k == data::kHandlingUpgrade) return percent(steps.steerPerStep) + " steering lock";
    return percent(steps.brakePerStep) + " brake force";
}

void MenuManager::Upgrade(const char* key, float MenuVehicle::*stat, int price,
                          bool inclusiveBound) {
    MenuVehicle* v = ShownVehicle();
    // Only the player's own vehicles are upgraded (the controls hide for the others).
    if (!v || !v->unlocked) return;
    ButtonSFX();
    const float value = v->*stat;
    // A little slack keeps 0.1 steps from stopping one short through rounding.
    const bool within = inclusiveBound ? value <= 1.0f + 1e-4f : value < 1.0f - 1e-4f;
    if (!within) return;
    const int index = vehicleIndex;
    ConfirmPurchase("a step of " + UpgradeEffect(key) + " for the " + v->name, price,
                    [this, key, stat, price, index] {
                        // The payment and the stored upgrade are one commit.
                        const std::string stored = key + std::to_string(index);
                        bool paid = false;
                        Prefs::Atomically([&] {
                            paid = PlayerData::DeductCurrency(price);
                            if (paid) Prefs::SetFloat(stored, Prefs::GetFloat(stored, 0.0f) + 0.1f);
                        });
                        if (paid) menuVehicles[static_cast<size_t>(index)].*stat += 0.1f;
                        return paid;
                    });
}

void MenuManager::UpgradeTopSpeed() {
    Upgrade(data::kTopSpeed, &MenuVehicle::speed, 95000, false);
}

void MenuManager::UpgradeAcceleration() {
    Upgrade(data::kAccelerationUpgrade, &MenuVehicle::acceleration, 8500, true);
}

void MenuManager::UpgradeHandling() {
    Upgrade(data::kHandlingUpgrade, &MenuVehicle::handling, 6500, true);
}

void MenuManager::UpgradeBraking() {
    Upgrade(data::kBrakingUpgrade, &MenuVehicle::braking, 5500, true);
}

// ---- Currency from videos ------------------------------------------------------------------

void MenuManager::WatchVideo() {
    // Adds no currency itself; Complete pays the reward.
    ads::WatchVideo(rewardType);
}

// Also closes the panel that a purchase beyond the balance may have opened.
void MenuManager::Complete() {
    PlayerData::AddCurrency(Random::Range(500, 2000));
    RefreshCurrencyText();
    if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(false);
}

void MenuManager::CloseDailyReward() {
    SetShown(dailyRewardPanel.Get(), false);
    ads::DailyRewardClosed();
}

void MenuManager::SkipVideoPanal() {
    if (GameObject* panel = notEnoughMoneyPanel.Get()) panel->SetActive(false);
}

void MenuManager::AddCurrency(int i) {
    PlayerData::AddCurrency(i);
    RefreshCurrencyText();
}

}  // namespace garage
