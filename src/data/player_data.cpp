#include "data/player_data.h"

#include <algorithm>
#include <limits>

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
    // Another scene may have paid since we last loaded; build on what is stored. A store that
    // holds no currency yet (a quick race on a new store) starts from the garage's grant.
    const long long stored = Prefs::HasKey(kCurrency) ? std::max(0, Prefs::GetInt(kCurrency))
                                                      : static_cast<long long>(startingCurrency);
    const long long total = stored + std::max(0, amount);
    currency = static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
    SaveCurrency();
}

bool PlayerData::DeductCurrency(int amount) {
    if (amount < 0 || amount > currency) return false;
    currency -= amount;
    SaveCurrency();
    return true;
}

bool PlayerData::Purchase(int price, const std::vector<std::string>& unlockKeys) {
    if (price < 0 || price > currency) return false;
    // DeductCurrency lowers the field inside the transaction, and a failed commit does not undo
    // that, so the old value is kept for restoring.
    const int before = currency;
    bool paid = false;
    const bool saved = Prefs::Atomically([&] {
        paid = DeductCurrency(price);
        if (!paid) return;
        for (const auto& key : unlockKeys)
            Prefs::SetInt(key, 1);
    });
    if (!saved) currency = before;
    return paid && saved;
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
