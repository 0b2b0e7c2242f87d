/*
 * Runs the built game binary as a child process and checks what a shell would see of it: the exit
 * status and the printed text. Each row of the table pairs an argument string with the status and
 * the phrase it must give. Runs that should load a scene and succeed keep their preferences in the
 * harness's temporary directory.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "harness/game_harness.h"

namespace {

struct RunResult {
    int status;
    std::string out;
};

/// Runs the game binary with arguments; stdout and stderr together.
RunResult RunGame(const std::string& args) {
    // A pipe from popen carries standard output alone, so the redirection is what lets the error
    // messages reach the checks.
    std::string cmd = std::string(LEANLINE_BINARY) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe))
        out.append(buf.data(), n);
    int status = pclose(pipe);
    // A child ended by a signal has no exit code and is given -1, which no case expects, so a
    // crash fails the check.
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
         }) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(c.status, r.status) << c.args << "\n" << r.out;
        EXPECT_NE(std::string::npos, r.out.find(c.says)) << c.args << "\n" << r.out;
        // Status 2 marks refused arguments or files. Counting newlines makes sure the message is
        // exactly one terminated line, so a full usage text printed after the error would fail
        // here.
        if (c.status == 2) {
            int lines = 0;
            for (char ch : r.out)
                lines += ch == '\n';
            EXPECT_EQ(1, lines) << "one clear line for " << c.args << "\n" << r.out;
        }
    }
}

}  // namespace
