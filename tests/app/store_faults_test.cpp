// The program when its data folder misbehaves: a store held by another program, a store
// with a damaged page, writes that fail in the middle of a run (a file-size limit, a folder
// where a file should be), FIFOs where files should be, and values in files that are out of
// range. Nothing the player did may be lost while the program says it was kept.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>

#include <sqlite3.h>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"
#include "story_copy.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::CopyWithFirstScene;
using testing::ProgramRun;
using testing::ReadAll;
using testing::RunDovra;
using testing::RunLive;
using testing::TempFolder;

std::vector<fs::path> SetAside(const fs::path& data) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data, ec))
        if (e.path().filename().string().find(".unreadable-") != std::string::npos) found.push_back(e.path());
    return found;
}

class StoreFaults : public ::testing::Test {
protected:
    TempFolder home;
    fs::path data = home / "data";
    fs::path store = data / "prefs.sqlite3";

    ProgramRun Dovra(const std::vector<std::string>& args, const std::string* input = nullptr) {
        std::vector<std::string> all{"--data-dir", data.string()};
        all.insert(all.end(), args.begin(), args.end());
        return RunDovra(home.path, all, input);
    }
    ProgramRun PlayChapter(const fs::path& content, const std::string& input,
                           const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"--content", content.string(), "play", "--chapter", "1"};
        args.insert(args.end(), more.begin(), more.end());
        return Dovra(args, &input);
    }
    // Chapter 1 of the bundled story played a little by "Ana": a name, a position, a language.
    void PlayedALittle() {
        std::string input = "\n\n\nq\n";
        auto run = Dovra({"play", "--chapter", "1", "--name", "Ana"}, &input);
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    }
};

// Another program holds the store past the wait: every command that needs it says so and
// stops, the file stays where it is, and once the other program lets go everything is there.
TEST_F(StoreFaults, ABusyStoreIsWaitedForAndReportedNeverSetAside) {
    PlayedALittle();
    const std::string before = Dovra({"prefs", "list"}).out;
    ASSERT_NE(before.find("myname\ttext\tAna"), std::string::npos) << before;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::string input = "\nq\n";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"prefs", "list"}, {"play", "--chapter", "1"}, {"play"}, {"prefs", "set", "myname", "Bo"}}) {
        auto run = Dovra(args, &input);
        EXPECT_EQ(run.exitCode, 1) << args[0] << " " << args[1];
        EXPECT_NE(run.err.find("the store " + store.string() +
                               " is in use by another program (database is locked); close that program and try again"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find("Narrator"), std::string::npos) << "nothing is played: " << run.out;
        EXPECT_TRUE(SetAside(data).empty());
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Dovra({"prefs", "list"}).out, before);
}

// A damaged index page leaves the rows readable and refuses every write: the store is set
// aside, a new one gets every value it still gave, and the next play goes on as "Ana".
TEST_F(StoreFaults, ADamagedStoreIsSetAsideAndWhatItStillGivesIsKept) {
    PlayedALittle();
    const std::string before = Dovra({"prefs", "list"}).out;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE type = 'index'", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    int indexPage = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    {
        std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp((indexPage - 1) * 4096);
        f << std::string(4096, '\xff');
    }
    std::string input = "\nq\n";
    auto run = Dovra({"play", "--chapter", "1"}, &input);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("Preference store " + store.string() + " is unreadable (*** in database main ***"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("Saved."), std::string::npos) << run.out;
    ASSERT_EQ(SetAside(data).size(), 1u);
    auto after = Dovra({"prefs", "list"}).out;
    for (const char* kept : {"myname\ttext\tAna\n", "currentChapter\tint\t"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept << "\n" << after;
    EXPECT_EQ(Dovra({"prefs", "set", "k", "v"}).exitCode, 0);
}

// The whole app, line mode: once it runs, a file-size limit makes every write fail (as a
// full disk does). The run is not killed, never says "Saved.", says why, and exits 1.
TEST_F(StoreFaults, AWholeAppRunWhoseSavesFailSaysSoAndExitsNonZero) {
    auto run = RunLive(
        home.path, {"--data-dir", data.string(), "play"}, "Choose story language:",
        [](pid_t pid) {
            rlimit none{0, RLIM_INFINITY};
            prlimit(pid, RLIMIT_FSIZE, &none, nullptr);
        },
        "1\n1\nAna\n2\n1\n1\n\n\nb\nq\n");
    EXPECT_FALSE(run.signalled) << run.out;
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.out.find("Saved."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Progress NOT saved: disk I/O error (File too large)"), std::string::npos) << run.out;
}

// A write of the avatar or the sound file that fails (a file-size limit set once the story
// shows) is said in the editor, which stays open with the player's choices for another try,
// and the run ends saying what was not saved.
TEST_F(StoreFaults, AnEditorWhoseSaveFailsSaysSoAndKeepsTheChoices) {
    struct Case {
        const char* fixture;
        const char* file;
        std::string input;
        std::string notSaid, said, stillThere;
    };
    for (const Case& c : {Case{"detour_scene.xml", "DovraAvatarParameter_Me.json", "\n\n\nok\nb\nq\n", "confirmed",
                               "; your choices stay here (ok tries again, b leaves without them)",
                               "back to the story, nothing saved"},
                          Case{"flyby_scene.xml", "BackgroundSound.json", "s\n1 0.3\nsave\nc\nb\nq\n", "saved to ",
                               "; the volumes stay here (s tries again, c drops them)", "> 1 Gulls: 0.30"}}) {
        fs::remove_all(data);
        auto content = CopyWithFirstScene(home, testing::kAppFixtures / c.fixture);
        auto run = RunLive(
            home.path,
            {"--content", content.string(), "--data-dir", data.string(), "play", "--chapter", "1", "--name", "Lena"},
            "Before the", [](pid_t pid) {
                rlimit none{0, RLIM_INFINITY};
                prlimit(pid, RLIMIT_FSIZE, &none, nullptr);
            },
            c.input);
        fs::remove_all(home / "content");
        EXPECT_EQ(run.out.find(c.notSaid), std::string::npos) << c.file << "\n" << run.out;
        size_t told = run.out.find("NOT saved: can't write " + (data / c.file).string() + ": File too large" + c.said);
        EXPECT_NE(told, std::string::npos) << c.file << "\n" << run.out;
        EXPECT_NE(run.out.find(c.stillThere, told), std::string::npos) << c.file << "\n" << run.out;
        EXPECT_NE(run.out.find("NOT saved: " + (data / c.file).string() + ": File too large\n"), std::string::npos)
            << "the run's end: " << run.out;
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_FALSE(fs::exists(data / c.file)) << c.file;
    }
}

// A colour out of range in the avatar file keeps that colour's default and nothing else: the
// outfit and the other colours are read, and the set holds numbers only (an infinity would
// be written back as null, and the next start would refuse the whole file).
TEST_F(StoreFaults, AnAvatarColourOutOfRangeIsRefusedAlone) {
    fs::create_directories(data);
    std::ofstream(data / "DovraAvatarParameter_Me.json")
        << R"({"name":"Me","clothesDressID":"2","eyeColor":{"x":1e39,"y":0.9},"hairTypeColor":{"x":0.25,"y":0.75}})";
    auto run = Dovra({"inspect", "avatar"});
    EXPECT_NE(run.err.find("eyeColor.x is 1e+39, outside -1 to 1; that colour stays as it was"), std::string::npos)
        << run.err;
    Json avatar = Json::parse(run.out);
    EXPECT_EQ(avatar["source"], "file");
    const Json& read = avatar["parameter"];
    EXPECT_EQ(read["eyeColor"], Json::parse(R"({"x": 0.54, "y": 0.5})")) << "the colour's default, both values";
    EXPECT_EQ(read["hairTypeColor"], Json::parse(R"({"x": 0.25, "y": 0.75})"));
    EXPECT_EQ(read["clothesDressID"], "2");
}

// An avatar file past the size limit is refused, and inspect says the defaults are shown.
TEST_F(StoreFaults, AnAvatarFileTooLargeToReadIsNotShownAsRead) {
    fs::create_directories(data);
    std::ofstream(data / "DovraAvatarParameter_Me.json") << std::string(20 << 20, ' ') << "{}";
    auto run = Dovra({"inspect", "avatar"});
    Json avatar = Json::parse(run.out);
    EXPECT_TRUE(avatar["source"].get<std::string>().starts_with("defaults: the file can't be read (it has ")) << avatar;
}

// FIFOs where the analytics log and the ambience copy go: the run neither waits on them nor
// takes them for files.
TEST_F(StoreFaults, FifosInTheDataFolderDoNotHangTheProgram) {
    fs::create_directories(data);
    for (const char* name : {"analytics.jsonl", "BackgroundSound.json"})
        ASSERT_EQ(mkfifo((data / name).c_str(), 0600), 0);
    auto content = CopyWithFirstScene(home, testing::kAppFixtures / "flyby_scene.xml");
    auto run = RunLive(
        home.path,
        {"--content", content.string(), "--data-dir", data.string(), "play", "--chapter", "1", "--name", "Lena"}, "",
        [](pid_t) {}, "s\n1 0.3\nsave\nb\n\n\nq\n");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("saved to "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Lena: After the flight."), std::string::npos) << run.out;
}

// A killed write leaves its temporary file; the next start removes those old enough that no
// running write can own them.
TEST_F(StoreFaults, TemporaryFilesOfKilledWritesAreRemoved) {
    fs::create_directories(data);
    fs::path old = data / "DovraAvatarParameter_Me.json.tmp-Ab12Cd", fresh = data / "BackgroundSound.json.tmp-Xy34Zw";
    fs::path other = data / "notes.tmp-keep";
    for (const auto& f : {old, fresh, other}) std::ofstream(f) << "{";
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(Dovra({"prefs", "set", "k", "v"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh)) << "a write of another program may be under way";
    EXPECT_TRUE(fs::exists(other)) << "not a name our writes give";
}

// Every file of a folder, with its bytes and modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> FilesOf(const fs::path& folder) {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.is_regular_file()) files[e.path().lexically_relative(folder).string()] = {ReadAll(e.path()), e.last_write_time()};
    return files;
}

// The commands that only read change nothing in the data folder: not the store (no table,
// mode or journal written, no old temporary removed, a damaged store read and left where it
// is), and no folder is made where there is none.
TEST_F(StoreFaults, ReadingCommandsWriteNothing) {
    const std::vector<std::vector<std::string>> readers{
        {"prefs", "list"}, {"prefs", "get", "myname"}, {"inspect", "book"}, {"inspect", "next"},
        {"inspect", "scene", "1", "1"}, {"check", "--no-layout"}, {"explore", "--chapter", "1"}};
    for (const auto& args : readers) {
        auto run = Dovra(args);
        EXPECT_LE(run.exitCode, 1) << args[0] << " " << args[1] << ": " << run.err;
        EXPECT_FALSE(fs::exists(data)) << args[0] << " " << args[1] << " made the data folder";
    }

    PlayedALittle();
    fs::path stale = data / "BackgroundSound.json.tmp-Ab12Cd";
    std::ofstream(stale) << "{";
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto before = FilesOf(data);
    ASSERT_TRUE(before.count("prefs.sqlite3"));
    for (const auto& args : readers) {
        auto run = Dovra(args);
        EXPECT_LE(run.exitCode, 1) << args[0] << " " << args[1] << ": " << run.err;
        EXPECT_TRUE(FilesOf(data) == before) << args[0] << " " << args[1] << " changed the data folder";
    }
    EXPECT_EQ(Dovra({"prefs", "get", "myname"}).out, "Ana\n");

    // A store SQLite finds damaged: read as far as it goes, set aside only by a command that saves.
    {
        std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4096);
        f << std::string(4096, '\xff');
    }
    const auto damaged = FilesOf(data);
    auto list = Dovra({"prefs", "list"});
    EXPECT_NE(list.err.find("is unreadable"), std::string::npos) << list.err;
    EXPECT_TRUE(FilesOf(data) == damaged);
    EXPECT_TRUE(SetAside(data).empty());
    EXPECT_EQ(Dovra({"prefs", "set", "k", "v"}).exitCode, 0);
    EXPECT_EQ(SetAside(data).size(), 1u);
}

// Names from the command line and from the store: never longer than the name panel takes,
// never with characters that drive the terminal or reorder the story's text.
TEST_F(StoreFaults, NamesAreKeptAsTheNamePanelTakesThem) {
    auto content = CopyWithFirstScene(home, testing::kAppFixtures / "detour_scene.xml");
    auto tooLong = PlayChapter(content, "q\n", {"--name", std::string(100 << 10, 'n')});
    EXPECT_EQ(tooLong.exitCode, 2);
    EXPECT_NE(tooLong.err.find("--name takes at most 20 characters"), std::string::npos) << tooLong.err;
    EXPECT_EQ(Dovra({"prefs", "get", "myname"}).exitCode, 1) << "nothing stored";

    auto run = PlayChapter(content, "\n\n\n\nq\n", {"--name", "Le\u202Ena\x1b[31m"});
    EXPECT_EQ(run.out.find("\u202E"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_EQ(Dovra({"prefs", "get", "myname"}).out, "Lena[31m\n");

    ASSERT_EQ(Dovra({"prefs", "set", "myname", "Esc\x1b]2;T\x07"}).exitCode, 0);
    auto get = Dovra({"prefs", "get", "myname"});
    EXPECT_EQ(get.out.find('\x1b'), std::string::npos) << get.out;
    auto list = Dovra({"prefs", "list"});
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos) << list.out;
}

}  // namespace
}  // namespace dovra
