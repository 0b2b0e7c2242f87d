// The preference store on SQLite: one table of typed values, each write its own transaction
// with full synchronisation, so a value whose write returned survives a crash or a kill.
// A write that finds the file locked by another program waits kLockWaitMs, then joins a queue
// that is retried in order; a file that cannot be written at all is copied into memory and the
// run goes on there.
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/platform/prefs.h"

namespace engine {
namespace {

enum ValueType { kInt = 0, kFloat = 1, kString = 2 };

struct Row {
    int type = kInt;
    sqlite3_int64 i = 0;
    double f = 0.0;
    std::string s;
    bool tooLong = false;  ///< a text value beyond kMaxTextBytes, not read
};

/// One change waiting for the lock.
struct Op {
    enum Kind { Set, Delete, DeleteAll, Batch } kind = Set;
    std::string key;
    Row row;
    /// The changes of a `Batch`, written in one transaction: all of them or none.
    std::vector<Op> parts;
};

struct Store {
    sqlite3* db = nullptr;
    std::string path;
    bool memoryOnly = false;
    /// Set once the file could not be written and the values moved into memory.
    bool unwritable = false;
    std::deque<Op> pending;
    bool warnedLocked = false;
    /// What this process knows of each key (absent ones too): reads are answered from it.
    std::map<std::string, std::optional<Row>> known;
    std::set<std::string> warnedLong;
    unsigned long revision = 0;
    std::chrono::steady_clock::time_point lastRetry{};
    /// Inside `Prefs::Atomically`: how deep, and the changes gathered for its one commit.
    int batchDepth = 0;
    std::vector<Op> batch;
};

Store& S() {
    static Store store;
    return store;
}

void CloseDb() {
    if (S().db) sqlite3_close(S().db);
    S().db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    if (error) *error = msg ? msg : "unknown error";
    sqlite3_free(msg);
    return false;
}

/// Names of the tables in the file, and the columns of ours when it is there. A read only: a
/// file that turns out to be another program's must not be touched.
bool ReadSchema(sqlite3* db, std::vector<std::string>* tables, std::vector<std::string>* columns,
                std::string* error) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite\\_%' ESCAPE '\\'",
                           -1, &st, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        tables->push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('prefs')", -1, &st, nullptr) !=
        SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    while (sqlite3_step(st) == SQLITE_ROW)
        columns->push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return true;
}

/// Opens and checks a store file; false when it is not a usable preference store. `damaged`
/// tells a file to move aside (not a database, corrupt, or another program's database) from
/// one that cannot be opened at all.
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
    bool ok = true;
    {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW &&
             std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        if (!ok)
            err = sqlite3_errcode(db) == SQLITE_OK ? "integrity check failed" : sqlite3_errmsg(db);
        sqlite3_finalize(st);
    }
    bool foreign = false;
    if (ok) {
        std::vector<std::string> tables, columns;
        ok = ReadSchema(db, &tables, &columns, &err);
        const std::vector<std::string> ours{"key", "type", "ivalue", "fvalue", "svalue"};
        const bool hasPrefs = std::find(tables.begin(), tables.end(), "prefs") != tables.end();
        if (ok && hasPrefs && columns != ours) {
            foreign = true;
            err = "its table prefs has other columns";
        } else if (ok && !hasPrefs && !tables.empty()) {
            foreign = true;
            err = "it holds another program's tables";
        }
        ok = ok && !foreign;
    }
    if (ok)
        ok = Exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", &err) &&
             Exec(db,
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type "
                  "INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)",
                  &err);
    if (!ok) {
        int code = sqlite3_errcode(db);
        *damaged = foreign || code == SQLITE_NOTADB || code == SQLITE_CORRUPT ||
                   err.find("integrity") == 0 || err.find("malformed") != std::string::npos ||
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

bool IsLockError(int rc) {
    rc &= 0xff;
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

/// The row whose type, int, float, text (NULL when longer than `kMaxTextBytes`) and
/// has-text columns start at column `first` of the current result.
Row RowAt(sqlite3_stmt* st, int first) {
    Row row;
    row.type = sqlite3_column_int(st, first);
    row.i = sqlite3_column_int64(st, first + 1);
    row.f = sqlite3_column_double(st, first + 2);
    const unsigned char* text = sqlite3_column_text(st, first + 3);
    if (text)
        row.s.assign(reinterpret_cast<const char*>(text),
                     static_cast<size_t>(sqlite3_column_bytes(st, first + 3)));
    row.tooLong = !text && sqlite3_column_int(st, first + 4) != 0;
    return row;
}

/// Reads one key from the file: the row, no row, or nothing when the file is locked or failing.
std::optional<std::optional<Row>> ReadDb(const std::string& key) {
    sqlite3_stmt* st = Prepare(
        "SELECT type, ivalue, fvalue, CASE WHEN length(CAST(svalue AS BLOB)) <= ?2 THEN svalue "
        "END, svalue IS NOT NULL FROM prefs WHERE key = ?1");
    if (!st) return std::nullopt;
    sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(Prefs::kMaxTextBytes));
    std::optional<std::optional<Row>> result;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        result = std::optional<Row>(RowAt(st, 0));
    } else if (rc == SQLITE_DONE) {
        result = std::optional<Row>();
    }
    sqlite3_finalize(st);
    return result;
}

/// Runs one change on the file; the SQLite result code.
int ExecuteOp(const Op& op) {
    if (op.kind == Op::Batch) {
        sqlite3* db = S().db;
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;  // nothing applied: a lock error queues the whole batch
        for (const Op& part : op.parts) {
            rc = ExecuteOp(part);
            if (rc != SQLITE_OK) break;
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }
    sqlite3_stmt* st = nullptr;
    if (op.kind == Op::Set) {
        st = Prepare(
            "INSERT INTO prefs (key, type, ivalue, fvalue, svalue) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ivalue = excluded.ivalue, "
            "fvalue = excluded.fvalue, svalue = excluded.svalue");
        if (!st) return SQLITE_MISUSE;
        sqlite3_bind_text(st, 1, op.key.c_str(), static_cast<int>(op.key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, op.row.type);
        sqlite3_bind_int64(st, 3, op.row.i);
        sqlite3_bind_double(st, 4, op.row.f);
        if (op.row.type == kString)
            sqlite3_bind_text(st, 5, op.row.s.c_str(), static_cast<int>(op.row.s.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, 5);
    } else if (op.kind == Op::Delete) {
        st = Prepare("DELETE FROM prefs WHERE key = ?1");
        if (!st) return SQLITE_MISUSE;
        sqlite3_bind_text(st, 1, op.key.c_str(), static_cast<int>(op.key.size()), SQLITE_TRANSIENT);
    } else {
        st = Prepare("DELETE FROM prefs");
        if (!st) return SQLITE_MISUSE;
    }
    // Outside an explicit transaction a statement that meets the lock is not applied at all,
    // so retrying it later writes it exactly once.
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Remember(const Op& op) {
    auto& known = S().known;
    if (op.kind == Op::DeleteAll) {
        for (auto& [key, row] : known)
            row.reset();
    } else if (op.kind == Op::Delete) {
        known[op.key].reset();
    } else {
        Row row = op.row;
        // Read back as the file would give it: a text of absurd length is refused.
        if (row.type == kString && row.s.size() > Prefs::kMaxTextBytes) {
            row.s.clear();
            row.tooLong = true;
        }
        known[op.key] = std::move(row);
    }
}

/// Moves the store's values into memory after the file refused a write, so that the rest of
/// the run (a quick race's options included) goes on with them.
void BecomeUnwritable(int rc) {
    Store& s = S();
    const std::string reason = s.db ? sqlite3_errstr(rc) : "it is not open";
    sqlite3* memory = nullptr;
    sqlite3_open(":memory:", &memory);
    if (s.db) {
        sqlite3_backup* copy = sqlite3_backup_init(memory, "main", s.db, "main");
        if (copy) {
            sqlite3_backup_step(copy, -1);
            sqlite3_backup_finish(copy);
        }
    }
    Exec(memory,
         "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT "
         "NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)",
         nullptr);
    CloseDb();
    s.db = memory;
    s.unwritable = true;
    Log::Warning("The preference file " + Utf8::Quoted(s.path) + " cannot be written (" + reason +
                 "); progress will not be saved this run.");
}

/// Runs the queued changes in order until one meets the lock; `waitMs` is how long each may
/// wait for it.
void Flush(int waitMs) {
    Store& s = S();
    if (!s.db) return;
    sqlite3_busy_timeout(s.db, waitMs);
    while (!s.pending.empty()) {
        int rc = ExecuteOp(s.pending.front());
        if (IsLockError(rc)) break;
        if (rc != SQLITE_OK && !s.unwritable) {
            BecomeUnwritable(rc);
            rc = ExecuteOp(s.pending.front());
        }
        s.pending.pop_front();
    }
    sqlite3_busy_timeout(s.db, Prefs::kLockWaitMs);
    if (s.pending.empty() && s.warnedLocked) {
        Log::Info("The preference file " + Utf8::Quoted(s.path) +
                  " is free again; every change is saved.");
        s.warnedLocked = false;
    }
}

/// Writes one change (or batch) to the file, queueing it behind earlier ones that wait for the
/// lock.
void Submit(Op op);

void Apply(Op op) {
    Store& s = S();
    ++s.revision;
    Remember(op);
    if (s.batchDepth > 0) {
        s.batch.push_back(std::move(op));
        return;
    }
    Submit(std::move(op));
}

void Submit(Op op) {
    Store& s = S();
    if (!s.db) {
        Log::Error("The preference store is not open; '" + op.key + "' was not saved");
        return;
    }
    if (!s.pending.empty()) {
        s.pending.push_back(std::move(op));
        Flush(0);
        return;
    }
    int rc = ExecuteOp(op);
    if (rc == SQLITE_OK) return;
    if (IsLockError(rc)) {
        s.pending.push_back(std::move(op));
        if (!s.warnedLocked)
            Log::Warning("The preference file " + s.path +
                         " is locked by another program; changes are kept and saved when it is "
                         "free.");
        s.warnedLocked = true;
        return;
    }
    if (!s.unwritable) {
        BecomeUnwritable(rc);
        ExecuteOp(op);
    } else {
        Log::Error("Could not keep preference '" + op.key + "': " + sqlite3_errstr(rc));
    }
}

/// The row of a key. Reads are answered from what this process knows (every key as the file
/// held it at open, every read and change since), so a value read every frame costs no query
/// and a locked file no wait; only a key never seen is looked up in the file.
std::optional<Row> Read(const std::string& key) {
    Store& s = S();
    if (!s.pending.empty()) Flush(0);
    if (auto it = s.known.find(key); it != s.known.end()) return it->second;
    auto fromDb = ReadDb(key);
    if (!fromDb) return std::nullopt;  // locked or failing: nothing learnt
    s.known[key] = *fromDb;
    return *fromDb;
}

/// Every key of the file, so that reads have an answer while another program holds the lock.
void LoadKnown() {
    sqlite3_stmt* st = Prepare(
        "SELECT key, type, ivalue, fvalue, CASE WHEN length(CAST(svalue AS BLOB)) <= ?1 THEN "
        "svalue END, svalue IS NOT NULL FROM prefs");
    if (!st) return;
    sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(Prefs::kMaxTextBytes));
    while (sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(st, 0);
        if (key) S().known[reinterpret_cast<const char*>(key)] = RowAt(st, 1);
    }
    sqlite3_finalize(st);
}

/// A text row refused for its length, reported once per key.
bool RefuseLong(const std::string& key, const std::optional<Row>& row) {
    if (!row || !row->tooLong) return false;
    if (S().warnedLong.insert(key).second)
        Log::Warning("The preference '" + key + "' holds a text longer than " +
                     std::to_string(Prefs::kMaxTextBytes) + " bytes; its default is used.");
    return true;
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
            if (error) *error = "Cannot use the preference file " + Utf8::Quoted(path) + ": " + err;
            return false;
        }
        // Keep the damaged file for inspection and start a fresh store.
        auto stamp = std::chrono::system_clock::now().time_since_epoch().count();
        std::string aside = path + ".damaged-" + std::to_string(stamp);
        std::filesystem::rename(path, aside, ec);
        // Its journal files go with it: a foreign database's log may hold its latest data.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (std::filesystem::exists(path + suffix, ec))
                std::filesystem::rename(path + suffix, aside + suffix, ec);
        Log::Warning("The preference file " + Utf8::Quoted(path) + " was damaged (" + err +
                     "); it was moved to " + aside + " and a fresh one is used.");
        if (!TryOpen(path, &db, &err, &damaged)) {
            if (error) *error = "Cannot use the preference file " + Utf8::Quoted(path) + ": " + err;
            return false;
        }
    }
    S().db = db;
    S().path = path;
    S().memoryOnly = false;
    sqlite3_busy_timeout(db, kLockWaitMs);
    LoadKnown();
    return true;
}

void Prefs::OpenInMemory() {
    Close();
    bool damaged = false;
    TryOpen(":memory:", &S().db, nullptr, &damaged);
    S().path = ":memory:";
    S().memoryOnly = true;
}

int Prefs::Close() {
    Store& s = S();
    int lost = 0;
    if (!s.pending.empty()) {
        Flush(2000);
        lost = static_cast<int>(s.pending.size());
        if (lost > 0)
            Log::Error("The preference file " + Utf8::Quoted(s.path) +
                       " stayed locked by another program; " + std::to_string(lost) +
                       " change(s) were not saved.");
    }
    CloseDb();
    s.pending.clear();
    s.known.clear();
    s.warnedLong.clear();
    s.warnedLocked = false;
    s.unwritable = false;
    ++s.revision;
    return lost;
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
    if (RefuseLong(key, row)) return defaultValue;
    return row && row->type == kString ? row->s : defaultValue;
}

void Prefs::SetInt(const std::string& key, int value) {
    Op op{Op::Set, key, Row{kInt, value, 0.0, "", false}};
    Apply(std::move(op));
}
void Prefs::SetFloat(const std::string& key, float value) {
    Op op{Op::Set, key, Row{kFloat, 0, value, "", false}};
    Apply(std::move(op));
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    Op op{Op::Set, key, Row{kString, 0, 0.0, value, false}};
    Apply(std::move(op));
}

void Prefs::DeleteKey(const std::string& key) {
    Apply(Op{Op::Delete, key, Row{}});
}

bool Prefs::Atomically(const std::function<void()>& writes) {
    Store& s = S();
    if (!s.db) {
        writes();
        return false;
    }
    if (s.batchDepth > 0) {  // joins the outer commit
        ++s.batchDepth;
        writes();
        --s.batchDepth;
        return true;
    }
    ++s.batchDepth;
    try {
        writes();
    } catch (...) {
        --s.batchDepth;
        s.batch.clear();
        throw;
    }
    --s.batchDepth;
    if (s.batch.empty()) return true;
    Op op;
    op.kind = Op::Batch;
    op.key = "a purchase";
    op.parts = std::move(s.batch);
    s.batch.clear();
    // Like a single write: saved now, or queued whole behind the lock, or kept in memory when
    // the file cannot be written.
    Submit(std::move(op));
    return true;
}

void Prefs::DeleteAll() {
    Apply(Op{Op::DeleteAll, "", Row{}});
}

void Prefs::RetryPending() {
    Store& s = S();
    if (s.pending.empty()) return;
    // A try costs a lock attempt on the file; a few a second are plenty.
    const auto now = std::chrono::steady_clock::now();
    if (now - s.lastRetry < std::chrono::milliseconds(250)) return;
    s.lastRetry = now;
    Flush(0);
}

int Prefs::PendingWrites() {
    return static_cast<int>(S().pending.size());
}

bool Prefs::Saving() {
    return S().db && !S().unwritable && !S().memoryOnly;
}

unsigned long Prefs::Revision() {
    return S().revision;
}

}  // namespace engine
