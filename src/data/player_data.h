#pragma once

#include <string>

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
    /// Adds to the stored currency (the store is the authority, not the copy here).
    static void AddCurrency(int amount);
    /// Takes `amount` off while the player has any currency; the result may go below 0.
    static void DeductCurrency(int amount);
    /// Deletes every stored key and starts again with `startingCurrency`.
    static void ClearData();
    /// Stores `name` = 1.
    static void Unlock(const std::string& name);
};

}  // namespace data
