#include "race_checks.h"

#include <gtest/gtest.h>

namespace races_test {

using nlohmann::json;

std::string Who(const json& r) {
    return "P" + std::to_string(r["position"].get<int>()) + " " + r["name"].get<std::string>() +
           " (" + r["vehicle"].get<std::string>() + ")";
}

void CheckRaceRules(const RaceOutcome& race, double maxStallSeconds) {
    const json& racers = race.results["racers"];
    const bool bySpeed = race.setup.mode == "SpeedTrap";
    const bool knockouts = race.setup.mode == "LapKnockout" || race.setup.mode == "Elimination" ||
                           race.setup.mode == "Checkpoints";
    const json* lastFinisher = nullptr;
    const json* firstStillRiding = nullptr;
    const json* player = nullptr;
    for (const json& r : racers) {
        if (r["player"].get<bool>()) player = &r;
        const bool finished = r["finished"].get<bool>();
        if (!finished && !r["knockedOut"].get<bool>() && !firstStillRiding) firstStillRiding = &r;
        if (finished && !bySpeed) {
            EXPECT_EQ(firstStillRiding, nullptr)
                << Who(r) << " finished but is placed below " << Who(*firstStillRiding)
                << ", who is still riding";
            ASSERT_TRUE(r["finishOrder"].is_number()) << Who(r);
            if (lastFinisher) {
                EXPECT_GT(r["finishOrder"].get<int>(), (*lastFinisher)["finishOrder"].get<int>())
                    << Who(r) << " crossed the line before " << Who(*lastFinisher);
                if (!knockouts) {
                    EXPECT_GE(r["totalTime"].get<double>(),
                              (*lastFinisher)["totalTime"].get<double>())
                        << Who(r) << " finished in less time than " << Who(*lastFinisher);
                }
            }
            lastFinisher = &r;
        }
        if (!r["bestLap"].is_null()) {
            const double best = r["bestLap"].get<double>();
            EXPECT_GT(best, 0.0) << Who(r) << " has a best lap of " << best << " s";
            EXPECT_LE(best, r["totalTime"].get<double>() + 0.01)
                << Who(r) << " has a best lap longer than the whole race";
        }
        EXPECT_LE(r["longestStall"].get<double>(), maxStallSeconds)
            << Who(r) << " sat without getting on and without a respawn";
    }
    ASSERT_NE(player, nullptr);
    if ((*player)["finished"].get<bool>()) {
        EXPECT_EQ(race.stored.tutorial, 1) << "the end of the race did not run to its end";
        EXPECT_EQ(race.stored.unlockedLevel, 0)
            << "a quick race (on track " << race.level << ") opens no career level";
    }
    if (!(*player)["bestLap"].is_null()) {
        ASSERT_TRUE(race.stored.bestTime.has_value()) << "no best lap stored for the track";
        EXPECT_NEAR(*race.stored.bestTime, (*player)["bestLap"].get<double>(), 0.01)
            << "the stored best lap of the track is not the player's best lap";
    }
}

void CheckFinishersStop(const json& racers, double afterSeconds) {
    for (const json& r : racers) {
        // The finish time is read after the finished flag, so it may be null for a racer still
        // riding. A finisher at exactly `afterSeconds` is checked.
        if (!r["finished"].get<bool>() || r["sinceFinish"].get<double>() < afterSeconds) continue;
        EXPECT_LT(r["speed"].get<double>(), 2.0)
            << Who(r) << " still rides at " << r["speed"] << " km/h, "
            << r["sinceFinish"].get<double>() << " s after the finish";
    }
}

}  // namespace races_test
