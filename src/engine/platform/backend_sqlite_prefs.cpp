// The preference store on SQLite: one table of typed values, each write its own transaction
// with full synchronisation, so a value whose write returned survives a crash or a kill.
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <variant>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"

namespace engine {
namespace {

enum ValueType { kInt = 0, kFloat = 1, kString = 2 };

struct Row {
    int type;
    sqlite3_int64 i;
    double f;
    std::string s;
};

struct Store {
    sqlite3* db = nullptr;
    std::string path;
    bool memoryOnly = false;
    int batchDepth = 0;
    /// What reads already returned (absent keys too), so that a value read every frame costs
    /// no query. Every write and delete drops what it touches; opening and closing drop it all.
    std::unordered_map<std::string, std::optional<Row>> readCache;
};

Store& S() {
    static Store store;
    return store;
}

void CloseDb() {
    if (S().db) sqlite3_close(S().db);
    S().db = nullptr;
    S().readCache.clear();
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = msg ? msg : "unknown error";
    sqlite3_free(msg);
    return false;
}

/// Opens and checks a store file; false when it is not a usable preference store.
bool TryOpen(const std::string& path, sqlite3** out, std::string* error, bool* damaged) {
    *damaged = false;
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    if (sqlite3_db_readonly(db, "main") == 1) {
        if (error) *error = "the file is read-only";
        sqlite3_close(db);
        return false;
    }
    std::string err;
    bool ok = Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", &err) &&
              Exec(db,
                   "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type "
                   "INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)",
                   &err);
    if (ok) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW &&
             std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        if (!ok) err = "integrity check failed";
        sqlite3_finalize(st);
    }
    if (!ok) {
        int code = sqlite3_errcode(db);
        *damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT || err.find("integrity") == 0 ||
                   err.find("malformed") != std::string::npos ||
                   err.find("not a database") != std::string::npos;
        if (error) *error = err;
        sqlite3_close(db);
        return false;
    }
    *out = db;
    return true;
}

sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (!S().db || sqlite3_prepare_v2(S().db, sql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
    return st;
}

std::optional<Row> Read(const std::string& key) {
    auto cached = S().readCache.find(key);
    if (cached != S().readCache.end()) return cached->second;
    sqlite3_stmt* st = Prepare("SELECT type, ivalue, fvalue, svalue FROM prefs WHERE key = ?1");
    if (!st) return std::nullopt;
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    std::optional<Row> row;
    if (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(st, 3);
        row = Row{sqlite3_column_int(st, 0), sqlite3_column_int64(st, 1),
                  sqlite3_column_double(st, 2), text ? reinterpret_cast<const char*>(text) : ""};
    }
    sqlite3_finalize(st);
    S().readCache.emplace(key, row);
    return row;
}

void Write(const std::string& key, int type, sqlite3_int64 i, double f, const std::string* s) {
    S().readCache.erase(key);
    sqlite3_stmt* st = Prepare(
        "INSERT INTO prefs (key, type, ivalue, fvalue, svalue) VALUES (?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
        "fvalue = excluded.fvalue, svalue = excluded.svalue");
    if (!st) {
        Log::Error("The preference store is not open; '" + key + "' was not saved");
        return;
    }
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, type);
    sqlite3_bind_int64(st, 3, i);
    sqlite3_bind_double(st, 4, f);
    if (s)
        sqlite3_bind_text(st, 5, s->c_str(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(st, 5);
    if (sqlite3_step(st) != SQLITE_DONE)
        Log::Error("Could not save preference '" + key + "': " + sqlite3_errmsg(S().db));
    sqlite3_finalize(st);
}

}  // namespace

std::string Prefs::DefaultPath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local/share";
    else
        base = ".";
    return (base / "leanline" / "prefs.db").string();
}

bool Prefs::Open(const std::string& path, std::string* error) {
    Close();
    std::error_code ec;
    std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    std::string err;
    bool damaged = false;
    if (!TryOpen(path, &db, &err, &damaged)) {
        if (!damaged) {
            if (error) *error = "Cannot use the preference file " + path + ": " + err;
            return false;
        }
        // Keep the damaged file for inspection and start a fresh store.
        auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        std::string aside = path + ".damaged-" + std::to_string(stamp);
        std::filesystem::rename(path, aside, ec);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            std::filesystem::remove(path + suffix, ec);
        Log::Warning("The preference file " + path + " was damaged (" + err +
                     "); it was moved to " + aside + " and a fresh one is used.");
        if (!TryOpen(path, &db, &err, &damaged)) {
            if (error) *error = "Cannot use the preference file " + path + ": " + err;
            return false;
        }
    }
    S().db = db;
    S().path = path;
    S().memoryOnly = false;
    return true;
}

void Prefs::OpenInMemory() {
    Close();
    bool damaged = false;
    TryOpen(":memory:", &S().db, nullptr, &damaged);
    S().path = ":memory:";
    S().memoryOnly = true;
}

void Prefs::Close() {
    CloseDb();
}
bool Prefs::IsOpen() {
    return S().db != nullptr;
}
const std::string& Prefs::path() {
    return S().path;
}

bool Prefs::HasKey(const std::string& key) {
    return Read(key).has_value();
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    auto row = Read(key);
    return row && row->type == kInt ? static_cast<int>(row->i) : defaultValue;
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
    auto row = Read(key);
    return row && row->type == kFloat ? static_cast<float>(row->f) : defaultValue;
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    auto row = Read(key);
    return row && row->type == kString ? row->s : defaultValue;
}

void Prefs::SetInt(const std::string& key, int value) {
    Write(key, kInt, value, 0.0, nullptr);
}
void Prefs::SetFloat(const std::string& key, float value) {
    Write(key, kFloat, 0, value, nullptr);
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Write(key, kString, 0, 0.0, &value);
}

void Prefs::DeleteKey(const std::string& key) {
    S().readCache.erase(key);
    sqlite3_stmt* st = Prepare("DELETE FROM prefs WHERE key = ?1");
    if (!st) return;
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

bool Prefs::Atomically(const std::function<void()>& writes) {
    if (!S().db || S().batchDepth > 0) {
        ++S().batchDepth;
        writes();
        --S().batchDepth;
        return S().db != nullptr;
    }
    std::string error;
    if (!Exec(S().db, "BEGIN IMMEDIATE", &error)) {
        Log::Error("Could not start saving preferences: " + error);
        return false;
    }
    ++S().batchDepth;
    try {
        writes();
    } catch (...) {
        --S().batchDepth;
        Exec(S().db, "ROLLBACK", nullptr);
        S().readCache.clear();
        throw;
    }
    --S().batchDepth;
    if (!Exec(S().db, "COMMIT", &error)) {
        Log::Error("Could not save preferences: " + error);
        Exec(S().db, "ROLLBACK", nullptr);
        S().readCache.clear();  // it may hold values of the writes that were undone
        return false;
    }
    return true;
}

void Prefs::DeleteAll() {
    S().readCache.clear();
    if (S().db) Exec(S().db, "DELETE FROM prefs", nullptr);
}

}  // namespace engine
