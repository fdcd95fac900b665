// `dovra play --watch` in a terminal: a saved edit of the scene file being played is read
// again and the story goes on from the line the player was on; a save that can't be read
// keeps the last good version playing and says why on the screen.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;
namespace fs = std::filesystem;

// The program on a pseudo-terminal of 100 columns by 40 rows, its screen read as text.
class TerminalRun {
public:
    explicit TerminalRun(const TempFolder& home, const std::vector<std::string>& args) {
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 40;
        pid = forkpty(&fd, nullptr, nullptr, &size);
        if (pid == 0) {
            setenv("HOME", home.path.c_str(), 1);
            setenv("XDG_DATA_HOME", (home / "xdg").c_str(), 1);
            setenv("TERM", "xterm", 1);
            std::vector<std::string> copies = args;
            std::string program = DOVRA_BINARY;
            std::vector<char*> argv{program.data()};
            for (auto& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0) close(fd);
    }
    void Type(const std::string& keys) { ASSERT_EQ(write(fd, keys.data(), keys.size()), ssize_t(keys.size())); }
    // Reads the screen until `text` has been drawn since `from` (an offset of Seen()), or
    // a generous time has passed.
    bool WaitFor(const std::string& text, size_t from, int seconds = 20) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Seen().find(text, from) != std::string::npos) return true;
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buf[65536];
                ssize_t n = read(fd, buf, sizeof buf);
                if (n <= 0) return Seen().find(text, from) != std::string::npos;
                raw.append(buf, size_t(n));
            }
        }
        return false;
    }
    // What has been drawn, without the terminal's control sequences.
    std::string Seen() const { return std::regex_replace(raw, std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), ""); }
    int Exit() {
        int status = 0;
        for (int i = 0; i < 400 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            pollfd p{fd, POLLIN, 0};
            char buf[65536];
            if (poll(&p, 1, 50) > 0 && read(fd, buf, sizeof buf) <= 0) usleep(50000);
        }
        exited = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int fd = -1;
    pid_t pid = -1;
    bool exited = false;
    std::string raw;
};

// A save as an editor that writes a new file and renames it over the old one makes it: the
// watch never sees the file half written.
void SaveAs(const fs::path& file, const std::string& text) {
    fs::path part = file;
    part += ".part";
    std::ofstream(part, std::ios::trunc) << text;
    fs::rename(part, file);
}

TEST(Watch, ASavedEditIsPlayedFromTheSameLineAndABrokenSaveIsShownAndLeftOut) {
    TempFolder home;
    fs::path story = home / "story", log = home / "log.txt";
    ASSERT_EQ(RunDovra(home.path, {"new", story.string()}).exitCode, 0);
    TerminalRun run(home, {"--content", story.string(), "--data-dir", (home / "data").string(), "--log-file",
                           log.string(), "play", "--terminal", "--watch", "--chapter", "1", "--name", "Tess"});
    // On to the player's first line of scene_1.
    const std::string mine = "I'm looking for a book. I only half remember it.";
    for (int i = 0; i < 10 && !run.WaitFor(mine, 0, 2); ++i) run.Type("\r");
    ASSERT_NE(run.Seen().find(mine), std::string::npos) << run.Seen();

    // A line put in before it, in its block: the same line again, found where it went.
    const fs::path scene = story / "Dovra/XML/1/_usa/scene_1.xml";
    const std::string good = ReadAll(scene);
    std::string edited = good;
    const std::string come = "<line actor=\"Wren\" emotion=\"Joy\">Come in";
    ASSERT_NE(edited.find(come), std::string::npos);
    edited.insert(edited.find(come), "<line actor=\"Wren\" emotion=\"Joy\">Hello there.</line>\n    ");
    SaveAs(scene, edited);
    const std::string found = "Saved line: found again in 1/_usa/scene_1 at item 1, line 2 (saved at item 1, line 1)";
    for (int i = 0; i < 600 && ReadAll(log).find(found) == std::string::npos; ++i) run.WaitFor("\x01", 0, 0), usleep(50000);
    EXPECT_NE(ReadAll(log).find(found), std::string::npos) << ReadAll(log);
    size_t mark = run.Seen().size();
    EXPECT_TRUE(run.WaitFor(mine, mark)) << run.Seen().substr(mark);

    // A save that can't be read: said on the screen, and the last good version plays on.
    mark = run.Seen().size();
    SaveAs(scene, edited.substr(0, edited.find(come) + 20));
    EXPECT_TRUE(run.WaitFor("The edited scene file can't be read", mark)) << run.Seen().substr(mark);
    EXPECT_TRUE(run.WaitFor("The last good version plays on.", mark)) << run.Seen().substr(mark);
    mark = run.Seen().size();
    const std::string question = "Then tell me the half you remember.";
    for (int i = 0; i < 4 && !run.WaitFor(question, mark, 2); ++i) run.Type("\r");
    EXPECT_NE(run.Seen().find(question, mark), std::string::npos) << run.Seen().substr(mark);
    run.Type("q");
    EXPECT_EQ(run.Exit(), 0);
}

// Line mode waits on each answer, with no frame that could look at the file.
TEST(Watch, LineModeIsRefused) {
    TempFolder home;
    std::string keys = "q\n";
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "play", "--watch", "--chapter", "1"}, &keys);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--watch needs the window or a terminal, not line mode"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace dovra
