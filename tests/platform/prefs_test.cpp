/*
 * Checks the preference store from three sides: through its static interface, through a child
 * process killed midway, and through the command-line program. Most checks write, save, close and
 * reopen the same folder, so that values come from disk and not from memory. Damaged or foreign
 * database files are planted before opening to see what the store does with them. One store is
 * open at a time in a process, so each Open is paired with a Close, by the test itself or by
 * TearDown.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "platform/log.h"
#include "platform/prefs.h"
#include "run_dovra.h"
#include "temp_folder.h"

using namespace dovra;
using dovra::testing::RunDovra;
using dovra::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }
    // Closes the store before the fixture's folder member is destroyed, also when a test stopped
    // early at a failed assertion.
    void TearDown() override {
        Prefs::Close();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }

    // Files in the folder whose names start with prefix.
    static std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
        // rfind with position 0 can only match at the start of the name, which makes it a prefix
        // test.
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
        return found;
    }

    TempFolder dir;
};

}  // namespace

// A child process writes, maybe saves, writes more and is killed without warning; a new
// process finds exactly the saved writes.
TEST_F(PrefsTest, KilledProcessKeepsOnlySavedWrites) {
    // saves is how many of the child's two Save calls run; present and absent list the keys
    // expected after reopening.
    struct Case {
        const char* name;
        int saves;
        std::vector<std::string> present, absent;
    };
    for (const auto& c : {
             Case{"killed before any save", 0, {}, {"Chapter", "strMyName", "Scene", "SoundOn"}},
             Case{"killed after one save", 1, {"Chapter", "strMyName"}, {"Scene", "SoundOn"}},
             Case{"killed after two saves", 2, {"Chapter", "strMyName", "Scene"}, {"SoundOn"}},
         }) {
        // A new folder for each case, so keys saved in one can't show up in the next.
        TempFolder data;
        // The fork comes before Open, so parent and child never share a database connection.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Prefs::Open(data.path);
            Prefs::SetInt("Chapter", 2);
            Prefs::SetString("strMyName", "Mila");
            if (c.saves >= 1) Prefs::Save();
            // Needs the second save: with saves = 1 this write is still pending at the kill, so
            // Scene must be absent.
            Prefs::SetInt("Scene", 5);
            if (c.saves >= 2) Prefs::Save();
            Prefs::SetInt("SoundOn", 1);
            Prefs::SetInt("Chapter", 9);  // overwrites a saved value without saving
            // SIGKILL can't be caught, so no destructor or exit handler gets a chance to save.
            kill(getpid(), SIGKILL);
            _exit(3);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Proves the child died by the kill and didn't fall through to the exit with status 3.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << c.name;

        ASSERT_TRUE(Prefs::Open(data.path)) << c.name;
        EXPECT_EQ(Log::CountErrors(), 0) << c.name << ": the file must read cleanly";
        for (const auto& key : c.present) EXPECT_TRUE(Prefs::HasKey(key)) << c.name << ": " << key;
        for (const auto& key : c.absent) EXPECT_FALSE(Prefs::HasKey(key)) << c.name << ": " << key;
        // Chapter must be 2, not the unsaved 9, which shows that a pending overwrite leaves the
        // saved value alone.
        if (c.saves >= 1) {
            EXPECT_EQ(Prefs::GetInt("Chapter"), 2) << c.name;
            EXPECT_EQ(Prefs::GetString("strMyName"), "Mila") << c.name;
        }
        Prefs::Close();
    }
}

TEST_F(PrefsTest, SavedValuesKeepTheirKinds) {
    Prefs::Open(dir.path);
    Prefs::SetInt("i", -7);
    Prefs::SetFloat("f", 0.25f);
    Prefs::SetString("t", "مرحبا 42");
    Prefs::SetString("empty", "");
    // Set and deleted before the same save, so the key must never reach the file.
    Prefs::SetInt("gone", 1);
    Prefs::DeleteKey("gone");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_FALSE(Prefs::HasPendingWrites());
    Prefs::Close();

    // Reopening forces the values to be read from disk. The text covers non-ASCII bytes, and the
    // empty string must come back as a value, not as absent.
    Prefs::Open(dir.path);
    EXPECT_EQ(Prefs::TryGetInt("i"), -7);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("f"), 0.25f);
    EXPECT_EQ(Prefs::TryGetString("t"), "مرحبا 42");
    EXPECT_EQ(Prefs::TryGetString("empty"), "");
    EXPECT_FALSE(Prefs::HasKey("gone"));

    // The order matters: the deletion must wipe the four saved keys without taking the later write
    // with it, both in one save.
    Prefs::DeleteAll();
    Prefs::SetInt("after", 1);
    Prefs::Save();
    Prefs::Close();
    Prefs::Open(dir.path);
    ASSERT_EQ(Prefs::All().size(), 1u);
    EXPECT_EQ(Prefs::All()[0].first, "after");
}

TEST_F(PrefsTest, WrongKindReadsAbsentWithOneErrorLine) {
    Prefs::OpenInMemory();
    Prefs::SetString("name", "abc");
    Prefs::SetInt("count", 3);
    struct Case {
        const char* what;
        bool absent;
    };
    // Both reads run while this list is built, before the loop body, so their two error lines are
    // already logged when counted below.
    for (auto c : {Case{"int from text", !Prefs::TryGetInt("name").has_value()},
                   Case{"text from int", !Prefs::TryGetString("count").has_value()}}) {
        EXPECT_TRUE(c.absent) << c.what;
    }
    EXPECT_EQ(Log::CountErrors(), 2);
    EXPECT_TRUE(Log::HasError("Preference \"name\" holds a text value where an integer is expected; read as absent"));
    Log::ClearCapture();
    // A value of the wrong kind yields the caller's default, but still logs a line, unlike a
    // missing key.
    EXPECT_EQ(Prefs::GetInt("name", 11), 11);
    EXPECT_EQ(Log::CountErrors(), 1);
    Log::ClearCapture();
    EXPECT_FALSE(Prefs::TryGetInt("missing").has_value());
    EXPECT_EQ(Log::CountErrors(), 0) << "an absent key is no error";
}

TEST_F(PrefsTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
    static const char raw[] = "\x00\xff garbage, not a store \x01\x02";
    // The data begins with a NUL, so the length is given explicitly; minus 1 leaves out the
    // literal's own terminator.
    const std::string garbage = std::string(raw, sizeof raw - 1) + std::string(5000, 'z');
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The second case starts with the 16-byte SQLite header, 15 characters and a NUL, so looking
    // at the header alone wouldn't reveal the damage.
    for (const auto& c : {Case{"garbage", garbage},
                          Case{"sqlite header then garbage", std::string("SQLite format 3\0", 16) + garbage}}) {
        TempFolder data;
        auto file = data / "prefs.sqlite3";
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // Open.
        std::ofstream(file, std::ios::binary) << c.bytes;
        Log::ClearCapture();

        EXPECT_TRUE(Prefs::Open(data.path)) << c.name;
        EXPECT_EQ(Log::CountErrors(), 1) << c.name;
        // Together with the error count, this shows that the one error is the only line of any
        // level.
        ASSERT_EQ(Log::Captured().size(), 1u) << c.name;
        EXPECT_NE(Log::Captured()[0].message.find(file.string()), std::string::npos) << c.name;
        EXPECT_TRUE(Prefs::All().empty()) << c.name;

        auto aside = FilesStartingWith(data.path, "prefs.sqlite3.unreadable-");
        ASSERT_EQ(aside.size(), 1u) << c.name;
        EXPECT_EQ(dovra::testing::ReadAll(aside[0]), c.bytes) << c.name << ": the old file is kept as it was";

        // The fresh store works.
        Prefs::SetInt("k", 1);
        EXPECT_TRUE(Prefs::Save());
        Prefs::Close();
        Prefs::Open(data.path);
        EXPECT_EQ(Prefs::GetInt("k"), 1) << c.name;
        // Must close before the loop's folder goes out of scope and the next case opens another
        // store.
        Prefs::Close();
    }
}

TEST_F(PrefsTest, SecondCorruptFileDoesNotReplaceTheFirstOneSetAside) {
    auto file = dir / "prefs.sqlite3";
    for (const char* bytes : {"first broken file.........", "second broken file........"}) {
        // Truncates whatever the previous round left at this path, so the second Open meets a
        // broken file again.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes << std::string(200, '#');
        Prefs::Open(dir.path);
        Prefs::Close();
    }
    auto aside = FilesStartingWith(dir.path, "prefs.sqlite3.unreadable-");
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents;
    // Six characters are enough to tell them apart: "first " with its space, and "second". Two
    // equal files would collapse into one set entry.
    for (const auto& p : aside) contents.insert(dovra::testing::ReadAll(p).substr(0, 6));
    EXPECT_EQ(contents, (std::set<std::string>{"first ", "second"}));
}

TEST_F(PrefsTest, StoreWrittenWithAnotherSchemaOpensWithoutCrashing) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
    // The columns have no types and no primary key, so SQLite accepts a NULL key and a blob value,
    // neither of which Prefs itself writes here.
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TABLE prefs (key, value);"
                           "INSERT INTO prefs VALUES (NULL, 1), ('Chapter', 4), ('blob', x'00ff'), ('name', 'Ana');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed first, so Prefs opens the file with no other connection on it.
    sqlite3_close(other);

    ASSERT_TRUE(Prefs::Open(dir.path));
    EXPECT_EQ(Prefs::GetInt("Chapter"), 4);
    EXPECT_EQ(Prefs::GetString("name"), "Ana");
    // Four rows went in, so one unusable row is dropped without losing the others or failing the
    // open.
    EXPECT_EQ(Prefs::All().size(), 3u);
}

// The prefs subcommand, each step a new process on the same data folder.
TEST_F(PrefsTest, CommandLine) {
    auto data = (dir / "data").string();
    struct Step {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        bool oneErrorLine;
    };
    // The steps build on one another and can't be reordered. Exit code 1 means the key is missing,
    // 2 that the arguments are wrong. The list is ordered by key, not by time of writing:
    // strMyName was set first but comes last.
    for (const auto& s : {
             Step{{"prefs", "set", "strMyName", "Mila Petrovic"}, 0, "", false},
             Step{{"prefs", "get", "strMyName"}, 0, "Mila Petrovic\n", false},
             Step{{"prefs", "get", "NoSuchKey"}, 1, "", true},
             Step{{"prefs", "set", "--int", "Chapter", "abc"}, 2, "", true},
             Step{{"prefs", "set", "--int", "Chapter", "3"}, 0, "", false},
             Step{{"prefs", "set", "--float", "speed", "1.5"}, 0, "", false},
             Step{{"prefs", "frobnicate"}, 2, "", true},
             Step{{"prefs", "list"}, 0, "Chapter\tint\t3\nspeed\tfloat\t1.5\nstrMyName\ttext\tMila Petrovic\n", false},
             Step{{"prefs", "delete", "speed"}, 0, "", false},
             Step{{"prefs", "list"}, 0, "Chapter\tint\t3\nstrMyName\ttext\tMila Petrovic\n", false},
             Step{{"prefs", "reset"}, 0, "", false},
             Step{{"prefs", "list"}, 0, "", false},
             Step{{"prefs", "get", "Chapter"}, 1, "", true},
         }) {
        // The global option goes before the subcommand.
        std::vector<std::string> args = {"--data-dir", data};
        args.insert(args.end(), s.args.begin(), s.args.end());
        auto run = RunDovra(dir.path, args);
        // Each step has at least two arguments; the second, such as "set", labels a failure.
        std::string shown = s.args[1];
        EXPECT_EQ(run.exitCode, s.exitCode) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, s.out) << shown;
        if (s.oneErrorLine) {
            ASSERT_FALSE(run.err.empty()) << shown;
            // Counting newlines checks that the message is a single, terminated line.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
        } else {
            EXPECT_EQ(run.err, "") << shown;
        }
    }
    // Still there after the reset step: resetting empties the store but leaves a database file.
    EXPECT_TRUE(fs::exists(fs::path(data) / "prefs.sqlite3"));
}

TEST_F(PrefsTest, CommandLineDefaultsToTheXdgDataFolder) {
    // No --data-dir here. RunDovra points XDG_DATA_HOME at "xdg" inside the test folder, which is
    // where the file must appear.
    auto run = RunDovra(dir.path, {"prefs", "set", "k", "v"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir / "xdg" / "dovra" / "prefs.sqlite3"));
    // A second process reads the value back, so it must use the same default folder and find the
    // value saved.
    EXPECT_EQ(RunDovra(dir.path, {"prefs", "get", "k"}).out, "v\n");
}
