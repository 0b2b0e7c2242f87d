// Whole three-lap circuit races on every shipped track, every racer on the AI.
#include <gtest/gtest.h>

#include <map>

#include "race_checks.h"
#include "race_process.h"

namespace races_test {
namespace {

constexpr int kLaps = 3;
constexpr int kRacers = 6;
/// Seeds raced on every track; the last track (the shortest street circuit) also runs the
/// seeds up to kRespawnSeeds, for the respawn average over ten races.
constexpr unsigned kSeeds = 5;
constexpr unsigned kRespawnSeeds = 10;
/// Respawns a racer may need per race, on average over the seeds.
constexpr double kMaxRespawnsPerRacer = 2.0;

TEST(CircuitRace, ThreeLapsOnEveryTrackFinishTogetherWithFewRespawnsAndRepeatBySeed) {
    const std::vector<std::string> tracks = ShippedTracks();
    ASSERT_GE(tracks.size(), 3u) << "leanline --list-tracks";

    std::vector<RaceSetup> setups;
    for (const std::string& track : tracks)
        for (unsigned seed = 1; seed <= (track == tracks.back() ? kRespawnSeeds : kSeeds); ++seed)
            setups.push_back({track, "Circuit", kLaps, seed});
    // The first seed of every track once more, for the same results byte for byte.
    for (const std::string& track : tracks)
        setups.push_back({track, "Circuit", kLaps, 1});
    const std::vector<RaceOutcome> races = RunRaces(setups);

    std::map<std::string, int> respawns;
    std::map<std::string, int> racerRaces;
    std::map<std::string, std::string> firstRun;
    for (const RaceOutcome& race : races) {
        SCOPED_TRACE(race.Name());
        ASSERT_TRUE(race.Ok()) << "exit " << race.exitCode << "\n" << race.logTail;
        const nlohmann::json& racers = race.results["racers"];
        ASSERT_EQ(racers.size(), static_cast<size_t>(kRacers));
        CheckRaceRules(race);
        const double winner = racers[0]["totalTime"].get<double>();
        EXPECT_GT(winner, 0.0);
        for (const nlohmann::json& r : racers) {
            const std::string who =
                r["name"].get<std::string>() + " (" + r["vehicle"].get<std::string>() + ")";
            EXPECT_TRUE(r["finished"].get<bool>()) << who << " did not finish";
            EXPECT_FALSE(r["knockedOut"].get<bool>()) << who;
            EXPECT_EQ(r["laps"].get<int>(), kLaps) << who;
            EXPECT_LE(r["totalTime"].get<double>(), 2.0 * winner)
                << who << " took more than twice the winner's " << winner << " s";
        }
        const std::string key = race.setup.track + "/" + std::to_string(race.setup.seed);
        if (auto [at, fresh] = firstRun.emplace(key, race.resultsText); !fresh) {
            EXPECT_EQ(at->second, race.resultsText) << "the same seed gave other results";
            continue;
        }
        for (const nlohmann::json& r : racers)
            respawns[race.setup.track] += r["respawns"].get<int>();
        racerRaces[race.setup.track] += kRacers;
    }
    for (const auto& [track, count] : respawns) {
        const double perRacer = static_cast<double>(count) / racerRaces[track];
        EXPECT_LE(perRacer, kMaxRespawnsPerRacer)
            << track << ": " << count << " respawns in " << racerRaces[track] / kRacers << " races";
        RecordProperty(track + " respawns per racer and race", std::to_string(perRacer));
    }
}

}  // namespace
}  // namespace races_test
