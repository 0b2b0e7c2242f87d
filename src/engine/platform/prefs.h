#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

/// The preference store: each key holds one int, float or string. Every write is one durable
/// commit. Reading a key as another type gives the default.
class Prefs {
  public:
    /// Opens (or creates) the store file. A damaged file is moved aside, reported, and a fresh
    /// store is used. False with `error` set when the file cannot be created or written.
    static bool Open(const std::string& path, std::string* error = nullptr);
    /// Keeps values in memory only (nothing is written).
    static void OpenInMemory();
    static void Close();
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

    /// Runs `writes` as one commit: a crash or a kill part-way leaves either all of them or
    /// none in the file. Nested calls join the outer commit. Returns false (and keeps nothing)
    /// when the commit fails.
    static bool Atomically(const std::function<void()>& writes);
};

}  // namespace engine
