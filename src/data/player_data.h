#pragma once

#include <string>
#include <vector>

namespace data {

/// The player's currency, kept in the preference store under "Currency".
class PlayerData {
  public:
    /// Currency given on a fresh start.
    static inline int startingCurrency = 5000;
    /// The currency as last loaded or changed.
    static inline int currency = 0;

    /// Loads the stored currency; without one the store is reset to a fresh start.
    static void LoadCurrency();
    /// Stores `currency`.
    static void SaveCurrency();
    /// Adds to the stored currency (the store is the authority, not the copy here). The total
    /// stops at the largest 32-bit value instead of wrapping; a negative amount adds nothing.
    static void AddCurrency(int amount);
    /// Takes `amount` off when the player has at least that much; false, and nothing taken,
    /// otherwise (currency never goes below 0). A negative amount is refused.
    static bool DeductCurrency(int amount);
    /// A purchase as one commit: takes `price` and stores every key of `unlockKeys` = 1, or,
    /// when the currency does not reach the price, changes nothing and returns false. A crash
    /// half-way never keeps the payment without the item.
    static bool Purchase(int price, const std::vector<std::string>& unlockKeys);
    /// Deletes every stored key and starts again with `startingCurrency`.
    static void ClearData();
    /// Stores `name` = 1.
    static void Unlock(const std::string& name);
};

}  // namespace data
