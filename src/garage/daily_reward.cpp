#include "garage/daily_reward.h"

#include <chrono>

#include "data/player_data.h"
#include "data/pref_keys.h"
#include "engine/platform/prefs.h"

namespace garage {

using engine::Prefs;

long DailyReward::Today() {
    if (dayOverride) return *dayOverride;
    using namespace std::chrono;
    return static_cast<long>(duration_cast<days>(system_clock::now().time_since_epoch()).count());
}

bool DailyReward::PayIfDue() {
    const long today = Today();
    if (!Prefs::HasKey(data::kDailyRewardDay)) {
        Prefs::SetInt(data::kDailyRewardDay, static_cast<int>(today));
        return false;
    }
    // A clock set back (or an edited save) pays nothing until the stored day has passed.
    if (Prefs::GetInt(data::kDailyRewardDay, 0) >= today) return false;
    return Prefs::Atomically([&] {
        data::PlayerData::AddCurrency(kAmount);
        Prefs::SetInt(data::kDailyRewardDay, static_cast<int>(today));
    });
}

}  // namespace garage
