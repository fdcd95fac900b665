// `dovra jump` moves the saved story position as the test panel does, or says why not.
#include <gtest/gtest.h>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

using testing::ProgramRun;
using testing::RunDovra;
using testing::TempFolder;

ProgramRun Dovra(const TempFolder& home, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data-dir", (home / "data").string()});
    return RunDovra(home.path, args);
}

// The cursor the main menu would build from the store (the saved line's identity applied).
Json Cursor(const TempFolder& home) {
    ProgramRun run = Dovra(home, {"inspect", "book"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return Json::parse(run.out)["cursor"];
}

Json At(int chapter, int scene, int item) {
    return {{"currentChapter", chapter},
            {"currentScene", scene},
            {"currentStoryItem", item},
            {"currentLine", 0},
            {"currentAnswerIndex", -1}};
}

TEST(Jump, LandsOnTheSceneAndItemAndTheStoryResumesThere) {
    TempFolder home;
    // A player's place, saved with its line, in scene_1.
    std::string keys = "\n\n\nq\n";
    ProgramRun played = RunDovra(
        home.path, {"--data-dir", (home / "data").string(), "play", "--terminal", "--chapter", "1", "--name", "Tess"},
        &keys);
    ASSERT_EQ(played.exitCode, 0) << played.err;
    ASSERT_NE(Dovra(home, {"prefs", "get", "currentLineId"}).out.find("scene_1#"), std::string::npos);
    ProgramRun first = Dovra(home, {"jump", "1", "scene_1", "3"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(Cursor(home), At(0, 0, 3));
    // Each jump replaces the saved line too, or that line would pull the cursor back to it.
    ProgramRun second = Dovra(home, {"jump", "1", "1", "1"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("chapter 1, scene_2, story item 1"), std::string::npos) << second.out;
    EXPECT_EQ(Cursor(home), At(0, 1, 1));

    // A locked chapter is a jump like any other; the note says how to start it.
    ProgramRun locked = Dovra(home, {"jump", "2", "scene_5"});
    ASSERT_EQ(locked.exitCode, 0) << locked.err;
    EXPECT_EQ(Cursor(home), At(1, 1, 0));
    EXPECT_NE(locked.out.find("not open yet"), std::string::npos) << locked.out;
}

TEST(Jump, PlacesTheStoryDoesNotHaveAreOneLineAndNoMove) {
    TempFolder home;
    ASSERT_EQ(Dovra(home, {"jump", "1", "scene_2", "1"}).exitCode, 0);
    const std::string before = Dovra(home, {"prefs", "list"}).out;
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c :
         {Case{{"jump", "9", "0"}, "no chapter 9"}, Case{{"jump", "0", "0"}, "no chapter 0"},
          Case{{"jump", "--", "-2147483648", "0"}, "no chapter -2147483648"},
          Case{{"jump", "1", "scene_99"}, "no scene \"scene_99\""}, Case{{"jump", "1", "4"}, "no scene 4"},
          Case{{"jump", "1", "scene_4"}, "no scene \"scene_4\""},
          Case{{"jump", "1", "scene_1", "6"}, "no story item 6"},
          Case{{"jump", "1", "scene_1", "-1"}, "no story item -1"}}) {
        ProgramRun run = Dovra(home, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(Dovra(home, {"prefs", "list"}).out, before) << c.says;
    }
}

}  // namespace
}  // namespace dovra
