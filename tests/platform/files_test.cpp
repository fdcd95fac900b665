/*
 * Checks how files are written atomically and how file names are kept inside the data folder,
 * using real files in a temporary folder. The log and the data folder are process-wide state, so
 * the fixture sets both before a test and puts them back after it. Tests run an operation, then
 * compare the bytes, folder listing or permission bits on disk, and count captured error lines to
 * see that a refusal is reported once. Because the log is shared, the capture is cleared wherever
 * a later count must start from zero.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/files.h"
#include "platform/log.h"
#include "temp_folder.h"

using namespace dovra;
using dovra::testing::TempFolder;
namespace fs = std::filesystem;

namespace {
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        DataFolder::Set(dir / "data");
    }
    void TearDown() override {
        // An empty path drops this test's folder, so the next test doesn't inherit it.
        DataFolder::Set({});
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
    }
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    static std::vector<std::string> Names(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Permission bits only. The struct starts zeroed, so a file that can't be read by stat gives 0
    // and matches no expected mode.
    static unsigned Mode(const fs::path& file) {
        struct stat st {};
        stat(file.c_str(), &st);
        return st.st_mode & 0777;
    }
    TempFolder dir;
};
}  // namespace

TEST_F(FilesTest, WriteFileAtomicReplacesWholeAndLeavesNoTemporaryFile) {
    // Nothing creates "avatars" beforehand, so the first write must also make the parent folder.
    auto file = dir / "avatars" / "DovraAvatarParameter_Me.json";
    struct Case {
        std::string bytes;
    };
    // The sizes run 10000, 2, 0, 7: a shorter write after a longer one would show any leftover
    // tail. The explicit length 7 keeps the bytes after the NUL.
    for (const auto& c : {Case{std::string(10000, 'a')}, Case{"{}"}, Case{""}, Case{std::string("bin\0ary", 7)}}) {
        ASSERT_TRUE(WriteFileAtomic(file, c.bytes));
        EXPECT_EQ(ReadWholeFile(file), c.bytes);
        EXPECT_EQ(Names(file.parent_path()), std::vector<std::string>{"DovraAvatarParameter_Me.json"});
    }
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // An ordinary file stands where the target's parent folder would have to be.
    auto blocker = dir / "not-a-folder";
    std::ofstream(blocker) << "x";
    EXPECT_FALSE(WriteFileAtomic(blocker / "file.json", "{}"));
    EXPECT_EQ(Log::CountErrors(), 1);

    // The target is a folder: rename fails, the folder is untouched, the temporary is gone.
    auto folder = dir / "target";
    fs::create_directories(folder / "inside");
    Log::ClearCapture();
    EXPECT_FALSE(WriteFileAtomic(folder, "data"));
    EXPECT_EQ(Log::CountErrors(), 1);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    // The listing is exact: a leftover temporary beside the target would add a third name.
    EXPECT_EQ(Names(dir.path), (std::vector<std::string>{"not-a-folder", "target"}));
}

TEST_F(FilesTest, WrittenFilesGetOrdinaryPermissions) {
    // The umask belongs to the whole process, so the old one is kept and restored at the end. With
    // 022, a new file gets 0666 & ~022 = 0644.
    mode_t mask = umask(022);
    auto fresh = dir / "fresh.png";
    ASSERT_TRUE(WriteFileAtomic(fresh, "png"));
    EXPECT_EQ(Mode(fresh), 0644u) << "a new file follows the umask like any other program's files";

    auto kept = dir / "kept.json";
    std::ofstream(kept) << "old";
    // 0640 differs from the 0644 a new file would get, so the check can tell a kept mode from a
    // fresh one.
    chmod(kept.c_str(), 0640);
    ASSERT_TRUE(WriteFileAtomic(kept, "new"));
    EXPECT_EQ(Mode(kept), 0640u) << "a replaced file keeps its permissions";
    umask(mask);
}

TEST_F(FilesTest, DataFileNamesStayInTheDataFolder) {
    struct Case {
        const char* name;
        std::string fileName;
        std::optional<std::string> resolved;
    };
    // One leading slash is dropped, but a name with nothing left, a ".." step, a backslash or a
    // NUL is refused. The length 12 carries the text past the NUL into the call.
    for (const auto& c : {
             Case{"leading slash", "/DovraAvatarParameter_Me.json", "DovraAvatarParameter_Me.json"},
             Case{"plain", "ShareScreenShoot.png", "ShareScreenShoot.png"},
             Case{"sub-folder", "shots/1.png", "shots/1.png"},
             Case{"parent", "..", std::nullopt},
             Case{"leading slash parent", "/../x.json", std::nullopt},
             Case{"parent inside", "a/../../b", std::nullopt},
             Case{"backslash", "..\\x", std::nullopt},
             Case{"NUL byte", std::string("x.json\0/../y", 12), std::nullopt},
             Case{"empty", "", std::nullopt},
             Case{"only slashes", "//", std::nullopt},
         }) {
        Log::ClearCapture();
        auto path = DataFilePath(c.fileName);
        if (c.resolved) {
            ASSERT_TRUE(path.has_value()) << c.name;
            EXPECT_EQ(*path, dir / "data" / *c.resolved) << c.name;
            EXPECT_EQ(Log::CountErrors(), 0) << c.name;
        } else {
            EXPECT_FALSE(path.has_value()) << c.name;
            // Asserted, since the next line reads entry 0.
            ASSERT_EQ(Log::CountErrors(), 1) << c.name;
            EXPECT_EQ(Log::Captured()[0].message.find('\0'), std::string::npos) << c.name << ": printable line";
        }
    }
}

TEST_F(FilesTest, DefaultDataFolderFollowsXdgThenHome) {
    // Copies the value, because setenv may invalidate the pointer from getenv, and keeps unset
    // apart from empty.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(DataFolder::DefaultPath(), dir / "xdg" / "dovra");
    // An empty XDG_DATA_HOME counts as unset, so the path falls back to HOME.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(DataFolder::DefaultPath(), dir / "home" / ".local" / "share" / "dovra");
    for (auto [name, value] : {std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}}) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
}
