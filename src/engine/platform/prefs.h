#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {

/// The preference store: each key holds one int, float or string. Every write is one durable
/// commit. Reading a key as another type gives the default.
///
/// Faults of the file never stop the game:
/// - a write that cannot take the store's lock within kLockWaitMs (another program holds it) is
///   queued, with one warning, and retried in order at the next store call or RetryPending;
///   reads see the queued values; Close flushes the queue or reports what was not saved;
/// - a store that cannot be written at all (read-only folder, full disk) goes on in memory for
///   the rest of the run, with one warning that progress will not be saved;
/// - a text value longer than kMaxTextBytes is refused when read: the default is used, with one
///   log line per key.
class Prefs {
  public:
    /// How long a write waits for another program's lock before it is queued, milliseconds.
    static constexpr int kLockWaitMs = 100;
    /// Longest text value read, bytes.
    static constexpr size_t kMaxTextBytes = 4096;

    /// Opens (or creates) the store file. A damaged file, or the database of another program,
    /// is moved aside, reported, and a fresh store is used. False with `error` set when the file
    /// cannot be created or opened.
    static bool Open(const std::string& path, std::string* error = nullptr);
    /// Keeps values in memory only (nothing is written).
    static void OpenInMemory();
    /// Flushes queued writes (waiting up to two seconds for the lock) and closes the store.
    /// Returns the number of changes that could not be saved (each reported in the log).
    static int Close();
    static bool IsOpen();
    /// The default file: $XDG_DATA_HOME/leanline/prefs.db (or ~/.local/share/leanline/prefs.db).
    static std::string DefaultPath();
    static const std::string& path();

    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    /// Kept for callers that expect it; every write is already durable.
    static void Save() {}

    /// Tries the queued writes again without waiting; called once a frame by the runtime.
    static void RetryPending();
    /// Number of writes waiting for the lock.
    static int PendingWrites();
    /// False once the store could not be written and keeps its values in memory only.
    static bool Saving();
    /// Grows by one with every change this process makes; a value read every frame may be
    /// cached until it moves.
    static unsigned long Revision();
    /// Runs `writes` as one commit: a crash or a kill part-way leaves either all of them or
    /// none in the file. Nested calls join the outer commit. While another program holds the
    /// lock the commit waits in the queue whole, like a single write. Returns false when the
    /// store is not open.
    static bool Atomically(const std::function<void()>& writes);
};

}  // namespace engine
