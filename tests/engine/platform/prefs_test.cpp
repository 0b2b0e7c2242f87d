#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "harness/game_harness.h"
#include "harness/lock_holder.h"

namespace {

using testing_support::LockHolder;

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
    // No conversion happens between types, even from int to float: the stored 3 is ignored and the
    // default 1 comes back.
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
    // Closed before the fork because a SQLite connection must not be carried into a child process.
    Prefs::Close();
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs::Open(path);
        Prefs::SetInt("Currency", 4321);
        // The byte is sent after SetInt returns, so the parent kills a writer whose call is
        // finished but whose store was never closed.
        char one = 1;
        (void)!write(ready[1], &one, 1);
        for (;;)
            pause();
    }
    char got = 0;
    ASSERT_EQ(1, read(ready[0], &got, 1));
    kill(pid, SIGKILL);
    // Waiting for the child's end makes sure that its file locks are gone before the file is
    // opened again.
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
    // Damage is not a failure for the caller: Open moves the file away, starts a new one and
    // returns true.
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

namespace {

/// Reads a whole file.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The file moved aside beside `path`, "" when there is none.
std::string MovedAside(const std::string& dir, const std::string& name) {
    for (auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string f = entry.path().filename().string();
        // A journal may lie beside the moved database under a similar name, so it is skipped to
        // find the database itself.
        if (f.rfind(name + ".damaged-", 0) == 0 && f.find("-journal") == std::string::npos)
            return entry.path().string();
    }
    return "";
}

}  // namespace

TEST(PrefsTest, AnotherProgramsDatabaseIsMovedAsideUntouched) {
    // Files of another program: a table named like ours with other columns, and other tables
    // only. Both were once used as if they were empty stores, every write failing.
    for (const char* fixture : {"foreign_columns.db", "foreign_tables.db"}) {
        GameHarness game;
        const std::string path = game.tempDir() + "/other.db";
        std::filesystem::copy_file(
            std::string(LEANLINE_TEST_DATA) + "/engine/platform/data/" + fixture, path);
        const std::string before = Bytes(path);
        std::string error;
        ASSERT_TRUE(Prefs::Open(path, &error)) << fixture << ": " << error;
        EXPECT_EQ(1, game.log().Count("was damaged")) << fixture;
        const std::string aside = MovedAside(game.tempDir(), "other.db");
        ASSERT_FALSE(aside.empty()) << fixture;
        EXPECT_EQ(before, Bytes(aside)) << fixture << ": moved byte for byte";
        EXPECT_FALSE(Prefs::HasKey("Laps")) << fixture;
        Prefs::SetInt("Laps", 2);
        EXPECT_EQ(2, Prefs::GetInt("Laps")) << fixture;
        EXPECT_FALSE(game.log().Contains("not open")) << fixture;
    }
}

TEST(PrefsTest, ATextOfAbsurdLengthIsRefusedWhenReadWithOneLine) {
    GameHarness game;
    const std::string key = "BestTimeSaltmarsh Bay";
    // This write is accepted, as the limit applies on reading. 1 << 20 is 1048576 bytes, while the
    // name below has exactly the permitted length.
    Prefs::SetString(key, std::string(1 << 20, '9'));  // an edited best time of 1 MB
    Prefs::SetString("PlayerName", std::string(Prefs::kMaxTextBytes, 'a'));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("--", Prefs::GetString(key, "--"));
    EXPECT_EQ(1, game.log().Count("longer than")) << "one line, however often it is read";
    EXPECT_EQ(Prefs::kMaxTextBytes, Prefs::GetString("PlayerName").size()) << "the limit itself";
    // Read from the file afresh as well, not only from what this run wrote.
    ASSERT_TRUE(Prefs::Open(game.prefsPath()));
    EXPECT_EQ("--", Prefs::GetString(key, "--"));
}

TEST(PrefsTest, WritesThatMeetAnotherProgramsLockAreQueuedInOrderAndSavedOnce) {
    GameHarness game;
    const std::string path = game.prefsPath();
    Prefs::SetInt("Currency", 100);
    Prefs::SetString("PlayerName", "Ana");
    {
        LockHolder other(path);
        ASSERT_TRUE(other.locked());
        Prefs::SetInt("Currency", 200);
        Prefs::DeleteKey("PlayerName");
        Prefs::SetInt("Currency", 300);
        Prefs::SetString("PlayerName", "Bo");
        Prefs::SetInt("Laps", 4);
        // Five calls give five entries although Currency and PlayerName are each changed twice.
        // The queue keeps the order and does not merge, so the last change to a key wins.
        EXPECT_EQ(5, Prefs::PendingWrites());
        // Reads answer with the queued values, and with the known ones for untouched keys.
        EXPECT_EQ(300, Prefs::GetInt("Currency"));
        EXPECT_EQ("Bo", Prefs::GetString("PlayerName"));
        EXPECT_EQ(1, game.log().Count("is locked by another program"));
        other.Release();
    }
    EXPECT_EQ(4, Prefs::GetInt("Laps"));  // the next call saves the queue
    EXPECT_EQ(0, Prefs::PendingWrites());
    // Close returns the number of changes it could not save. The reopening then checks the file
    // and not the values in memory.
    EXPECT_EQ(0, Prefs::Close());
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(300, Prefs::GetInt("Currency"));
    EXPECT_EQ("Bo", Prefs::GetString("PlayerName"));
    EXPECT_EQ(4, Prefs::GetInt("Laps"));
}

TEST(PrefsTest, ChangesStillLockedAtCloseAreReported) {
    GameHarness game;
    // Declared after the harness, so the lock is released before the harness is torn down.
    LockHolder other(game.prefsPath());
    ASSERT_TRUE(other.locked());
    Prefs::SetInt("Tutorial", 1);
    Prefs::SetInt("unlockedlevel", 2);
    EXPECT_EQ(2, Prefs::Close());
    EXPECT_TRUE(game.log().Contains("2 change(s) were not saved"));
}

TEST(PrefsTest, AStoreThatCannotBeWrittenGoesOnInMemoryAndSaysSoOnce) {
    GameHarness game;
    // The file stays writable but its folder does not (a journal cannot be made there). As
    // root the folder's mode would not hold, so the check runs as another user.
    const std::string dir = game.tempDir() + "/ro";
    std::filesystem::create_directory(dir);
    const std::string path = dir + "/prefs.db";
    ASSERT_TRUE(Prefs::Open(path));
    Prefs::SetInt("Currency", 100);
    Prefs::Close();
    // The child may run as another user, who must be able to pass through the parent folder and
    // write the file. Only the making of new files in the inner folder is to be refused.
    chmod(game.tempDir().c_str(), 0755);
    chmod(path.c_str(), 0666);
    chmod(dir.c_str(), 0555);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group changes first: after setuid the process no longer has the right to change it.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
        LogCapture log;
        Log::SetEcho(false);
        int failed = 0;
        if (!Prefs::Open(path)) _exit(11);
        Prefs::SetInt("Opponents", 0);
        Prefs::SetInt("Laps", 1);
        Prefs::SetInt("Currency", 150);
        // The defaults differ from the written values, so a lost write shows. Each failure sets
        // its own bit: an exit status of 12 would be 4 + 8, Currency wrong and the log line not
        // seen exactly once.
        failed |= Prefs::GetInt("Opponents", 5) != 0 ? 1 : 0;
        failed |= Prefs::GetInt("Laps", 3) != 1 ? 2 : 0;
        failed |= Prefs::GetInt("Currency") != 150 ? 4 : 0;
        failed |= log.Count("progress will not be saved") != 1 ? 8 : 0;
        failed |= Prefs::Saving() ? 16 : 0;
        failed |= log.Contains("error") ? 32 : 0;
        _exit(failed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The write permission returns before the assertions, which may leave the test early, so the
    // folder can still be used and emptied.
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "bit mask of the failed checks";
    ASSERT_TRUE(Prefs::Open(path));
    EXPECT_EQ(100, Prefs::GetInt("Currency")) << "nothing reached the file";
}
