#include <gtest/gtest.h>

#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"

namespace {

using data::PlayerData;
using engine::Prefs;

TEST(PlayerData, FirstStartClearsTheStoreAndGivesStartingCurrency) {
    testing_support::GameHarness h;
    Prefs::SetInt("unlockedlevel", 7);
    PlayerData::currency = 0;
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 5000);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 5000);
    EXPECT_FALSE(Prefs::HasKey("unlockedlevel"));
    EXPECT_TRUE(h.log().Contains("Player data has been reset."));

    Prefs::SetInt(data::kCurrency, 321);
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 321);
}

TEST(PlayerData, AddCurrencyBuildsOnTheStoredValue) {
    testing_support::GameHarness h;
    Prefs::SetInt(data::kCurrency, 1200);
    PlayerData::currency = 900;
    PlayerData::AddCurrency(500);
    EXPECT_EQ(PlayerData::currency, 1700);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 1700);

    // A store without currency never had the garage's grant (a quick race on a new store is
    // the first to pay): the reward comes on top of it, and the garage finds the key and
    // keeps what the race stored.
    Prefs::DeleteKey(data::kCurrency);
    PlayerData::AddCurrency(300);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 5300);
    Prefs::SetFloat("BestTimeFloatLantern Quarter", 83.5f);
    PlayerData::LoadCurrency();
    EXPECT_EQ(PlayerData::currency, 5300);
    EXPECT_TRUE(Prefs::HasKey("BestTimeFloatLantern Quarter"));
}

TEST(PlayerData, DeductCurrencyNeverGoesBelowZero) {
    struct Case {
        int have, amount, expect;
        bool paid;
    };
    // Refused deductions leave the store untouched (12345 stands for "not written").
    const Case cases[] = {{100, 300, 100, false},
                          {0, 300, 0, false},
                          {500, 200, 300, true},
                          {250, 250, 0, true},
                          {400, -50, 400, false}};
    for (const Case& c : cases) {
        // Built anew for each case: a store carried over from the fourth case would hold 0 and
        // break the 12345 check of the fifth.
        testing_support::GameHarness h;
        PlayerData::currency = c.have;
        // Taking -50 from 400 would raise it to 450, so a negative amount is refused as well.
        EXPECT_EQ(c.paid, PlayerData::DeductCurrency(c.amount)) << c.have << " - " << c.amount;
        EXPECT_EQ(PlayerData::currency, c.expect) << c.have << " - " << c.amount;
        EXPECT_EQ(Prefs::GetInt(data::kCurrency, 12345), c.paid ? c.expect : 12345);
    }
}

TEST(PlayerData, AddCurrencyStopsAtTheLargestValueAndIgnoresNegativeAmounts) {
    testing_support::GameHarness h;
    Prefs::SetInt(data::kCurrency, 2147483000);
    // The plain sum would be 2147488000, past the int limit of 2147483647.
    PlayerData::AddCurrency(5000);
    EXPECT_EQ(PlayerData::currency, 2147483647);
    PlayerData::AddCurrency(-10);
    EXPECT_EQ(PlayerData::currency, 2147483647);
    Prefs::SetInt(data::kCurrency, -40);  // an edited save
    // A negative stored value counts as 0, so the result is 100 and not 60.
    PlayerData::AddCurrency(100);
    EXPECT_EQ(PlayerData::currency, 100);
}

TEST(PlayerData, UnlockStoresOne) {
    testing_support::GameHarness h;
    PlayerData::Unlock("Bike2Unlocked");
    EXPECT_EQ(Prefs::GetInt("Bike2Unlocked"), 1);
}

}  // namespace
