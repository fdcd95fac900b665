// The bundled story drawn by `dovra shot` against committed reference pictures, and the
// window player under a display (Xvfb is started when there is none).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/picture.h"

using dovra::testing::ErrorLines;
using dovra::testing::RunDovra;
using dovra::testing::TempFolder;

namespace {

// Holds cases.txt and, beside it, one reference PNG for each case, found by the case's name.
const std::filesystem::path kReferences = DOVRA_FIXTURES "/render/reference";

// The name picks both the output file and the reference picture; the args go to `dovra shot` as
// they stand, ahead of the size and output options.
struct ShotCase {
    std::string name;
    std::vector<std::string> args;
};

// Reads one case per line: the first word is the name, the rest are arguments. For instance, a
// line "menu --screen MainMenu" would give the name "menu" and two arguments. Words are split at
// white space with no quoting, so an argument can't hold a space. A file that can't be opened
// gives an empty list, not an error.
std::vector<ShotCase> ReadCases() {
    std::vector<ShotCase> cases;
    std::ifstream in(kReferences / "cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ShotCase c;
        words >> c.name;
        for (std::string w; words >> w;) c.args.push_back(w);
        cases.push_back(std::move(c));
    }
    return cases;
}

// Pixels whose channels differ by more than a little (font smoothing, rounding) count as
// changed; a few of them are allowed.
int ChangedPixels(const dovra::Picture& a, const dovra::Picture& b) {
    // Counts a pixel once, by its largest difference in red, green or blue; alpha is left out.
    // Channels off by 10, 25 and 0 give 25 and count, while 24 would not. Both buffers are read at
    // offsets bounded by the first one alone, so the pictures must have equal dimensions.
    int changed = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
        int most = 0;
        for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(a.rgba[i + k] - b.rgba[i + k]));
        changed += most > 24;
    }
    return changed;
}

TEST(Screenshots, BundledStoryMatchesTheReferencePictures) {
    auto cases = ReadCases();
    // Without this a missing or emptied case list would let the loop run zero times and the test
    // pass.
    ASSERT_GE(cases.size(), 3u);
    for (const auto& c : cases) {
        // A fresh home for each case, so that nothing one run stores can change the next picture.
        TempFolder home;
        auto out = home / (c.name + ".png");
        std::vector<std::string> args = {"shot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), {"--size", "540x960", "--out", out.string()});
        auto run = RunDovra(home.path, args);
        ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
        EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{}) << c.name;
        auto got = dovra::LoadPng(out);
        auto want = dovra::LoadPng(kReferences / (c.name + ".png"));
        ASSERT_TRUE(got) << c.name;
        ASSERT_TRUE(want) << c.name << ": no reference; run tests/render/refresh-references.sh";
        // Sizes are asserted before the comparison, which relies on them being equal.
        ASSERT_EQ(got->width, want->width);
        ASSERT_EQ(got->height, want->height);
        int changed = ChangedPixels(*got, *want);
        // Half a percent of the picture may differ: 540 x 960 is 518400 pixels, so 2592 changed
        // ones pass and 2593 fail.
        if (changed > got->width * got->height / 200) {
            // The new picture is copied out of the case's temporary home so that it can be looked
            // at afterwards. Its name is fixed per case, hence the overwrite: copy_file would
            // otherwise fail on a picture kept from an earlier run. ADD_FAILURE doesn't leave the
            // test, so the remaining cases are still compared.
            auto kept = std::filesystem::temp_directory_path() / ("dovra-shot-" + c.name + ".png");
            std::filesystem::copy_file(out, kept, std::filesystem::copy_options::overwrite_existing);
            ADD_FAILURE() << c.name << ": " << changed << " pixels differ from the reference; the new picture is "
                          << kept.string() << " (if it is right, run tests/render/refresh-references.sh)";
        }
    }
}

// Each bad value must end the run with exit code 2 and a message that names the trouble; only a
// fragment is matched, so the rest of the wording may change.
TEST(Screenshots, ShotRefusesBadArguments) {
    TempFolder home;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const auto& c : {Case{{"shot", "--out", "x.png", "--size", "big"}, "--size is WIDTHxHEIGHT"},
                          Case{{"shot", "--out", "x.png", "--screen", "Nowhere"}, "no screen \"Nowhere\""},
                          Case{{"shot", "--out", "x.png", "--scene", "scene_99"}, "has no scene \"scene_99\""},
                          Case{{"shot", "--out", "x.png", "--lang", "_xx"}, "--lang takes"}}) {
        auto run = RunDovra(home.path, c.args);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// A display for the window: the one there is, or an Xvfb started for the test.
class Display {
public:
    // Leaves the name empty when no display can be had, which the tests take as their cue to skip.
    // An empty DISPLAY counts as none. When an existing display is used, pid stays -1 and the
    // destructor leaves that server alone.
    Display() {
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            name = d;
            return;
        }
        if (system("command -v Xvfb >/dev/null 2>&1") != 0) return;
        // Spreads test processes over :90 to :489 so that parallel runs seldom meet; process 1234
        // gets :124.
        std::string number = ":" + std::to_string(90 + getpid() % 400);
        pid = fork();
        // In the child, execlp returns only if it failed. _exit then ends the copy without running
        // the test program's exit handlers or flushing its buffered output a second time.
        if (pid == 0) {
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", number.c_str(), "-screen", "0", "720x1280x24", "-nolisten", "tcp", (char*)nullptr);
            _exit(127);
        }
        // The server's socket appearing is the sign that it is up; for :124 that is
        // /tmp/.X11-unix/X124. The wait is at most 50 x 100 ms, about five seconds.
        std::string socket = "/tmp/.X11-unix/X" + number.substr(1);
        for (int i = 0; i < 50 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (std::filesystem::exists(socket)) name = number;
    }
    ~Display() {
        // The check matters beyond tidiness: kill with -1 would signal every process this user may
        // signal. waitpid then reaps the server so that no zombie stays behind.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string name;
    pid_t pid = -1;
};

TEST(Window, OpensPlaysFramesAndSavesOnClose) {
    Display display;
    if (display.name.empty()) GTEST_SKIP() << "no display and no Xvfb to start one (setup.sh installs xvfb)";
    TempFolder home;
    // Copied into a string because setenv may invalidate what getenv returned. An unset and an
    // empty DISPLAY both become "", and both are restored as unset.
    std::string old = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.name.c_str(), 1);
    auto data = (home / "data").string();
    // In the sanitizer build, the X server connection and the runtime's own bookkeeping for
    // it keep blocks that no stack of ours reaches; the headless tests check the same drawing
    // code for leaks.
    std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    setenv("LSAN_OPTIONS", ("detect_leaks=0:" + leakOptions).c_str(), 1);
    auto run = RunDovra(home.path,
                        {"--data-dir", data, "play", "--window", "--chapter", "1", "--name", "Ana", "--frames", "90"});
    setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
    if (old.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", old.c_str(), 1);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{});
    // "no window" is part of the notice printed on falling back to the terminal, so its absence
    // shows that the window really opened.
    EXPECT_EQ(run.err.find("no window"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("Saved."), std::string::npos) << run.out;
    // Closing saved the place, as going to the background does.
    auto saved = RunDovra(home.path, {"--data-dir", data, "prefs", "get", "myname"});
    // A second process reads the name back from the same data folder, so it must have reached the
    // disk and not just the first run's memory.
    EXPECT_EQ(saved.out, "Ana\n");
}

// Once the window plays, a file-size limit makes every write fail (as a full disk does):
// closing it never says "Saved.", says why, and the run exits 1.
TEST(Window, ClosingItWhenTheSaveFailsSaysSoAndExitsNonZero) {
    Display display;
    if (display.name.empty()) GTEST_SKIP() << "no display and no Xvfb to start one (setup.sh installs xvfb)";
    TempFolder home;
    std::string old = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", display.name.c_str(), 1);
    std::string leakOptions = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    setenv("LSAN_OPTIONS", ("detect_leaks=0:" + leakOptions).c_str(), 1);
    // The story's first line being typed: the window is up and the start-up checks are over.
    auto run = dovra::testing::RunLive(
        home.path,
        {"-v", "--data-dir", (home / "data").string(), "play", "--window", "--chapter", "1", "--name", "Ana",
         "--frames", "120"},
        "IEnumerator ShowText",
        [](pid_t pid) {
            // Only the soft limit drops to zero, and it is set from outside on the running
            // process. A write that would grow a file then raises SIGXFSZ, which kills a process
            // by default, or fails with EFBIG if the signal is ignored or handled.
            rlimit none{0, RLIM_INFINITY};
            prlimit(pid, RLIMIT_FSIZE, &none, nullptr);
        },
        "");
    setenv("LSAN_OPTIONS", leakOptions.c_str(), 1);
    if (old.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", old.c_str(), 1);
    // Ending by a signal would mean the size limit killed the program before it could report the
    // failed save.
    EXPECT_FALSE(run.signalled) << run.out;
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.out.find("Saved."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Progress NOT saved: disk I/O error (File too large)"), std::string::npos) << run.out;
}

TEST(Window, WithoutADisplayFallsBackToTheTerminalWithOneLine) {
    TempFolder home;
    std::string old = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    setenv("DISPLAY", ":4242", 1);  // nothing listens there
    // Input for the terminal player that takes over: one line, so the run doesn't wait at a
    // keyboard.
    std::string input = "q\n";
    auto run = RunDovra(home.path,
                        {"--data-dir", (home / "data").string(), "play", "--window", "--chapter", "1", "--name", "Ana"},
                        &input);
    if (old.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", old.c_str(), 1);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The notice has to be in the error output and yet not be counted by ErrorLines: a missing
    // display is reported but is no error. The story text in the normal output shows that play
    // went on.
    EXPECT_NE(run.err.find("dovra: no window ("), std::string::npos) << run.err;
    EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{});
    EXPECT_NE(run.out.find("The ferry bumps"), std::string::npos) << run.out;
}

}  // namespace
