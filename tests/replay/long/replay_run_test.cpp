// Saved replays and time trials through the game's command line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/game_harness.h"
#include "replay/replay_file.h"

namespace {

// Exit status of one run, -1 when it did not exit normally, with standard output and standard
// error merged in `out`.
struct RunResult {
    int status;
    std::string out;
};

// The command goes through the shell, so an argument with spaces needs its own quotes, as the
// track name has in the tests. The pipe is read to its end before pclose, which waits for the
// process and gives its status.
RunResult RunGame(const std::string& args) {
    std::string cmd = std::string(LEANLINE_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A missing file reads as an empty string, so the tests find out that nothing was written from the
// content.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Counts newline characters, so a last line without one is not counted.
int Lines(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

/// The fields of a results file that a playback measures again: every racer's place, name,
/// vehicle, state, laps and best lap, and the time of those who finished (to a step).
void ExpectSameRace(const std::string& raced, const std::string& shown) {
    const nlohmann::json a = nlohmann::json::parse(raced)["racers"];
    const nlohmann::json b = nlohmann::json::parse(shown)["racers"];
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (const char* key :
             {"position", "name", "vehicle", "player", "finished", "knockedOut", "laps"})
            EXPECT_EQ(a[i][key], b[i][key]) << key << " of racer " << i << "\n" << shown;
        EXPECT_EQ(a[i]["bestLap"].is_null(), b[i]["bestLap"].is_null()) << i;
        if (!a[i]["bestLap"].is_null()) {
            EXPECT_NEAR(a[i]["bestLap"].get<double>(), b[i]["bestLap"].get<double>(), 0.021);
        }
        if (a[i]["finished"].get<bool>()) {
            EXPECT_NEAR(a[i]["totalTime"].get<double>(), b[i]["totalTime"].get<double>(), 0.021);
        }
    }
}

// A race saved with --save-replay plays back with --replay, and the results of the playback are
// what the race's own rules measured as the recorded racers rode: the race's results again, in
// every mode. The results kept in the file are not what is reported (an edited copy with its
// checksum made good changes nothing). A file that is not a whole replay is one line and exit
// status 2.
TEST(ReplayRun, ASavedRaceReplaysWithItsResults) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    for (const char* mode : {"Circuit", "Elimination", "LapKnockout", "TimeTrial"}) {
        SCOPED_TRACE(mode);
        const std::string race =
            std::string("--headless --race --track \"Lantern Quarter\" --laps 1 --mode ") + mode +
            " --opponents 2 --autopilot --seed 4 --prefs " + dir + "/" + mode + ".db --results " +
            dir + "/race.json --save-replay " + dir + "/race.replay";
        RunResult raced = RunGame(race);
        ASSERT_EQ(raced.status, 0) << raced.out;
        const std::string results = Read(dir + "/race.json");
        ASSERT_EQ(nlohmann::json::parse(results)["racers"].size(), 3u);
        RunResult shown = RunGame("--headless --replay " + dir + "/race.replay --prefs " + dir +
                                  "/b.db --results " + dir + "/shown.json");
        ASSERT_EQ(shown.status, 0) << shown.out;
        ExpectSameRace(results, Read(dir + "/shown.json"));
    }
    std::string why;
    std::optional<replay::ReplayFile> saved =
        replay::DecodeReplay(Read(dir + "/race.replay"), &why);
    ASSERT_TRUE(saved) << why;
    saved->results = "{\"racers\": [{\"name\": \"Forged\"}]}\n";
    std::ofstream(dir + "/edited.replay", std::ios::binary) << replay::EncodeReplay(*saved);
    RunResult edited = RunGame("--headless --replay " + dir + "/edited.replay --prefs " + dir +
                               "/e.db --results " + dir + "/edited.json");
    ASSERT_EQ(edited.status, 0) << edited.out;
    EXPECT_EQ(Read(dir + "/edited.json").find("Forged"), std::string::npos);
    ExpectSameRace(Read(dir + "/shown.json"), Read(dir + "/edited.json"));

    const std::string bytes = Read(dir + "/race.replay");
    std::ofstream(dir + "/cut.replay", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(dir + "/text.replay", std::ios::binary) << "not a replay\n";
    struct Case {
        std::string args;
        std::string says;
    };
    for (const Case& c : {
             Case{"--replay " + dir + "/cut.replay", "damaged"},
             Case{"--replay " + dir + "/text.replay", "not a replay file"},
             Case{"--replay " + dir + "/missing.replay", "cannot be read"},
             Case{"--replay " + dir + "/race.replay --race", "cannot be used with --race"},
             Case{"--save-replay " + dir + "/x.replay --scene Sandbox", "needs --race"},
         }) {
        RunResult r = RunGame("--headless --frames 5 --prefs " + dir + "/c.db " + c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
        EXPECT_EQ(Lines(r.out), 1) << c.args << "\n" << r.out;
    }
}

// A headless time trial without --seconds ends after its laps and gives the laps and the best
// lap; with --seconds it runs to the time.
TEST(ReplayRun, AHeadlessTimeTrialEndsAfterItsLaps) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    RunResult r = RunGame(
        "--headless --race --track \"Lantern Quarter\" --mode TimeTrial --laps 1 "
        "--autopilot --seed 2 --prefs " +
        dir + "/t.db --results " + dir + "/tt.json");
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json out = nlohmann::json::parse(Read(dir + "/tt.json"));
    ASSERT_EQ(out["racers"].size(), 1u) << "a time trial is against the clock";
    const auto& player = out["racers"][0];
    EXPECT_EQ(player["laps"], 1);
    EXPECT_GT(player["bestLap"].get<double>(), 30.0);
    // With a single lap the total and the best lap measure the same stretch, so they may differ by
    // 0.05 s at most.
    EXPECT_NEAR(player["totalTime"].get<double>(), player["bestLap"].get<double>(), 0.05);

    // Twenty seconds is less than the 30 s the lap above had to exceed, so this run ends with no
    // lap completed. It must come second, because the ghost it reports loading is the lap kept by
    // the first run.
    r = RunGame(
        "--headless --race --track \"Lantern Quarter\" --mode TimeTrial --laps 1 "
        "--autopilot --seed 2 --seconds 20 --prefs " +
        dir + "/t.db --results " + dir + "/tt20.json");
    ASSERT_EQ(r.status, 0) << r.out;
    // `player` refers into the old document, so the checks after this assignment index `out`
    // afresh.
    out = nlohmann::json::parse(Read(dir + "/tt20.json"));
    EXPECT_EQ(out["racers"][0]["laps"], 0);
    EXPECT_GT(out["racers"][0]["totalTime"].get<double>(), 10.0);
    EXPECT_NE(r.out.find("Ghost loaded"), std::string::npos) << "the first run kept its lap";
}

// The ghost only shows a lap: it cannot touch the player. A time trial run again with the same
// seed, now with the first run's lap riding beside it from the line, gives the very same laps;
// a ghost file holding frames no vehicle can have (a spin of 3e38 rad/s, checksum valid) is
// refused with one warning and changes nothing either.
TEST(ReplayRun, ATimeTrialWithAGhostIsRepeatable) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    auto run = [&](const std::string& name) {
        RunResult r = RunGame(
            "--headless --race --track \"Lantern Quarter\" --mode TimeTrial --laps 2 "
            "--autopilot --seed 2 --prefs " +
            dir + "/t.db --results " + dir + "/" + name);
        EXPECT_EQ(r.status, 0) << r.out;
        nlohmann::json racers = nlohmann::json::parse(Read(dir + "/" + name))["racers"];
        return std::make_pair(racers.dump(), r.out);
    };
    const auto [first, firstLog] = run("first.json");
    EXPECT_EQ(firstLog.find("Ghost loaded"), std::string::npos);
    const std::string ghostPath = dir + "/ghosts/Lantern_Quarter.Sparrow_300.ghost";
    const std::string kept = Read(ghostPath);
    ASSERT_FALSE(kept.empty()) << "the first run keeps its best lap";
    const auto [again, againLog] = run("again.json");
    EXPECT_NE(againLog.find("Ghost loaded"), std::string::npos);
    EXPECT_EQ(again, first);

    std::string why;
    std::optional<replay::GhostFile> ghost = replay::DecodeGhost(kept, &why);
    ASSERT_TRUE(ghost) << why;
    replay::RecordedVehicle flung = ghost->lap;
    flung.frames.clear();
    for (size_t i = 0; i < ghost->lap.frames.size(); ++i) {
        replay::VehicleState f = ghost->lap.frames[i];
        if (i >= 50) f.AngularVelocity = engine::Vector3(3e38f, 0, 0);
        flung.frames.push_back(f);
    }
    ghost->lap = flung;
    ghost->lapTime = 1.0f;  // so that no lap of the run replaces it
    std::ofstream(ghostPath, std::ios::binary | std::ios::trunc) << replay::EncodeGhost(*ghost);
    const auto [hostile, hostileLog] = run("hostile.json");
    size_t warnings = 0;
    for (size_t at = hostileLog.find("was ignored"); at != std::string::npos;
         at = hostileLog.find("was ignored", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << hostileLog;
    EXPECT_EQ(hostileLog.find("Ghost loaded"), std::string::npos);
    EXPECT_EQ(hostile, first);
}

}  // namespace
