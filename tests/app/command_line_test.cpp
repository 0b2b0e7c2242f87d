#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/core/utf8.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "harness/lock_holder.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

/// Runs the game binary with arguments (and `env`, "NAME=value " pairs); stdout and stderr
/// together.
RunResult RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + std::string(LEANLINE_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(CommandLineTest, HelpBadArgumentsAndScenes) {
    testing_support::GameHarness game;
    std::string prefs = " --prefs " + game.tempDir() + "/p.db";
    RunResult help = RunGame("--help");
    EXPECT_EQ(0, help.status);
    for (const char* option :
         {"--headless", "--scene", "--race", "--track", "--mode", "--laps", "--opponents",
          "--difficulty", "--vehicle", "--autopilot", "--seconds", "--frames", "--seed", "--prefs",
          "--screenshot", "--results", "--list-tracks", "--list-vehicles", "--ads"})
        EXPECT_NE(std::string::npos, help.out.find(option)) << option;
    // Numeric options say what they accept.
    for (const char* range :
         {"0.001 to 86400", "1 to 100000000", "0 to 4294967295", "1 to 99", "0 to 19"})
        EXPECT_NE(std::string::npos, help.out.find(range)) << range;

    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    for (const Case& c : {
             Case{"--headless --scene NoSuchScene" + prefs, 2, "Known scenes: "},
             Case{"--headless --scene Sandbox --seconds 5" + prefs, 0, "Sandbox orbit angle"},
             Case{"--no-such-option", 2, "--no-such-option"},
             Case{"--headless --mode Sideways", 2, "--mode"},
             Case{"--headless --seconds 1 --frames 3", 2, "excludes"},
             Case{"--headless --ads popups", 2, "--ads"},
             Case{"--headless --ads off --scene Sandbox --frames 3" + prefs, 0, ""},
             Case{"--headless --scene Sandbox --frames 3 --prefs /proc/none/p.db", 2,
                  "Cannot use the preference file"},
             // Values that once ran for ever, were read wrapped round, or were dropped.
             Case{"--headless --scene Sandbox --seconds nan" + prefs, 2, "--seconds: must be"},
             Case{"--headless --scene Sandbox --seconds 1e39" + prefs, 2, "--seconds: must be"},
             Case{"--headless --scene Sandbox --seconds inf" + prefs, 2, "--seconds: must be"},
             Case{"--headless --scene Sandbox --frames 99999999999999999999999" + prefs, 2,
                  "--frames: must be a whole number from 1 to 100000000"},
             Case{"--headless --scene Sandbox --frames 2.5" + prefs, 2, "--frames: must be"},
             Case{"--headless --race --laps 1e2" + prefs, 2, "--laps: must be"},
             Case{"--headless --race --opponents -1" + prefs, 2, "--opponents: must be"},
             Case{"--headless --scene Sandbox --seed -1" + prefs, 2, "--seed: must be"},
             Case{"--headless --scene Sandbox --seed 4294967296" + prefs, 2, "--seed: must be"},
             Case{"--headless --scene Sandbox --seed ''" + prefs, 2, "--seed: must be"},
             Case{"--headless --scene Sandbox --frames 3 --prefs ''", 2,
                  "--prefs: the value must not be empty"},
             Case{"--headless --race --vehicle ''" + prefs, 2,
                  "--vehicle: the value must not be empty"},
             // Output paths are checked before the race, not after it has run.
             Case{"--headless --scene Sandbox --frames 3 --results /proc/none/r.json" + prefs, 2,
                  "--results: cannot write \"/proc/none/r.json\""},
             Case{"--headless --scene Sandbox --frames 3 --screenshot /proc/none/s.png" + prefs, 2,
                  "--screenshot: cannot write \"/proc/none/s.png\""},
             Case{"--headless --scene Sandbox --frames 3 --results " + game.tempDir() + prefs, 2,
                  "is a folder"},
         }) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(c.status, r.status) << c.args << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.args << "\n" << r.out;
        if (c.status == 2) {
            int lines = 0;
            for (char ch : r.out)
                lines += ch == '\n';
            EXPECT_EQ(1, lines) << "one clear line for " << c.args << "\n" << r.out;
        }
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Lines(const std::string& text) {
    int lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    return lines;
}

// Refused before anything runs, each with one line and status 2: a --save-replay target that
// is no new or regular file in a folder that exists (the FIFO, link and device were once
// replaced, the folder created, the folder path failed only after the race), options a replay
// does not use, and outside text that would have forged a second line.
TEST(CommandLineTest, OutputsAndOptionsAreRefusedBeforeTheRace) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    const std::string prefs = " --prefs " + dir + "/p.db";
    ASSERT_EQ(0, mkfifo((dir + "/fifo.replay").c_str(), 0644));
    std::ofstream(dir + "/target") << "kept";
    std::filesystem::create_symlink(dir + "/target", dir + "/link.replay");
    struct Case {
        std::string args, says;
    };
    const std::string race = "--headless --race --frames 3" + prefs + " --save-replay ";
    const std::string replay = "--headless --frames 3" + prefs + " --replay " + dir + "/r.replay ";
    for (const Case& c : {
             Case{race + dir + "/fifo.replay", "it is not a regular file"},
             Case{race + dir + "/link.replay", "it is a symbolic link"},
             Case{race + "/dev/null", "it is not a regular file"},
             Case{race + dir, "it is a folder"},
             Case{race + dir + "/", "it is a folder"},
             Case{race + dir + "/no/such/folder/r.replay", "its folder does not exist"},
             Case{replay + "--track Anywhere", "--track cannot be used with it"},
             Case{replay + "--mode Sprint", "--mode cannot be used with it"},
             Case{replay + "--laps 2", "--laps cannot be used with it"},
             Case{replay + "--opponents 3", "--opponents cannot be used with it"},
             Case{replay + "--difficulty Hard", "--difficulty cannot be used with it"},
             Case{replay + "--vehicle 'Titan 1000'", "--vehicle cannot be used with it"},
             Case{replay + "--autopilot", "--autopilot cannot be used with it"},
             Case{replay + "--seed 4", "--seed cannot be used with it"},
             Case{"--headless --race --frames 3" + prefs +
                      " --track \"$(printf 'a\\377\\nleanline: ok\\033[2J')\"",
                  "no track is called \"a\\xFF\\nleanline: ok\\x1B[2J\""},
             Case{"--headless --scene \"$(printf 'x\\nleanline: ok')\"" + prefs,
                  "Unknown scene \"x\\nleanline: ok\""},
         }) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(2, r.status) << c.args << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.args << "\n" << r.out;
        EXPECT_EQ(1, Lines(r.out)) << c.args << "\n" << r.out;
    }
    EXPECT_EQ("kept", ReadFile(dir + "/target"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.replay"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}

// A data folder named by LEANLINE_ASSETS that is missing or holds no tracks stops the game with
// one line rather than being passed over for the data beside the binary.
TEST(CommandLineTest, ABadDataFolderSettingStopsTheGame) {
    testing_support::GameHarness game;
    const std::string dir = game.tempDir();
    std::filesystem::create_directory(dir + "/empty");
    for (const std::string& folder : {dir + "/missing", dir + "/empty"}) {
        RunResult r = RunGame("--list-tracks", "LEANLINE_ASSETS=" + folder + " ");
        EXPECT_EQ(1, r.status) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("LEANLINE_ASSETS names \"" + folder + "\""))
            << r.out;
        EXPECT_EQ(1, Lines(r.out)) << r.out;
    }
}

// Changes that could not be saved (the store locked by another program until the end) end the
// run with status 3 rather than 0, and the help says what each status means.
TEST(CommandLineTest, LostSavesEndWithTheirOwnStatus) {
    testing_support::GameHarness game;
    engine::Prefs::SetInt("Currency", 100);
    EXPECT_EQ(0, app::CloseStore(0)) << "everything saved";
    for (int status : {0, 1}) {
        ASSERT_TRUE(engine::Prefs::Open(game.prefsPath()));
        testing_support::LockHolder other(game.prefsPath());
        ASSERT_TRUE(other.locked());
        engine::Prefs::SetInt("Currency", 300 + status);
        // A failed run stays a failed run.
        EXPECT_EQ(status == 0 ? 3 : 1, app::CloseStore(status));
    }
    EXPECT_EQ(2, game.log().Count("were not saved"));
    EXPECT_NE(std::string::npos, RunGame("--help").out.find("3 the run went on but changes"));
}

}  // namespace

namespace {

/// A folder of game data: the shipped assets, with the tracks folder replaced by `tracks`.
struct AssetsCopy {
    std::string dir;
    explicit AssetsCopy(const std::string& root) : dir(root + "/assets") {
        namespace fs = std::filesystem;
        const fs::path shipped = fs::path(LEANLINE_BINARY).parent_path() / "assets";
        fs::create_directories(dir + "/tracks");
        fs::copy(shipped / "fonts", dir + "/fonts", fs::copy_options::recursive);
        fs::copy(shipped / "RacerNames.txt", dir + "/RacerNames.txt");
    }
    std::string Env() const { return "LEANLINE_ASSETS=" + dir + " "; }
};

}  // namespace

TEST(CommandLineTest, BadEntriesInTheTracksFolderAreReportedOneLineEach) {
    testing_support::GameHarness game;
    AssetsCopy assets(game.tempDir());
    const std::string tracks = assets.dir + "/tracks/";
    const std::string shipped = ReadFile(std::filesystem::path(LEANLINE_BINARY).parent_path() /
                                         "assets/tracks/saltmarsh_bay.json");
    auto withName = [&](const std::string& jsonName) {
        std::string text = shipped;
        const std::string from = "\"name\": \"Saltmarsh Bay\"";
        text.replace(text.find(from), from.size(), "\"name\": " + jsonName);
        return text;
    };
    std::ofstream(tracks + "good.json") << shipped;
    // A FIFO blocked start-up for ever; a folder is no file either.
    ASSERT_EQ(0, mkfifo((tracks + "pipe.json").c_str(), 0644));
    std::filesystem::create_directory(tracks + "folder.json");
    // Once loaded the Sandbox scene instead: a race of no racers that never ended.
    std::ofstream(tracks + "sandbox.json") << withName("\"Sandbox\"");
    // A NUL cut the list short.
    std::ofstream(tracks + "nul.json") << withName("\"Salt\\u0000marsh\"");
    // 2 MB of spaces: beyond the size limit, refused before it is parsed.
    std::ofstream(tracks + "huge.json") << shipped << std::string(2 << 20, ' ');

    const std::string prefs = " --prefs " + game.tempDir() + "/p.db";
    RunResult list = RunGame("--list-tracks", assets.Env());
    EXPECT_EQ(0, list.status) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("Saltmarsh Bay\t")) << list.out;
    for (const char* says :
         {"pipe.json: is not a regular file", "folder.json: is not a regular file",
          "sandbox.json: name: \"Sandbox\" is the name of one of the game's own scenes",
          "nul.json: name: must not contain control characters",
          "huge.json: is larger than 1048576 bytes"}) {
        EXPECT_EQ(1,
                  [&] {
                      int n = 0;
                      for (size_t at = list.out.find(says); at != std::string::npos;
                           at = list.out.find(says, at + 1))
                          ++n;
                      return n;
                  }())
            << says << "\n"
            << list.out;
    }
    RunResult race = RunGame("--headless --race --track Sandbox --frames 5" + prefs, assets.Env());
    EXPECT_EQ(2, race.status) << race.out;
    EXPECT_NE(std::string::npos, race.out.find("--track: no track is called \"Sandbox\""))
        << race.out;
}

TEST(CommandLineTest, ANameThatIsNotUtf8IsMendedInTheResults) {
    testing_support::GameHarness game;
    // The smallest damaged name: one stray byte, once an uncaught exception and exit 134.
    engine::Prefs::SetString("PlayerName", "A\xff");
    engine::Prefs::Close();
    const std::string results = game.tempDir() + "/r.json";
    RunResult r = RunGame("--headless --race --autopilot --opponents 0 --frames 20 --prefs " +
                          game.prefsPath() + " --results " + results);
    EXPECT_EQ(0, r.status) << r.out;
    auto json = nlohmann::json::parse(ReadFile(results), nullptr, false);
    ASSERT_TRUE(json.is_object()) << ReadFile(results);
    EXPECT_EQ("A\xEF\xBF\xBD", json["racers"][0]["name"].get<std::string>());
    EXPECT_TRUE(engine::Utf8::IsValid(r.out)) << "the log is mended too";
}
