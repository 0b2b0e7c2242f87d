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

    Prefs::DeleteKey(data::kCurrency);
    PlayerData::AddCurrency(100);
    EXPECT_EQ(Prefs::GetInt(data::kCurrency), 1800);
}

TEST(PlayerData, DeductCurrencyOnlyWhileThereIsSome) {
    struct Case {
        int have, amount, expect;
    };
    const Case cases[] = {{100, 300, -200}, {0, 300, 0}, {-50, 10, -50}, {500, 200, 300}};
    for (const Case& c : cases) {
        testing_support::GameHarness h;
        PlayerData::currency = c.have;
        PlayerData::DeductCurrency(c.amount);
        EXPECT_EQ(PlayerData::currency, c.expect) << c.have << " - " << c.amount;
        EXPECT_EQ(Prefs::GetInt(data::kCurrency, 12345), c.expect);
    }
}

TEST(PlayerData, UnlockStoresOne) {
    testing_support::GameHarness h;
    PlayerData::Unlock("Bike2Unlocked");
    EXPECT_EQ(Prefs::GetInt("Bike2Unlocked"), 1);
}

}  // namespace
