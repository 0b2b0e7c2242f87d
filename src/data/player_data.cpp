#include "data/player_data.h"

#include "data/pref_keys.h"
#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace data {

using engine::Prefs;

void PlayerData::LoadCurrency() {
    if (!Prefs::HasKey(kCurrency)) {
        ClearData();
        return;
    }
    currency = Prefs::GetInt(kCurrency);
}

void PlayerData::SaveCurrency() {
    Prefs::SetInt(kCurrency, currency);
}

void PlayerData::AddCurrency(int amount) {
    // Another scene may have paid since we last loaded; build on what is stored.
    currency = Prefs::GetInt(kCurrency, currency) + amount;
    SaveCurrency();
}

void PlayerData::DeductCurrency(int amount) {
    if (currency > 0) currency -= amount;
    SaveCurrency();
}

void PlayerData::ClearData() {
    Prefs::DeleteAll();
    currency = startingCurrency;
    SaveCurrency();
    engine::Log::Info("Player data has been reset.");
}

void PlayerData::Unlock(const std::string& name) {
    Prefs::SetInt(name, 1);
}

}  // namespace data
