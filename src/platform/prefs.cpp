#include "platform/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"

namespace dovra {
namespace fs = std::filesystem;

namespace {

// One queued change. The key is left empty for DeleteAll, and the value matters only for Set.
struct PendingWrite {
    enum class Op { Set, Delete, DeleteAll } op;
    std::string key;
    PrefValue value;
};

// How long a store that another program holds is waited for before the access fails.
constexpr int kBusyWaitMs = 2000;

sqlite3* db = nullptr;
fs::path filePath;
// Set when Open could not give a store on disk and fell back to memory: saves then fail.
std::string unsavable;
std::string saveError;
// Opened for a command that only reads: saves keep their writes in memory and touch no file.
bool readOnly = false;
// The transparent comparator lets find take a string_view without building a string, and the
// sorted order is what All returns.
std::map<std::string, PrefValue, std::less<>> values;
// Order matters: a Set followed by a Delete of the same key must leave no row, and the reverse
// must leave one.
std::vector<PendingWrite> pending;

bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Log::Error(std::string("Preference store: ") + (err ? err : "error") + " in \"" + sql + "\"");
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Reads every row into `values`. An SQLite result code: SQLITE_OK when the file is a
// usable store, else `why` says what went wrong.
int LoadAll(std::string& why) {
    values.clear();
    char* err = nullptr;
    int rc = readOnly ? SQLITE_OK
                      : sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)",
                                     nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        why = err ? err : "can't create table";
        sqlite3_free(err);
        return rc;
    }
    sqlite3_stmt* st = nullptr;
    if ((rc = sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr)) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        // A reader finds a store without the table (never written) simply empty.
        if (readOnly && why.starts_with("no such table")) return SQLITE_OK;
        return rc;
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // A store written by something else may hold rows without a key; they can't be read.
        auto* keyText = sqlite3_column_text(st, 0);
        if (!keyText) continue;
        std::string key = reinterpret_cast<const char*>(keyText);
        PrefValue v;
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER: {
                // Values beyond an int are not ours: read as the nearest one an int holds.
                sqlite3_int64 wide = sqlite3_column_int64(st, 1);
                v.kind = PrefKind::Int;
                v.intValue = static_cast<int>(std::clamp<sqlite3_int64>(wide, INT_MIN, INT_MAX));
                break;
            }
            case SQLITE_FLOAT:
                v.kind = PrefKind::Float;
                v.floatValue = static_cast<float>(sqlite3_column_double(st, 1));
                break;
            default: {
                v.kind = PrefKind::Text;
                auto* t = sqlite3_column_text(st, 1);
                v.textValue = t ? reinterpret_cast<const char*>(t) : "";
            }
        }
        values[key] = std::move(v);
    }
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A store whose pages SQLite finds broken: what it could still read is worth keeping, but
// it can't be written (a damaged index refuses every write).
bool IsDamaged(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// SQLITE_CORRUPT (with `why`) when the store's pages or indexes are inconsistent.
int CheckIntegrity(std::string& why) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return rc;
    }
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        auto* t = sqlite3_column_text(st, 0);
        std::string answer = t ? reinterpret_cast<const char*>(t) : "";
        rc = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        std::replace(answer.begin(), answer.end(), '\n', ' ');
        if (rc != SQLITE_OK) why = answer;
    } else {
        why = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    return rc;
}

// SQLITE_BUSY (with `why`) when another program holds the store's write lock past the wait:
// in WAL mode its readers are not blocked, but nothing of ours could be saved.
// Any other refusal (a read-only file) is left for CheckWritable and the saves to report.
int WaitForWriteLock(std::string& why) {
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return SQLITE_OK;
    why = sqlite3_errmsg(db);
    return rc;
}

// SQLITE_OK with the store open and read, else the SQLite result code with `why`.
int OpenFile(const fs::path& file, std::string& why) {
    // A reader opens read-write too (without creating), to wait for a writer as a writer
    // would; it never changes the mode or commits anything.
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | (readOnly ? 0 : SQLITE_OPEN_CREATE), nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, kBusyWaitMs);
        // Write-ahead log, synced at checkpoints only: a COMMIT that returned is in the file
        // system and survives the process being killed at any moment after it (a power cut
        // may undo the last commits, never leave a torn store). One write a save, no journal
        // file made and removed each time.
        if (!readOnly) {
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) why = sqlite3_errmsg(db);
            // A read-only file keeps its mode; CheckWritable and the saves report it.
            if ((rc & 0xff) == SQLITE_READONLY) rc = SQLITE_OK;
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_OK) rc = LoadAll(why);
        if (rc == SQLITE_OK) rc = CheckIntegrity(why);
        if (rc == SQLITE_OK) rc = WaitForWriteLock(why);
        if (rc == SQLITE_OK) return rc;
    } else {
        why = db ? sqlite3_errmsg(db) : "can't open";
    }
    sqlite3_close(db);
    db = nullptr;
    return rc;
}

// UTC, so the names don't depend on the local time zone. The result has 15 characters, which fits
// the buffer.
std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the value needn't outlive the
// call.
void Bind(sqlite3_stmt* st, int index, const PrefValue& v) {
    switch (v.kind) {
        case PrefKind::Int: sqlite3_bind_int64(st, index, v.intValue); break;
        case PrefKind::Float: sqlite3_bind_double(st, index, v.floatValue); break;
        case PrefKind::Text: sqlite3_bind_text(st, index, v.textValue.c_str(), -1, SQLITE_TRANSIENT); break;
    }
}

// Runs one statement with the key as ?1 and, when value isn't null, the value as ?2. It logs
// nothing; Save reads the reason from the connection.
bool RunKeyed(const char* sql, const std::string& key, const PrefValue* value) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (value) Bind(st, 2, *value);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
}

// SQLite's reason for a failed write, with what the player can do about it.
// The system's reason for the last failed write to the write-ahead log: SQLite keeps it with
// the file, and its own sqlite3_system_errno has lost it by the time a COMMIT returns.
int LogFileError() {
    sqlite3_file* log = nullptr;
    int error = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods)
        log->pMethods->xFileControl(log, SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}

std::string WithWayOut(int rc, std::string why) {
    // SQLite's "disk I/O error" says more with the system's reason ("File too large").
    int error = db && (rc & 0xff) == SQLITE_IOERR ? sqlite3_system_errno(db) : 0;
    if (db && (rc & 0xff) == SQLITE_IOERR && error == 0) error = LogFileError();
    if (error != 0) why += std::string(" (") + std::strerror(error) + ")";
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return why + " (another program is using " + filePath.string() + "; close it and try again)";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return why + " (" + filePath.string() + " is damaged: the next start sets it aside and keeps what it can read)";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
            return why + " (make " + filePath.string() + " and its folder writable, or move the file away to start over)";
        default: return why;
    }
}

// The map takes a copy first because the value is then moved into the queue.
void Set(std::string_view key, PrefValue v) {
    values[std::string(key)] = v;
    pending.push_back({PendingWrite::Op::Set, std::string(key), std::move(v)});
}

}  // namespace

const char* PrefKindName(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int: return "int";
        case PrefKind::Float: return "float";
        case PrefKind::Text: return "text";
    }
    return "text";
}

// Floats print with the stream's default six significant digits: 0.5 gives "0.5" and 1234567 gives
// "1.23457e+06".
std::string PrefValue::ToString() const {
    switch (kind) {
        case PrefKind::Int: return std::to_string(intValue);
        case PrefKind::Float: {
            std::ostringstream ss;
            ss << floatValue;
            return ss.str();
        }
        case PrefKind::Text: return textValue;
    }
    return textValue;
}

namespace {
bool OpenFailed(int rc, const std::string& why);
}

bool Prefs::Open(const fs::path& dataDir) {
    Close();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    filePath = dataDir / "prefs.sqlite3";
    std::string why;
    int rc = OpenFile(filePath, why);
    if (rc == SQLITE_OK) return true;
    return OpenFailed(rc, why);
}

bool Prefs::OpenForReading(const fs::path& dataDir) {
    Close();
    readOnly = true;
    filePath = dataDir / "prefs.sqlite3";
    std::error_code ec;
    if (!fs::exists(filePath, ec)) return true;  // nothing saved yet: an empty store, and no file made
    std::string why;
    int rc = OpenFile(filePath, why);
    if (rc == SQLITE_OK) return true;
    if (IsDamaged(rc)) {
        // Setting the file aside is a write: the next command that saves does it.
        Log::Error("Preference store " + filePath.string() + " is unreadable (" + why +
                   "); reading what it still gave, and leaving it as it is");
        sqlite3_close(db);
        db = nullptr;
        return true;
    }
    return OpenFailed(rc, why);
}

namespace {
// After OpenFile failed with `rc`: a store that is busy or can't be opened is left alone, a
// damaged one set aside with what it still gave moved into a new one.
bool OpenFailed(int rc, const std::string& why) {
    std::error_code ec;
    if (!IsDamaged(rc)) {
        // Busy (another program holds it past the wait), unreadable for this user, a folder
        // in its place: the file may be whole, so it stays where it is and nothing is saved.
        fs::path wanted = filePath;
        Prefs::OpenInMemory();
        bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        unsavable = busy ? "the store " + wanted.string() + " is in use by another program (" + why +
                               "); close that program and try again"
                         : "the store " + wanted.string() + " can't be opened (" + why + ")";
        Log::Error("Preference store: " + unsavable);
        return false;
    }

    // Damaged: what could still be read goes into a fresh store; the old file is kept aside
    // under a name no earlier one took.
    auto salvaged = values;
    fs::path aside = filePath;
    aside += ".unreadable-" + Timestamp();
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = filePath;
        aside += ".unreadable-" + Timestamp() + "-" + std::to_string(n);
    }
    fs::rename(filePath, aside, ec);
    if (ec) {
        Log::Error("Preference store " + filePath.string() + " is damaged (" + why + ") and can't be moved aside (" +
                   ec.message() + "); using the values it gave in memory");
        fs::path wanted = filePath;
        Prefs::OpenInMemory();
        values = std::move(salvaged);
        unsavable = "the store " + wanted.string() + " is damaged (" + why + "); move it away to start a new one";
        return false;
    }
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        fs::path extra = filePath;
        extra += side;
        fs::path extraAside = aside;
        extraAside += side;
        if (fs::exists(extra, ec)) fs::rename(extra, extraAside, ec);
    }
    std::string createWhy;
    if (OpenFile(filePath, createWhy) != SQLITE_OK) {
        Log::Error("Preference store " + filePath.string() + " is damaged (" + why + "); moved it to " +
                   aside.string() + ", and a new one can't be created (" + createWhy + "); using memory only");
        fs::path wanted = filePath;
        Prefs::OpenInMemory();
        values = std::move(salvaged);
        unsavable = "the store " + wanted.string() + " can't be created (" + createWhy + ")";
        return false;
    }
    Log::Error("Preference store " + filePath.string() + " is unreadable (" + why + "); moved it to " + aside.string() +
               (salvaged.empty() ? std::string(" and started an empty store")
                                 : " and started a new store with the " + std::to_string(salvaged.size()) +
                                       " values it still gave"));
    for (const auto& [key, value] : salvaged) Set(key, value);
    if (!Prefs::Save()) {
        unsavable = saveError;
        return false;
    }
    return true;
}

}  // namespace

// Close leaves db null and unsavable empty, and that pair is what makes Save accept writes without
// storing them.
void Prefs::OpenInMemory() {
    Close();
    filePath.clear();
}

void Prefs::Close() {
    if (db) sqlite3_close(db);
    db = nullptr;
    values.clear();
    pending.clear();
    filePath.clear();
    unsavable.clear();
    saveError.clear();
    readOnly = false;
}

const fs::path& Prefs::FilePath() { return filePath; }

bool Prefs::HasKey(std::string_view key) { return values.find(key) != values.end(); }

// Returns a copy, so later writes don't change what the caller holds.
std::optional<PrefValue> Prefs::Get(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// No conversion is made: a stored float 3.0 reads as absent here, although GetFloat does accept an
// integer.
std::optional<int> Prefs::TryGetInt(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (it->second.kind != PrefKind::Int) {
        Log::Error("Preference \"" + std::string(key) + "\" holds a " + PrefKindName(it->second.kind) +
                   " value where an integer is expected; read as absent");
        return std::nullopt;
    }
    return it->second.intValue;
}

std::optional<std::string> Prefs::TryGetString(std::string_view key) {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    if (it->second.kind != PrefKind::Text) {
        Log::Error("Preference \"" + std::string(key) + "\" holds a " + PrefKindName(it->second.kind) +
                   " value where a text is expected; read as absent");
        return std::nullopt;
    }
    return it->second.textValue;
}

int Prefs::GetInt(std::string_view key, int defaultValue) { return TryGetInt(key).value_or(defaultValue); }

// An integer is widened, so SetInt 5 followed by GetFloat gives 5.0; only text falls back to the
// default with an error line.
float Prefs::GetFloat(std::string_view key, float defaultValue) {
    auto it = values.find(key);
    if (it == values.end()) return defaultValue;
    if (it->second.kind == PrefKind::Float) return it->second.floatValue;
    if (it->second.kind == PrefKind::Int) return static_cast<float>(it->second.intValue);
    Log::Error("Preference \"" + std::string(key) + "\" holds a text value where a float is expected; read as absent");
    return defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    return TryGetString(key).value_or(std::string(defaultValue));
}

void Prefs::SetInt(std::string_view key, int value) {
    PrefValue v;
    v.kind = PrefKind::Int;
    v.intValue = value;
    Set(key, std::move(v));
}

void Prefs::SetFloat(std::string_view key, float value) {
    PrefValue v;
    v.kind = PrefKind::Float;
    v.floatValue = value;
    Set(key, std::move(v));
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    PrefValue v;
    v.kind = PrefKind::Text;
    v.textValue = std::string(value);
    Set(key, std::move(v));
}

// The delete is queued even when the map lacks the key; a DELETE that matches no row still
// succeeds.
void Prefs::DeleteKey(std::string_view key) {
    if (auto it = values.find(key); it != values.end()) values.erase(it);
    pending.push_back({PendingWrite::Op::Delete, std::string(key), {}});
}

// Earlier queued writes would be wiped anyway, so they are dropped. Set a, DeleteAll, Set b leaves
// DeleteAll and Set b in the queue, and the table ends with b alone.
void Prefs::DeleteAll() {
    values.clear();
    pending.clear();
    pending.push_back({PendingWrite::Op::DeleteAll, {}, {}});
}

bool Prefs::HasPendingWrites() { return !pending.empty(); }

bool Prefs::Save() {
    if (readOnly) {
        pending.clear();
        return true;
    }
    if (!db && !unsavable.empty() && !pending.empty()) {
        saveError = unsavable;
        Log::Error("Preference store: save failed: " + saveError);
        return false;
    }
    if (!db) {
        pending.clear();
        return true;
    }
    if (pending.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE")) {
        saveError = WithWayOut(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        return false;
    }
    bool ok = true;
    for (const auto& w : pending) {
        if (w.op == PendingWrite::Op::Set)
            ok = RunKeyed(
                "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                w.key, &w.value);
        else if (w.op == PendingWrite::Op::Delete) ok = RunKeyed("DELETE FROM prefs WHERE key = ?1", w.key, nullptr);
        else ok = sqlite3_exec(db, "DELETE FROM prefs", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) break;
    }
    if (!ok || !Exec("COMMIT")) {
        saveError = WithWayOut(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        if (!ok) Log::Error("Preference store: save failed: " + saveError);
        if (!sqlite3_get_autocommit(db)) Exec("ROLLBACK");
        return false;
    }
    pending.clear();
    saveError.clear();
    DataFolder::NotifyWritten();
    return true;
}

const std::string& Prefs::SaveError() { return saveError; }

std::optional<std::string> Prefs::CheckWritable() {
    if (!unsavable.empty()) return unsavable;
    if (!db) return std::nullopt;
    // A write that is rolled back: it needs the file (and the folder, for the journal) to be
    // writable, and changes nothing.
    std::optional<std::string> why;
    if (sqlite3_exec(db,
                     "BEGIN IMMEDIATE; INSERT INTO prefs(key, value) VALUES(' write probe', 0) "
                     "ON CONFLICT(key) DO NOTHING",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        why = WithWayOut(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (why) *why = "can't write " + filePath.string() + ": " + *why;
    return why;
}

std::vector<std::pair<std::string, PrefValue>> Prefs::All() { return {values.begin(), values.end()}; }

std::vector<std::pair<std::string, PrefValue>> Prefs::WithPrefix(std::string_view prefix) {
    std::vector<std::pair<std::string, PrefValue>> out;
    for (auto it = values.lower_bound(prefix); it != values.end() && it->first.starts_with(prefix); ++it)
        out.emplace_back(*it);
    return out;
}

}  // namespace dovra
