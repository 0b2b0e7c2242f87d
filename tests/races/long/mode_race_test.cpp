// Whole races of every other race mode on every shipped track: each comes to its own end.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "race_checks.h"
#include "race_process.h"

namespace races_test {
namespace {

using nlohmann::json;

constexpr int kRacers = 6;

/// Every racer is either out or through, never both and never neither.
void ExpectEveryRacerFinishedOrOut(const json& racers) {
    for (const json& r : racers)
        EXPECT_NE(r["finished"].get<bool>(), r["knockedOut"].get<bool>()) << Who(r);
}

void CheckSprint(const json& racers) {
    for (const json& r : racers) {
        EXPECT_TRUE(r["finished"].get<bool>()) << Who(r);
        EXPECT_EQ(r["laps"].get<int>(), 1) << Who(r);
    }
    // A sprint hands nobody to the AI at the line: finishers brake to a stop.
    CheckFinishersStop(racers);
    for (size_t i = 1; i < racers.size(); ++i)
        EXPECT_GE(racers[i]["totalTime"].get<double>(), racers[i - 1]["totalTime"].get<double>())
            << Who(racers[i]) << " finished ahead of the racer placed before";
}

/// A knockout mode: one survivor in front, the others out, the latest out placed highest.
void CheckOneSurvivor(const json& racers) {
    ExpectEveryRacerFinishedOrOut(racers);
    EXPECT_TRUE(racers[0]["finished"].get<bool>()) << Who(racers[0]) << " should have survived";
    for (size_t i = 1; i < racers.size(); ++i) {
        EXPECT_TRUE(racers[i]["knockedOut"].get<bool>()) << Who(racers[i]);
        EXPECT_GE(racers[i - 1]["totalTime"].get<double>(), racers[i]["totalTime"].get<double>())
            << Who(racers[i]) << " went out later than the racer placed before";
    }
}

void CheckLapKnockout(const json& racers) {
    CheckOneSurvivor(racers);
    // One racer goes out per lap, so the race is as many laps as there are racers less one, and
    // the racer in place p went out with 6 - p laps done.
    for (const json& r : racers)
        EXPECT_EQ(r["laps"].get<int>(), kRacers - r["position"].get<int>()) << Who(r);
}

void CheckElimination(const json& racers) {
    CheckOneSurvivor(racers);
    // The last-placed racer goes out every elimination period, the first one after one period.
    const double period = racers.back()["totalTime"].get<double>();
    EXPECT_GT(period, 5.0);
    for (size_t i = 1; i < racers.size(); ++i) {
        const double expected = period * static_cast<double>(racers.size() - i);
        EXPECT_NEAR(racers[i]["totalTime"].get<double>(), expected, 0.1) << Who(racers[i]);
    }
}

void CheckCheckpoints(const json& racers) {
    ExpectEveryRacerFinishedOrOut(racers);
    EXPECT_TRUE(racers[0]["finished"].get<bool>())
        << Who(racers[0]) << " ran out of time: the clock is too tight for a good rider";
    bool out = false;
    for (const json& r : racers) {
        if (r["knockedOut"].get<bool>())
            out = true;
        else
            EXPECT_FALSE(out) << Who(r) << " finished but is placed behind a timed-out racer";
    }
}

void CheckSpeedTrap(const json& racers) {
    for (const json& r : racers) {
        EXPECT_TRUE(r["finished"].get<bool>()) << Who(r);
        EXPECT_GT(r["speedRecord"].get<double>(), 0.0) << Who(r) << " passed no speed trap";
        EXPECT_EQ(r["speedTrapSum"], r["speedRecord"]) << Who(r);
    }
    for (size_t i = 1; i < racers.size(); ++i)
        EXPECT_GE(racers[i - 1]["speedRecord"].get<double>(),
                  racers[i]["speedRecord"].get<double>())
            << Who(racers[i]) << " is placed behind a slower speed record";
}

struct Mode {
    std::string name;
    int laps;  ///< 0: the track's default
    void (*check)(const json& racers);
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.name;
}

class ModeRace : public testing::TestWithParam<Mode> {};

TEST_P(ModeRace, ComesToItsEndOnEveryTrackWithSeedsOneToFive) {
    const Mode& mode = GetParam();
    const std::vector<std::string> tracks = ShippedTracks();
    ASSERT_GE(tracks.size(), 3u) << "leanline --list-tracks";
    std::vector<RaceSetup> setups;
    for (const std::string& track : tracks)
        for (unsigned seed = 1; seed <= 5; ++seed)
            setups.push_back({track, mode.name, mode.laps, seed});
    for (const RaceOutcome& race : RunRaces(setups)) {
        SCOPED_TRACE(race.Name());
        ASSERT_TRUE(race.Ok()) << "exit " << race.exitCode << "\n" << race.logTail;
        EXPECT_EQ(race.results["mode"], race.setup.mode);
        const json& racers = race.results["racers"];
        ASSERT_EQ(racers.size(), static_cast<size_t>(kRacers));
        for (size_t p = 0; p < racers.size(); ++p)
            ASSERT_EQ(racers[p]["position"].get<int>(), static_cast<int>(p) + 1);
        CheckRaceRules(race);
        mode.check(racers);
    }
}

// One lap where it shows the mode as well as more would: a speed-trap race is ranked by the
// readings of the traps, and one lap passes every time checkpoint with the clock from the
// start. A lap knockout needs one lap per racer less one, an elimination race enough laps for
// every period to run out.
INSTANTIATE_TEST_SUITE_P(Modes, ModeRace,
                         testing::Values(Mode{"Sprint", 0, CheckSprint},
                                         Mode{"LapKnockout", 0, CheckLapKnockout},
                                         Mode{"SpeedTrap", 1, CheckSpeedTrap},
                                         Mode{"Checkpoints", 1, CheckCheckpoints},
                                         Mode{"Elimination", 0, CheckElimination}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

}  // namespace
}  // namespace races_test
