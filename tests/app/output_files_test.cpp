// The pictures `dovra shot --out` and `drive`'s `screenshot` write, whatever the named file
// is: a regular file or a new one is replaced whole, a link is written through and stays a
// link, a pipe is written into and stays a pipe, a folder is refused, and a name as long as a
// file name may be is written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// Draws the main menu, small, into `out` with one of the two commands.
testing::ProgramRun Draw(const TempFolder& home, bool drive, const fs::path& out) {
    std::vector<std::string> args = {"--data-dir", (home / "data").string()};
    if (!drive) {
        args.insert(args.end(), {"shot", "--screen", "MainMenu", "--size", "108x192", "--out", out.string()});
    } else {
        auto script = home / "script.txt";
        std::ofstream(script, std::ios::trunc) << "wait 1\nscreenshot " << out.string() << "\nquit\n";
        args.insert(args.end(), {"drive", "--script", script.string()});
    }
    return RunDovra(home.path, args);
}

struct Case {
    const char* name;
    // Makes what the output is named after in `home` and returns the name to give.
    std::function<fs::path(const TempFolder&)> make;
    bool written;
    // Checked after the run.
    std::function<void(const TempFolder&)> after;
};

TEST(OutputFiles, EachKindOfTargetIsWrittenOrRefusedAsItShouldBe) {
    const std::string longName = std::string(250, 'n') + ".png";  // 254 bytes: legal
    const Case cases[] = {
        {"a new file", [](const TempFolder& h) { return h / "new.png"; }, true,
         [](const TempFolder& h) { EXPECT_EQ(ReadAll(h / "new.png").substr(0, 8), kPngSignature); }},
        {"a regular file", [](const TempFolder& h) {
             std::ofstream(h / "old.png") << "old";
             return h / "old.png";
         },
         true, [](const TempFolder& h) { EXPECT_EQ(ReadAll(h / "old.png").substr(0, 8), kPngSignature); }},
        {"a name of 254 bytes", [&](const TempFolder& h) { return h / longName; }, true,
         [&](const TempFolder& h) { EXPECT_EQ(ReadAll(h / longName).substr(0, 8), kPngSignature); }},
        {"a link to a file in another folder", [](const TempFolder& h) {
             fs::create_directory(h / "elsewhere");
             std::ofstream(h / "elsewhere/target.png") << "old";
             fs::create_symlink("elsewhere/target.png", h / "link.png");
             return h / "link.png";
         },
         true,
         [](const TempFolder& h) {
             EXPECT_TRUE(fs::is_symlink(h / "link.png"));
             EXPECT_EQ(ReadAll(h / "elsewhere/target.png").substr(0, 8), kPngSignature);
         }},
        {"a link to a file not made yet", [](const TempFolder& h) {
             fs::create_symlink(h / "made.png", h / "ahead.png");
             return h / "ahead.png";
         },
         true,
         [](const TempFolder& h) {
             EXPECT_TRUE(fs::is_symlink(h / "ahead.png"));
             EXPECT_EQ(ReadAll(h / "made.png").substr(0, 8), kPngSignature);
         }},
        {"a folder", [](const TempFolder& h) {
             fs::create_directory(h / "folder.png");
             return h / "folder.png";
         },
         false, [](const TempFolder& h) { EXPECT_TRUE(fs::is_directory(h / "folder.png")); }},
    };
    for (bool drive : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (drive ? " (drive)" : " (shot)"));
            TempFolder home;
            fs::path out = c.make(home);
            auto run = Draw(home, drive, out);
            if (c.written) {
                EXPECT_EQ(run.exitCode, 0) << run.err;
            } else {
                EXPECT_NE(run.exitCode, 0);
                EXPECT_NE(run.err.find("it is a folder"), std::string::npos) << run.err;
            }
            c.after(home);
            for (const auto& entry : fs::directory_iterator(home.path))
                EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
        }
}

// A pipe (as a device would be) is written into, not replaced by a file of that name.
TEST(OutputFiles, APipeIsWrittenIntoAndStaysAPipe) {
    for (bool drive : {false, true}) {
        SCOPED_TRACE(drive ? "drive" : "shot");
        TempFolder home;
        fs::path pipe = home / "pipe.png";
        ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
        // Opened without waiting for a writer, and read until the run has ended and the
        // pipe is empty: a run that never opens the pipe leaves nothing hanging.
        int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        std::atomic<bool> ended = false;
        std::string received;
        std::thread reader([&] {
            char buffer[4096];
            for (;;) {
                bool last = ended;
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n > 0) received.append(buffer, static_cast<size_t>(n));
                else if (last) break;
                else std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        auto run = Draw(home, drive, pipe);
        ended = true;
        reader.join();
        close(fd);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(received.substr(0, 8), kPngSignature);
        EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

}  // namespace
}  // namespace dovra
