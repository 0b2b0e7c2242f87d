// Whole races with the player's vehicle a car, driven by the AI: drift races and circuit races
// among the motorbikes, on every shipped track.
#include <gtest/gtest.h>

#include "race_checks.h"
#include "race_process.h"

namespace races_test {
namespace {

using nlohmann::json;

const char* const kCars[] = {"Drifter GT", "Slide RS"};
/// A car on the AI may be this much slower over a lap than the fastest motorbike of the race.
constexpr double kMaxLapAgainstTheBikes = 1.45;

const json* ThePlayer(const json& racers) {
    for (const json& r : racers)
        if (r["player"].get<bool>()) return &r;
    return nullptr;
}

TEST(CarRace, TheAiFinishesDriftAndCircuitRacesInEitherCarOnEveryTrack) {
    const std::vector<std::string> tracks = ShippedTracks();
    ASSERT_GE(tracks.size(), 3u) << "leanline --list-tracks";
    std::vector<RaceSetup> setups;
    for (const std::string& track : tracks)
        for (const char* car : kCars) {
            setups.push_back({track, "Drift", 0, 1, 0, car});
            setups.push_back({track, "Circuit", 2, 1, 3, car});
        }
    for (const RaceOutcome& race : RunRaces(setups)) {
        SCOPED_TRACE(race.Name());
        ASSERT_TRUE(race.Ok()) << "exit " << race.exitCode << "\n" << race.logTail;
        const json& racers = race.results["racers"];
        const json* player = ThePlayer(racers);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ((*player)["vehicle"], race.setup.vehicle);
        EXPECT_TRUE((*player)["finished"].get<bool>()) << Who(*player) << " did not finish";
        CheckRaceRules(race);
        if (race.setup.mode == "Drift") {
            ASSERT_EQ(racers.size(), 1u);
            EXPECT_GT((*player)["driftPoints"].get<double>(), 0.0) << "a drift race without drifts";
            continue;
        }
        EXPECT_EQ((*player)["laps"].get<int>(), race.setup.laps);
        double fastestBike = 1e9;
        for (const json& r : racers)
            if (!r["player"].get<bool>() && !r["bestLap"].is_null())
                fastestBike = std::min(fastestBike, r["bestLap"].get<double>());
        EXPECT_LE((*player)["bestLap"].get<double>(), kMaxLapAgainstTheBikes * fastestBike)
            << Who(*player) << " crawls round: the fastest motorbike's lap was " << fastestBike
            << " s";
    }
}

}  // namespace
}  // namespace races_test
