// The front ends when content, storage or the process itself misbehave: text that would
// drive the terminal, lines too long to wrap by rescanning, a store that can't be written,
// a choice without answers, and a process killed at random moments.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <chrono>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <sqlite3.h>
#include <unistd.h>
#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

#include "app/commands.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/text.h"
#include "story_copy.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::CopyWithFirstScene;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

TEST(TerminalText, WrapsAtSpacesWithinTheWidth) {
    struct Case {
        const char* text;
        size_t width;
        std::vector<std::string> want;
    };
    for (const auto& c : {Case{"one two three", 7, {"one two", "three"}}, Case{"abcdefghij", 4, {"abcd", "efgh", "ij"}},
                          Case{"ab cdefgh", 4, {"ab", "cdef", "gh"}}, Case{"one\n\ntwo", 10, {"one", "", "two"}},
                          Case{"čćž šđ", 3, {"čćž", "šđ"}}, Case{"four five", 4, {"four", "five"}}, Case{"", 5, {}}}) {
        EXPECT_EQ(WrapForTerminal(c.text, c.width), c.want) << c.text;
    }
}

// Ten megabytes without a space: each break is looked for only within the next line's width,
// so this takes as long as reading the text once (rescanning took minutes).
TEST(TerminalText, WrappingIsLinearInTheText) {
    std::string text(10 << 20, 'x');
    text += " end";
    auto lines = WrapForTerminal(text, 78);
    ASSERT_EQ(lines.size(), (10u << 20) / 78 + 1);
    for (const auto& l : lines) ASSERT_LE(CodePointCount(l), 78u);
    EXPECT_EQ(lines.back(), std::string((10 << 20) % 78, 'x') + " end");
}

TEST(TerminalText, ControlCharactersNeverReachTheTerminal) {
    struct Case {
        std::string text, want;
    };
    for (const auto& c : {Case{"\x1b]2;TITLE\x07", "\uFFFD]2;TITLE\uFFFD"}, Case{"a\tb\nc", "a b\nc"},
                          Case{"\xC2\x9B"
                               "31m",
                               "\uFFFD31m"},
                          Case{"\x7F", "\uFFFD"}, Case{"Ünïcode ок", "Ünïcode ок"}}) {
        EXPECT_EQ(ForTerminal(c.text), c.want) << c.text;
    }
}

class PlayFaults : public ::testing::Test {
protected:
    TempFolder home;
    fs::path data = home / "data";

    fs::path ContentWithScene(const std::string& sceneXml) {
        fs::path file = home / "scene.xml";
        std::ofstream(file, std::ios::trunc) << sceneXml;
        return CopyWithFirstScene(home, file);
    }
    testing::ProgramRun Play(const fs::path& content, const std::string& input) {
        return RunDovra(
            home.path,
            {"--content", content.string(), "--data-dir", data.string(), "play", "--chapter", "1", "--name", "Ana"},
            &input);
    }
};

// Escape sequences in a line and a ten-megabyte line without spaces: line-mode play prints
// neither raw, and goes through both.
TEST_F(PlayFaults, HostileTextIsPrintedHarmlessly) {
    std::string huge(10 << 20, 'w');
    fs::path content = ContentWithScene(
        "<scene><storyItem type=\"Narator\">"
        "<line actor=\"Narator\" emotion=\"Neutral\">Calm &#27;]2;PWNED&#7;&#27;[31m red</line>"
        "<line actor=\"Narator\" emotion=\"Neutral\">" +
        huge +
        "</line>"
        "<line actor=\"Narator\" emotion=\"Neutral\">After the long one.</line>"
        "</storyItem></scene>");
    auto run = Play(content, "\n\n\n\nq\n");
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_NE(run.out.find("Calm \uFFFD]2;PWNED\uFFFD\uFFFD[31m red"), std::string::npos) << run.out.substr(0, 400);
    EXPECT_NE(run.out.find("After the long one."), std::string::npos);
}

// A store that can't be written is reported before anything is played, never "Saved.".
TEST_F(PlayFaults, AStoreThatCantBeWrittenIsReportedBeforePlay) {
    fs::path content = ContentWithScene(ReadAll(testing::kAppFixtures / "one_answer_scene.xml"));
    auto first = Play(content, "\nq\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    fs::path store = data / "prefs.sqlite3";
    // Read-only for whoever runs the tests: permissions for a user, the immutable flag for root.
    bool readOnly = geteuid() != 0 ? std::system(("chmod a-w " + store.string()).c_str()) == 0
                                   : std::system(("chattr +i " + store.string() + " 2>/dev/null").c_str()) == 0;
    if (!readOnly) GTEST_SKIP() << "can't make a file read-only here";
    auto blocked = Play(content, "\nq\n");
    std::system(("chattr -i " + store.string() + " 2>/dev/null; chmod u+w " + store.string()).c_str());
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("dovra: progress can't be saved: can't write " + store.string() +
                               ": attempt to write a readonly database"),
              std::string::npos)
        << blocked.err;
    EXPECT_EQ(blocked.out.find("Saved."), std::string::npos);
    EXPECT_EQ(blocked.out.find("Narrator"), std::string::npos) << "nothing is played";
}

// A save that fails (the store locked by another program past the wait) says why and keeps
// its writes; the next save point writes them.
TEST_F(PlayFaults, AFailedSaveIsRetriedAtTheNextSavePoint) {
    Log::SetStderr(Log::StderrMode::Off);
    ASSERT_TRUE(Prefs::Open(data));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((data / "prefs.sqlite3").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Prefs::SetInt("currentLine", 7);
    EXPECT_FALSE(Prefs::Save());
    EXPECT_TRUE(Prefs::SaveError().starts_with("database is locked (another program is using ")) << Prefs::SaveError();
    EXPECT_TRUE(Prefs::HasPendingWrites());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(Prefs::Save());
    EXPECT_EQ(Prefs::SaveError(), "");
    ASSERT_TRUE(Prefs::Open(data));
    EXPECT_EQ(Prefs::GetInt("currentLine"), 7);
    Prefs::Close();
    Log::Reset();
}

// A choice without answers: the tester stops where nothing can be pressed and names it,
// instead of running to its limit with an error line a frame; play says so too.
TEST_F(PlayFaults, AChoiceWithoutAnswersStopsTheRunNamingWhere) {
    fs::path content = ContentWithScene(
        "<scene><storyItem type=\"Narator\"><line actor=\"Narator\" emotion=\"Neutral\">Before.</line></storyItem>"
        "<storyItem type=\"Choices\"><question actor=\"Narator\" emotion=\"Neutral\">Which way?</question>"
        "<storyItem index=\"0\"><line actor=\"Narator\" "
        "emotion=\"Neutral\">Never.</line></storyItem></storyItem></scene>");
    auto run = RunDovra(home.path, {"--content", content.string(), "--data-dir", data.string(), "autoplay",
                                    "--transcript", (home / "t.json").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("The story is stuck at chapter 1, scene_1, item 1, line 1 (Choices without answers)"),
              std::string::npos)
        << run.out;
    EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 10) << run.err.substr(0, 500);
    auto transcript = testing::ReadTranscript(home / "t.json");
    ASSERT_FALSE(transcript.empty());
    EXPECT_EQ(transcript.back()["reason"], "stuck");

    auto play = Play(content, "\n\n\n\n");
    EXPECT_EQ(play.exitCode, 1);
    EXPECT_NE(play.out.find("The story can't go on: at chapter 1, scene_1, item 1, line 1 (Choices without answers)"),
              std::string::npos)
        << play.out;
}

// A real process killed with SIGKILL at random moments, fifty times: each time the stored
// position is one the run saved whole (a scene change, all five values of one save), and the
// next run resumes on that line of that scene.
TEST_F(PlayFaults, KillDuringPlayLosesAtMostTheCurrentScene) {
    auto storedPosition = [&] {
        auto run = RunDovra(home.path, {"--data-dir", data.string(), "prefs", "list"});
        std::map<std::string, int> values;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            auto parts = Split(line, '\t');
            // The five numbers of the position (the line's identity beside them is text).
            if (parts.size() == 3 && parts[0].starts_with("current") && parts[1] == "int")
                values[parts[0]] = std::stoi(parts[2]);
        }
        return values;
    };
    // The bundled story without its detours to the flyby screens, so that runs play through
    // their scene changes to the end menu, chapter after chapter (the end of one opens the next).
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(content / "Dovra/XML/3/_usa")) {
        if (entry.path().extension() != ".xml") continue;
        std::string text = ReplaceAll(ReadAll(entry.path()), "#ShowOwlRibbonScene_On", "");
        std::ofstream(entry.path(), std::ios::trunc) << text;
    }
    fs::path detour = content / "Dovra/XML/1/_usa/scene_2.xml";
    std::string scene = ReplaceAll(ReadAll(detour), "#ShowOwlScene_On", "");
    std::ofstream(detour, std::ios::trunc) << scene;
    fs::path log = home / "dovra.log";
    // How long a whole run takes on this machine now, and how long until its first line is
    // shown: the kills come at random moments between the two (before the first line a kill
    // tests nothing, and the start is most of a short run's time).
    auto started = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    };
    fs::path timingTranscript = home / "timing.json";
    fs::path timingData = home / "timing";
    pid_t timing = fork();
    if (timing == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("HOME", home.path.c_str(), 1);
        execl(DOVRA_BINARY, DOVRA_BINARY, "--content", content.c_str(), "--data-dir", timingData.c_str(), "autoplay",
              "--transcript", timingTranscript.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    long long firstLineMs = -1;
    for (int status = 0; waitpid(timing, &status, WNOHANG) == 0;) {
        if (firstLineMs < 0 && ReadAll(timingTranscript).find("\"event\":\"line\"") != std::string::npos)
            firstLineMs = elapsedMs();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    long long runMs = std::max<long long>(elapsedMs(), 20);
    if (firstLineMs < 0 || firstLineMs >= runMs) firstLineMs = runMs / 2;
    std::mt19937 random(8);
    int killedMidRun = 0;
    int resumesSeen = 0;
    double pace = 1;
    for (int round = 0; round < 50; ++round) {
        auto before = storedPosition();
        fs::path transcript = home / ("t" + std::to_string(round) + ".json");
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            setenv("HOME", home.path.c_str(), 1);
            execl(DOVRA_BINARY, DOVRA_BINARY, "--content", content.c_str(), "--data-dir", data.c_str(), "--log-file",
                  log.c_str(), "autoplay", "--transcript", transcript.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // A resumed run has less of the story left than the whole run that was timed, and the
        // machine's load changes between rounds: kills in the first two thirds of the time
        // the story plays still come during play in most rounds.
        // The load changes between rounds too: the moments follow it, earlier after a round that
        // ended before its kill, later after one killed before its first line.
        auto delayMs = static_cast<long long>(
            pace * static_cast<double>(firstLineMs + random() % std::max<long long>(1, (runMs - firstLineMs) * 2 / 3)));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max<long long>(1, delayMs)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        killedMidRun += WIFSIGNALED(status);
        bool finished = !WIFSIGNALED(status);
        bool reachedALine = ReadAll(transcript).find("\"event\":\"line\"") != std::string::npos;
        if (finished) pace = std::max(0.2, pace * 0.7);
        else if (!reachedALine) pace = std::min(3.0, pace * 1.25);

        // The run resumed where the one before it was killed: its first line is the stored one.
        if (!before.empty())
            for (const auto& event : testing::ReadTranscript(transcript)) {
                if (event["event"] != "line") continue;
                ++resumesSeen;
                EXPECT_EQ(event["chapter"], before["currentChapter"]) << "round " << round;
                EXPECT_EQ(event["item"], before["currentStoryItem"]) << "round " << round;
                EXPECT_EQ(event["line"], before["currentLine"]) << "round " << round;
                break;
            }

        auto stored = storedPosition();
        if (stored.empty() && before.empty()) continue;  // killed before the first save of a new story
        ASSERT_EQ(stored.size(), 5u) << "round " << round;
        // Every save the runs made is in the log ("- chapter- scene - item - line"); a kill
        // between a save and its log line leaves a scene's start, which is what scene
        // changes store.
        std::string wanted = "INFO - " + std::to_string(stored["currentChapter"]) + "- " +
                             std::to_string(stored["currentScene"]) + " - " +
                             std::to_string(stored["currentStoryItem"]) + " - " + std::to_string(stored["currentLine"]);
        bool logged = ReadAll(log).find(wanted + "\n") != std::string::npos;
        bool sceneStart =
            stored["currentStoryItem"] == 0 && stored["currentLine"] == 0 && stored["currentAnswer"] == -1;
        EXPECT_TRUE(logged || sceneStart) << "round " << round << ": " << wanted;
        if (HasFailure()) break;
        // A run that got to its end left the story at a screen this program doesn't have:
        // start the story again, so the next kills come during play.
        if (finished) fs::remove_all(data);
    }
    EXPECT_GE(killedMidRun, 20) << "the kills came while the story played";
    EXPECT_GE(resumesSeen, 5) << "runs got as far as a line";
}

}  // namespace
}  // namespace dovra
