/*
 * Answers preference reads from a map in memory, backed by a SQLite table that is loaded on
 * opening and brought up to date by Save. Setters and deletes change the map and append to a
 * queue; Save replays the queue in order inside one transaction and empties it after the commit.
 * The state is file-level and shared by the static Prefs methods without a lock, so callers must
 * not use them from several threads at once. A null db means memory only, and the unsavable text
 * tells a failed Open from a store meant to live in memory.
 */
#include "platform/prefs.h"

#include <sqlite3.h>

#include <chrono>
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

// Null whenever no file is open; Save and CheckWritable test for that before they touch SQLite.
sqlite3* db = nullptr;
fs::path filePath;
// Set when Open could not give a store on disk and fell back to memory: saves then fail.
std::string unsavable;
std::string saveError;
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

// Reads every row into `values`. False when the file isn't a usable store.
bool LoadAll(std::string& why) {
    // SQLite allocates this message, so it is copied into why and then released with sqlite3_free.
    char* err = nullptr;
    // Opening a database doesn't read its content, so a file that isn't a database is first
    // noticed here. The value column has no declared type on purpose: SQLite then keeps integers,
    // floats and text as they were bound, and the load below recovers the kind from that.
    if (sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)", nullptr, nullptr,
                     &err) != SQLITE_OK) {
        why = err ? err : "can't create table";
        sqlite3_free(err);
        return false;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        return false;
    }
    values.clear();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // A store written by something else may hold rows without a key; they can't be read.
        auto* keyText = sqlite3_column_text(st, 0);
        if (!keyText) continue;
        std::string key = reinterpret_cast<const char*>(keyText);
        PrefValue v;
        // The stored type decides the kind. NULL and blob values fall to the default case and
        // become text, with NULL read as an empty string.
        switch (sqlite3_column_type(st, 1)) {
            case SQLITE_INTEGER:
                v.kind = PrefKind::Int;
                v.intValue = static_cast<int>(sqlite3_column_int64(st, 1));
                break;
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
    // The message is copied before finalize. After a failure part of the rows may be in the map;
    // Open then retries or falls back to memory, and both paths clear them.
    if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// On success db is open and the map is loaded; on failure db is null again and why holds the
// reason, so Open can simply try the next step.
bool OpenFile(const fs::path& file, std::string& why) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails: it carries the message and
        // still has to be closed.
        why = db ? sqlite3_errmsg(db) : "can't open";
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    // Waits up to 2 seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 2000);
    // Rollback journal with full sync: a returned COMMIT is on disk.
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (!LoadAll(why)) {
        sqlite3_close(db);
        db = nullptr;
        return false;
    }
    return true;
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

// Tries the file, then a fresh file after moving the old one aside, then memory. True means a
// store on disk is open, even if it had to start empty; false means memory only, with Save
// refusing to report success for pending writes.
bool Prefs::Open(const fs::path& dataDir) {
    Close();
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    filePath = dataDir / "prefs.sqlite3";
    std::string why;
    if (OpenFile(filePath, why)) return true;

    // A name no earlier unreadable file took, so none of them is lost.
    fs::path aside = filePath;
    aside += ".unreadable-" + Timestamp();
    // Two failures within one second would get the same name, so the second gets "-2" at its end,
    // the third "-3", and so on.
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = filePath;
        aside += ".unreadable-" + Timestamp() + "-" + std::to_string(n);
    }
    fs::rename(filePath, aside, ec);
    if (ec) {
        Log::Error("Preference store " + filePath.string() + " is unreadable (" + why + ") and can't be moved aside (" +
                   ec.message() + "); using an empty store in memory");
        // OpenInMemory clears both filePath and unsavable, so the path is copied before the call
        // and the reason is set after it.
        fs::path wanted = filePath;
        OpenInMemory();
        unsavable = "the store " + wanted.string() + " can't be opened (" + why + ")";
        return false;
    }
    Log::Error("Preference store " + filePath.string() + " is unreadable (" + why + "); moved it to " + aside.string() +
               " and started an empty store");
    // SQLite finds these side files by the database's name. Left behind, an old journal could be
    // applied to the new empty store, so they move along with the file they belong to.
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        fs::path extra = filePath;
        extra += side;
        fs::path extraAside = aside;
        extraAside += side;
        if (fs::exists(extra, ec)) fs::rename(extra, extraAside, ec);
    }
    if (OpenFile(filePath, why)) return true;
    Log::Error("Preference store " + filePath.string() + " can't be created (" + why + "); using memory only");
    fs::path wanted = filePath;
    OpenInMemory();
    unsavable = "the store " + wanted.string() + " can't be created (" + why + ")";
    return false;
}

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
    // The store fell back to memory, so reporting success would hide lost data. The writes stay
    // queued.
    if (!db && !unsavable.empty() && !pending.empty()) {
        saveError = unsavable;
        Log::Error("Preference store: save failed: " + saveError);
        return false;
    }
    // A store meant for memory has nowhere to write: the map already holds the values, so the
    // queue is just emptied.
    if (!db) {
        pending.clear();
        return true;
    }
    if (pending.empty()) return true;
    // IMMEDIATE takes the write lock now, so a busy or read-only store fails here, before any
    // queued change has run.
    if (!Exec("BEGIN IMMEDIATE")) {
        saveError = sqlite3_errmsg(db);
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
    if (!ok) {
        // The reason is copied before ROLLBACK, which replaces the connection's last message.
        saveError = sqlite3_errmsg(db);
        Log::Error("Preference store: save failed: " + saveError);
        Exec("ROLLBACK");
        return false;
    }
    // A failed COMMIT can leave the transaction open; without the rollback the next BEGIN would
    // fail.
    if (!Exec("COMMIT")) {
        saveError = sqlite3_errmsg(db);
        Exec("ROLLBACK");
        return false;
    }
    // Emptied only after the commit, so each failure above leaves the whole queue for the next
    // Save.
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
    char* err = nullptr;
    std::optional<std::string> why;
    // If a row with the probe's key exists, the insert does nothing instead of failing.
    if (sqlite3_exec(db,
                     "BEGIN IMMEDIATE; INSERT INTO prefs(key, value) VALUES(' write probe', 0) "
                     "ON CONFLICT(key) DO NOTHING",
                     nullptr, nullptr, &err) != SQLITE_OK)
        why = err ? err : "can't write";
    sqlite3_free(err);
    // Runs after a failure too, since BEGIN may have succeeded before the insert failed. If no
    // transaction is open, its error is ignored.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (why) *why = "can't write " + filePath.string() + ": " + *why;
    return why;
}

std::vector<std::pair<std::string, PrefValue>> Prefs::All() { return {values.begin(), values.end()}; }

}  // namespace dovra
