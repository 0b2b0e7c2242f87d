#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"

namespace {

using namespace engine;
using testing_support::GameHarness;

TEST(PrefsTest, KeepsTypesAndAWrongTypeReadGivesTheDefault) {
    GameHarness game;
    Prefs::SetInt("Laps", 3);
    Prefs::SetFloat("MasterVolume", 0.25f);
    Prefs::SetString("PlayerName", "Ana");
    EXPECT_TRUE(Prefs::HasKey("Laps"));
    EXPECT_EQ(3, Prefs::GetInt("Laps"));
    EXPECT_FLOAT_EQ(0.25f, Prefs::GetFloat("MasterVolume"));
    EXPECT_EQ("Ana", Prefs::GetString("PlayerName"));
    EXPECT_EQ(7, Prefs::GetInt("PlayerName", 7));
    EXPECT_FLOAT_EQ(1.0f, Prefs::GetFloat("Laps", 1.0f));
    EXPECT_EQ("x", Prefs::GetString("MasterVolume", "x"));
    Prefs::SetString("Laps", "three");  // a key holds one value of one type
    EXPECT_EQ(0, Prefs::GetInt("Laps"));
    Prefs::DeleteKey("Laps");
    EXPECT_FALSE(Prefs::HasKey("Laps"));
    Prefs::SetString("Quote", "it's \"fine\"; DROP TABLE prefs; --");
    EXPECT_EQ("it's \"fine\"; DROP TABLE prefs; --", Prefs::GetString("Quote"));
    Prefs::DeleteAll();
    EXPECT_FALSE(Prefs::HasKey("PlayerName"));
    EXPECT_FALSE(Prefs::HasKey("Quote"));
}

TEST(PrefsTest, AValueSurvivesAWriterKilledRightAfterItsWrite) {
    GameHarness game;
    std::string path = game.tempDir() + "/killed.db";
    Prefs::Close();
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs::Open(path);
        Prefs::SetInt("Currency", 4321);
        char one = 1;
        (void)!write(ready[1], &one, 1);
        for (;;)
            pause();
    }
    char got = 0;
    ASSERT_EQ(1, read(ready[0], &got, 1));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(4321, Prefs::GetInt("Currency"));
}

TEST(PrefsTest, AGarbageFileIsMovedAsideAndAFreshStoreWorks) {
    GameHarness game;
    std::string path = game.tempDir() + "/garbage.db";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 37) & 0xff));
    }
    std::string error;
    ASSERT_TRUE(Prefs::Open(path, &error)) << error;
    EXPECT_TRUE(game.log().Contains("was damaged"));
    Prefs::SetInt("Tutorial", 1);
    EXPECT_EQ(1, Prefs::GetInt("Tutorial"));
    int aside = 0;
    for (auto& entry : std::filesystem::directory_iterator(game.tempDir()))
        if (entry.path().filename().string().rfind("garbage.db.damaged-", 0) == 0) ++aside;
    EXPECT_EQ(1, aside) << "the damaged file is kept beside the new one";
}

TEST(PrefsTest, AnUnusablePathIsAClearErrorAndTheOpenStoreIsKeptIntact) {
    GameHarness game;
    Prefs::SetInt("Currency", 5000);
    std::string error;
    EXPECT_FALSE(Prefs::Open("/proc/no-such-dir/prefs.db", &error));
    EXPECT_NE(std::string::npos, error.find("Cannot use the preference file"));
    ASSERT_TRUE(Prefs::Open(game.prefsPath()));
    EXPECT_EQ(5000, Prefs::GetInt("Currency"));
}

}  // namespace
