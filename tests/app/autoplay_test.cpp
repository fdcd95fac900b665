// The bundled first chapter played end to end by the auto-play tester, through the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "story_copy.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

using testing::ErrorLines;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

struct ChapterRun {
    std::vector<Json> transcript;
    std::map<std::string, std::string> prefs;  // key -> value, from `dovra prefs list`
    int exitCode = -1;
    std::string err;
};

ChapterRun AutoplayChapterOne(const TempFolder& home, const std::string& name) {
    ChapterRun run;
    std::string data = (home / "data").string();
    std::string file = (home / "transcript.jsonl").string();
    auto program =
        RunDovra(home.path, {"--data-dir", data, "autoplay", "--name", name, "--chapter", "1", "--transcript", file});
    run.exitCode = program.exitCode;
    run.err = program.err;
    std::istringstream lines(ReadAll(file));
    for (std::string line; std::getline(lines, line);) run.transcript.push_back(Json::parse(line));
    std::istringstream rows(RunDovra(home.path, {"--data-dir", data, "prefs", "list"}).out);
    for (std::string row; std::getline(rows, row);) {
        auto cols = row.find('\t');
        auto last = row.rfind('\t');
        if (cols != std::string::npos) run.prefs[row.substr(0, cols)] = row.substr(last + 1);
    }
    return run;
}

std::vector<Json> Events(const ChapterRun& run, const std::string& kind) {
    std::vector<Json> out;
    for (const auto& e : run.transcript)
        if (e["event"] == kind) out.push_back(e);
    return out;
}

TEST(Autoplay, BothTestersFinishChapterOneOnTheirOwnBranch) {
    struct Case {
        const char* name;
        int chosen;
        const char* nextScene;
        const char* branchScene;
    };
    for (auto c : {Case{"SelfDrive1", 0, "3a", "scene_3a"}, Case{"SelfDrive2", 1, "3b", "scene_3b"}}) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        ChapterRun run = AutoplayChapterOne(home, c.name);
        EXPECT_EQ(run.exitCode, 0);
        // A successful run of the bundled story prints no error line.
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
        ASSERT_FALSE(run.transcript.empty());

        // The run ends where the story leaves for the end menu.
        const Json& end = run.transcript.back();
        EXPECT_EQ(end["event"], "end");
        EXPECT_EQ(end["reason"], "screen");
        EXPECT_EQ(end["screen"], "EndMenu");
        EXPECT_EQ(run.transcript.front(), Json({{"event", "screen"}, {"name", "scene_Template"}}));

        // One choice, answered with the tester's answer; the lines are what the screen showed.
        auto answers = Events(run, "answers");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0]["question"], "What should we do first?");
        EXPECT_EQ(answers[0]["answers"].size(), 2u);
        auto chosen = Events(run, "chosen");
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0]["index"], c.chosen);
        bool branchPlayed = false;
        for (const auto& line : Events(run, "line")) {
            EXPECT_FALSE(line["text"].get<std::string>().empty());
            EXPECT_EQ(line["text"].get<std::string>().find("****"), std::string::npos);  // names put in
            branchPlayed |= line["scene"] == c.branchScene;
        }
        EXPECT_TRUE(branchPlayed);

        // What the path stored: its branch, the finished chapter, the cursor on the next chapter.
        EXPECT_EQ(run.prefs["NextScene_scene_2"], c.nextScene);
        EXPECT_EQ(run.prefs["Finished_1"], "End");
        EXPECT_EQ(run.prefs["currentChapter"], "1");
        EXPECT_EQ(run.prefs["myname"], c.name);
    }
}

TEST(Autoplay, NarratorLinesCarryTheNamePlateAndRigLinesDoNot) {
    TempFolder home;
    ChapterRun run = AutoplayChapterOne(home, "SelfDrive1");
    EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{});
    auto lines = Events(run, "line");
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0]["actor"], "Narator");
    EXPECT_EQ(lines[0]["name"], "Narrator");
    EXPECT_EQ(lines[0]["scene"], "scene_1");
    EXPECT_EQ(lines[2]["actor"], "Me");
    EXPECT_EQ(lines[2]["name"], "");
    EXPECT_NE(lines[2]["text"].get<std::string>().find("Smell that"), std::string::npos);
}

TEST(Autoplay, RefusesAChapterThatCantBePlayed) {
    TempFolder home;
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "autoplay", "--chapter", "2"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("chapter 2 is locked until chapter 1 is played to its end"), std::string::npos) << run.err;
}

// A story screen that can't be built ends the run with a clear line naming the file and
// the byte of the fault, and a failing status; it is never taken for a screen not built yet.
TEST(Autoplay, BrokenStoryScreenEndsTheRunWithTheFault) {
    TempFolder home;
    std::filesystem::copy(DOVRA_DEFAULT_CONTENT, home / "content", std::filesystem::copy_options::recursive);
    std::ofstream(home / "content/Dovra/Screens/scene_Template.json") << R"({"roots": [{"name": "Canvas", )";
    auto run = RunDovra(home.path,
                        {"--content", (home / "content").string(), "--data-dir", (home / "data").string(), "autoplay"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("The screen scene_Template couldn't be built"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("JSON error at byte 30"), std::string::npos) << run.out;
}

TEST(Play, LineModePlaysFromStdinAndSavesOnQuit) {
    TempFolder home;
    std::string data = (home / "data").string();
    // Two lines, then quit: the cursor is saved where the player stopped.
    int in = open((home / "in.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(write(in, "\n\nq\n", 4), 4);
    close(in);
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open((home / "in.txt").c_str(), O_RDONLY);
        dup2(fd, STDIN_FILENO);
        execl("/bin/sh", "sh", "-c",
              (std::string(DOVRA_BINARY) + " --data-dir " + data + " play --chapter 1 --name Lena > " +
               (home / "out.txt").string() + " 2>" + (home / "err.txt").string())
                  .c_str(),
              nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string out = ReadAll(home / "out.txt");
    EXPECT_EQ(ReadAll(home / "err.txt").find("ERROR"), std::string::npos) << ReadAll(home / "err.txt");
    EXPECT_NE(out.find("Narrator: The ferry bumps softly"), std::string::npos);
    EXPECT_NE(out.find("Saved."), std::string::npos);
    auto prefs = RunDovra(home.path, {"--data-dir", data, "prefs", "list"}).out;
    EXPECT_NE(prefs.find("currentStoryItem\tint\t1"), std::string::npos);
    // The name given on the command line is the player's name in the story, and stays.
    EXPECT_NE(out.find("Lena steps onto"), std::string::npos);
    EXPECT_NE(prefs.find("myname\ttext\tLena"), std::string::npos);
}

TEST(Autoplay, RandomPlayRepeatsItsSeedAndSumsUpSeveralRuns) {
    // Chapter 2 has a choice of three answers and one of two: six paths.
    auto transcriptOf = [](uint32_t seed) {
        TempFolder home;
        std::string file = (home / "t.jsonl").string();
        std::string data = (home / "data").string();
        RunDovra(home.path, {"--data-dir", data, "prefs", "set", "ChapterStatus_1", "0", "--int"});
        auto run = RunDovra(home.path, {"--data-dir", data, "autoplay", "--random", std::to_string(seed), "--chapter",
                                        "2", "--transcript", file});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{});
        std::string t = ReadAll(file);
        // Simulated times aside, the transcript is the path.
        std::string path;
        std::istringstream lines(t);
        for (std::string line; std::getline(lines, line);) {
            Json j = Json::parse(line);
            j.erase("t");
            path += j.dump() + "\n";
        }
        return path;
    };
    std::string first = transcriptOf(11);
    EXPECT_NE(first.find("\"chosen\""), std::string::npos);
    EXPECT_EQ(transcriptOf(11), first);
    bool someSeedDiffers = false;
    for (uint32_t seed = 12; seed < 16 && !someSeedDiffers; ++seed) someSeedDiffers = transcriptOf(seed) != first;
    EXPECT_TRUE(someSeedDiffers);

    TempFolder home;
    std::string data = (home / "data").string();
    auto runs = RunDovra(home.path, {"--data-dir", data, "autoplay", "--random", "1", "--runs", "3", "--chapter", "1"});
    EXPECT_EQ(runs.exitCode, 0) << runs.err;
    EXPECT_EQ(ErrorLines(runs.err), std::vector<std::string>{});
    EXPECT_NE(runs.out.find("Scenes reached in 3 runs:"), std::string::npos) << runs.out;
    EXPECT_NE(runs.out.find("chapter 1  scene_2  3 runs"), std::string::npos) << runs.out;
    EXPECT_NE(runs.out.find("3 runs: The chapter is over"), std::string::npos) << runs.out;
    // The runs saved nothing: the data folder holds no position.
    EXPECT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "get", "currentScene"}).exitCode, 1);
}

// Several runs without a transcript are played by the story runner alone, with no story
// screen; with a transcript each is played on the screen. Both report the same scenes and
// endings for the same seeds: the branches of chapter 2, the lighthouse flyby of chapter 1
// and of a scene of its own (the story comes back by itself), a detour to the avatar
// editor (where the tester presses nothing), a choice of one answer, a choice of none
// (stuck), and a line by a speaker the book doesn't cast (read in the common text panel,
// said so, and the story goes on).
TEST(Autoplay, SeveralRunsWithoutTheScreenReachWhatTheScreenReaches) {
    struct Case {
        const char* what;
        const char* scene;  // a fixture for chapter 1's only scene; nullptr: the bundled story
        const char* chapter;
        int exitCode;
    };
    for (auto c : {Case{"chapter 1", nullptr, "1", 0}, Case{"chapter 2", nullptr, "2", 0},
                   Case{"speaker not in the cast", "stuck_scene.xml", "1", 0}, Case{"avatar editor", "detour_scene.xml", "1", 1},
                   Case{"flyby", "flyby_scene.xml", "1", 0}, Case{"one answer", "one_answer_scene.xml", "1", 0},
                   Case{"no answers", "no_answers_scene.xml", "1", 1}}) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        std::vector<std::string> content;
        if (c.scene) content = {"--content", testing::CopyWithFirstScene(home, testing::kAppFixtures / c.scene).string()};
        auto runs = [&](bool onScreen) {
            std::string data = (home / (onScreen ? "screen" : "runner")).string();
            std::vector<std::string> args = content;
            for (std::string a : {"--data-dir", data.c_str(), "prefs", "set", "ChapterStatus_1", "0", "--int"})
                args.push_back(a);
            RunDovra(home.path, args);
            args = content;
            for (std::string a : {"--data-dir", data.c_str(), "autoplay", "--random", "20", "--runs", "6", "--chapter", c.chapter})
                args.push_back(a);
            if (onScreen) {
                args.push_back("--transcript");
                args.push_back((home / "t.jsonl").string());
            }
            return RunDovra(home.path, args);
        };
        auto byRunner = runs(false), onScreen = runs(true);
        EXPECT_EQ(byRunner.exitCode, c.exitCode) << byRunner.out << byRunner.err;
        EXPECT_EQ(onScreen.exitCode, c.exitCode) << onScreen.out << onScreen.err;
        EXPECT_EQ(byRunner.out, onScreen.out);
        EXPECT_EQ(ErrorLines(byRunner.err), ErrorLines(onScreen.err));
        EXPECT_NE(byRunner.out.find("Scenes reached in 6 runs:"), std::string::npos) << byRunner.out;
    }
}

}  // namespace
}  // namespace dovra
