/*
 * Runs the game binary as child processes and gathers what each race leaves behind. RunRaces
 * starts worker threads that take setups from a shared counter; each builds a command line, waits
 * for its process in RunGame and reads back the log and the results. After the threads have
 * joined, one thread looks up the track levels through ShippedTracks and opens the preference
 * stores in turn. The files live in a TempDir, so everything needed from them must be copied into
 * the outcomes before RunRaces returns.
 */
#include "race_process.h"

#include "data/pref_keys.h"
#include "engine/platform/prefs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace races_test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, not an error; for a results file that ends
// as null JSON in RunRaces.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string LastLines(const std::string& text, int count) {
    size_t at = text.size();
    // Steps back over count + 1 newlines, because the first one found is normally the one ending
    // the text. With count 2, "a\nb\nc\n" stops at index 1 and gives "b\nc\n". Text without a
    // closing newline gives one line more.
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
        at = text.rfind('\n', at - 1);
    return at == std::string::npos ? text : text.substr(at + 1);
}

/// Runs the game with `args`, its output into `logPath`; the exit status, or -1.
int RunGame(const std::vector<std::string>& args, const fs::path& logPath) {
    std::vector<char*> argv;
    std::string binary = LEANLINE_BINARY;
    argv.push_back(binary.data());
    // The argument array needs writable char pointers, so it points into these copies. They must
    // neither change nor go out of scope before the spawn call.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added: standard output is opened on the log first,
    // then standard error is pointed at the same place.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so EINTR means waiting again;
    // another error gives up with -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A fresh folder under the system's temporary directory, removed on destruction.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "leanline-races-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so the pattern holds the real name
        // afterwards. On failure the path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

}  // namespace

std::string RaceOutcome::Name() const {
    std::string name = setup.track + " " + setup.mode;
    if (setup.laps > 0)
        name += " " + std::to_string(setup.laps) + (setup.laps == 1 ? " lap" : " laps");
    if (!setup.vehicle.empty()) name += " in the " + setup.vehicle;
    return name + " seed " + std::to_string(setup.seed);
}

std::vector<std::string> ShippedTracks() {
    TempDir dir;
    const fs::path log = dir.path / "tracks.txt";
    std::vector<std::string> names;
    // A failed listing gives an empty list, which leaves every level in RunRaces at -1.
    if (RunGame({"--list-tracks"}, log) != 0) return names;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        // Lines without a tab, or with nothing before it, are skipped. The order of the rest
        // matters, since a name's index becomes the track's level.
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && tab > 0) names.push_back(line.substr(0, tab));
    }
    return names;
}

std::vector<RaceOutcome> RunRaces(const std::vector<RaceSetup>& setups, float maxRaceSeconds) {
    TempDir dir;
    // Sized before the threads start and never resized, so each worker can hold a reference to its
    // own element without a lock.
    std::vector<RaceOutcome> outcomes(setups.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // The atomic increment hands each index to one worker. A worker that finishes a short race
        // takes the next index at once, and stops when the index reaches the number of setups.
        for (size_t i = next++; i < setups.size(); i = next++) {
            const RaceSetup& setup = setups[i];
            RaceOutcome& out = outcomes[i];
            out.setup = setup;
            const std::string stem = dir.path / ("race" + std::to_string(i));
            std::vector<std::string> args = {"--headless",
                                             "--race",
                                             "--track",
                                             setup.track,
                                             "--mode",
                                             setup.mode,
                                             "--opponents",
                                             std::to_string(setup.opponents),
                                             "--autopilot",
                                             "--seed",
                                             std::to_string(setup.seed),
                                             "--seconds",
                                             std::to_string(maxRaceSeconds),
                                             "--prefs",
                                             stem + ".db",
                                             "--results",
                                             stem + ".json"};
            if (setup.laps > 0) {
                args.push_back("--laps");
                args.push_back(std::to_string(setup.laps));
            }
            if (!setup.vehicle.empty()) {
                args.push_back("--vehicle");
                args.push_back(setup.vehicle);
            }
            out.exitCode = RunGame(args, stem + ".log");
            out.logTail = LastLines(ReadFile(stem + ".log"), 12);
            out.resultsText = ReadFile(stem + ".json");
            // With exceptions turned off, bad or empty text gives a discarded value. It becomes
            // null below, so Ok() is false for that race and the worker goes on.
            out.results = nlohmann::json::parse(out.resultsText, nullptr, false);
            if (out.results.is_discarded()) out.results = nullptr;
        }
    };
    // hardware_concurrency() may return 0 when the count is unknown, so at least two is assumed.
    // The loop then starts no more threads than there are setups.
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(cores, setups.size()); ++i)
        workers.emplace_back(worker);
    for (std::thread& w : workers)
        w.join();
    // The store is one per process in the engine, so the races' stores are read one by one.
    const std::vector<std::string> tracks = ShippedTracks();
    for (size_t i = 0; i < outcomes.size(); ++i) {
        RaceOutcome& out = outcomes[i];
        const auto at = std::find(tracks.begin(), tracks.end(), out.setup.track);
        // The level counts from zero: the third listed track has level 2. A track that is not
        // listed gets -1.
        out.level = at == tracks.end() ? -1 : static_cast<int>(at - tracks.begin());
        const std::string db = dir.path / ("race" + std::to_string(i) + ".db");
        std::string error;
        // A race whose store is absent or does not open keeps the defaults of `stored`, and the
        // remaining races are still read.
        if (!fs::exists(db) || !engine::Prefs::Open(db, &error)) continue;
        out.stored.tutorial = engine::Prefs::GetInt(data::kTutorial, 0);
        out.stored.unlockedLevel = engine::Prefs::GetInt(data::kUnlockedLevel, 0);
        const std::string bestKey = std::string(data::kBestTimeFloat) + out.setup.track;
        // The key is tested first so that a track without a best lap stays an empty optional and
        // cannot be mistaken for a time of zero.
        if (engine::Prefs::HasKey(bestKey)) out.stored.bestTime = engine::Prefs::GetFloat(bestKey);
        engine::Prefs::Close();
    }
    return outcomes;
}

}  // namespace races_test
