#pragma once
// The process-wide preference store: integer, float and text values by key, kept in SQLite
// in the data folder. Writes change the in-memory view at once and pend until Save, which
// commits them in one transaction; a process that dies before Save loses only those writes.
// A save point (a scene change, leaving the story, a choice's stored value) is one Save.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovra {

enum class PrefKind { Int, Float, Text };
const char* PrefKindName(PrefKind kind);  // "int", "float", "text"

struct PrefValue {
    PrefKind kind = PrefKind::Text;
    int intValue = 0;
    float floatValue = 0;
    std::string textValue;
    std::string ToString() const;
};

class Prefs {
public:
    // Opens (creating) "<dataDir>/prefs.sqlite3". A file SQLite finds damaged is moved aside
    // under a timestamped name, with one error line, and the values it still gave go into a
    // fresh store. Any other failure (another program holding the store past a 2 s wait, a
    // file this user can't open) leaves the file alone: false, with the reason in
    // CheckWritable, and an empty store in memory whose saves fail.
    static bool Open(const std::filesystem::path& dataDir);
    // For commands that only read: the same store, its busy and open failures reported as
    // by Open, but nothing is written: no file or folder is made when there is none, a
    // damaged file is read as far as it goes and left where it is, and Save keeps the
    // writes in memory.
    static bool OpenForReading(const std::filesystem::path& dataDir);
    // A store that lives in memory only (tests, tools that must not touch a data folder).
    static void OpenInMemory();
    static void Close();  // pending writes are dropped, as in a process that ends without Save
    static const std::filesystem::path& FilePath();  // empty when in memory

    static bool HasKey(std::string_view key);
    static std::optional<PrefValue> Get(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    // Typed reads that tell absent from present; a value of another kind reads as absent,
    // with one error line naming the key.
    static std::optional<int> TryGetInt(std::string_view key);
    static std::optional<std::string> TryGetString(std::string_view key);

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Commits the pending writes in one transaction. False (with an error line) on failure,
    // in which case the writes stay pending.
    static bool Save();
    static bool HasPendingWrites();
    // Why the last Save failed (its writes still pending, for the next Save to retry), with
    // the way out where there is one; empty once a Save has succeeded.
    static const std::string& SaveError();
    // None when the store can be written (probed with a write that is rolled back), else
    // the reason: a read-only file or folder, a store that fell back to memory.
    static std::optional<std::string> CheckWritable();

    // Every key with its value, ordered by key.
    static std::vector<std::pair<std::string, PrefValue>> All();
    // The keys that start with `prefix`, with their values, ordered by key: a range of the
    // store, not a walk of all of it.
    static std::vector<std::pair<std::string, PrefValue>> WithPrefix(std::string_view prefix);
};

}  // namespace dovra
