/*
 * Checks that a saved reading position still leads to the same line after the story's content has
 * been edited. SaveAt writes the unedited story, moves the cursor and saves; a test then rewrites
 * the content with WriteWith, and BuildBook restores the cursor. If the line is found elsewhere in
 * its scene the cursor follows it, if not it goes to the start of the scene, and if the scene is
 * gone, to the start of the chapter. An identity that cannot be used leaves the stored numbers in
 * force.
 */
#include "story/saved_line.h"
#include "story/session.h"
#include "story_writer.h"

namespace dovra::testing {
namespace {

// A save made on one line of scene_2, the story edited, the story read again.
class SavedLineTest : public WrittenStory {
protected:
    static constexpr const char* kSaved = "Fourth, the saved one.";

    // scene_2: [opening items] a narrator block, a block whose line `target` follows
    // `before`, then a choice.
    static std::string Scene2(const std::string& before = Line("Third."), const std::string& target = kSaved,
                              const std::string& opening = "") {
        return opening + "<storyItem type=\"Narator\">" + Line("First.") + Line("Second.") + "</storyItem>" +
               "<storyItem type=\"StoryLine\">" + before + Line(target) + Line("Fifth.") + "</storyItem>" +
               Choice({"", ""});
    }
    // Without scene_2, scene_3 moves up to index 1. A cursor restored by number alone would then
    // land on "Closing.", which the deleted-scene case rules out.
    void WriteWith(const std::string& scene2, bool keepScene2 = true) {
        std::vector<SceneSpec> scenes{{"scene_1", Block("Opening.")}};
        if (keepScene2) scenes.push_back({"scene_2", scene2});
        scenes.push_back({"scene_3", Block("Closing.")});
        WriteStory({{"1", scenes}});
    }
    // Saves the cursor at scene_2, item, line (and answer, for a response line).
    void SaveAt(int item, int line, int answer = -1) {
        WriteWith(Scene2());
        StoryBook& book = BuildBook();
        book.SetCurrentScene(1);
        book.SetCurrentStoryItem(item);
        book.SetCurrentLine(line);
        book.SetCurrentAnswerIndex(answer);
        // The scene is read before saving so that the line under the cursor is loaded when its
        // identity is stored.
        book.ReadCurrentScene();
        Session::Current().globals.SaveCurrentProgress();
    }
    static std::vector<std::string> SavedLineLogs() {
        std::vector<std::string> out;
        // The search text leaves out the first letter, so it matches "Saved line" and "saved line"
        // alike.
        for (const auto& l : Log::Captured())
            if (l.message.find("aved line") != std::string::npos) out.push_back(l.message);
        return out;
    }
};

TEST_F(SavedLineTest, ResumesAtTheSameLineAfterAnEdit) {
    struct Case {
        const char* what;
        std::string scene2;  // "" : the scene is deleted from the story book
        int scene, item, line;
        const char* text;     // the line shown on resuming
        const char* logSays;  // nullptr: no log line
    };
    const Case cases[] = {
        {"no edit", Scene2(), 1, 1, 1, kSaved, nullptr},
        {"a line inserted before", Scene2(Line("Third.") + Line("New.")), 1, 1, 2, kSaved, "found again"},
        {"a block inserted before", Scene2(Line("Third."), kSaved, Block("New.")), 1, 2, 1, kSaved, "found again"},
        {"a line deleted before", Scene2(""), 1, 1, 0, kSaved, "found again"},
        {"the line reworded", Scene2(Line("Third."), "Fourth, said otherwise."), 1, 0, 0, "First.",
         "start of the scene"},
        {"the scene deleted", "", 0, 0, 0, "Opening.", "start of the chapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from clean process state and an empty store in memory, so a position
        // saved by the previous case cannot leak in.
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        Prefs::OpenInMemory();
        SaveAt(1, 1);
        WriteWith(c.scene2, !c.scene2.empty());
        Log::ClearCapture();
        StoryBook& book = BuildBook();
        EXPECT_EQ(book.GetCurrentNumOfScene(), c.scene);
        EXPECT_EQ(book.GetCurrentNumOfStoryItem(), c.item);
        EXPECT_EQ(book.GetCurrentNumOfLine(), c.line);
        // Collected before ReadCurrentScene, so the count covers only what BuildBook logged while
        // restoring the cursor.
        auto logs = SavedLineLogs();
        book.ReadCurrentScene();
        ASSERT_NE(book.GetCurrentLine(), nullptr);
        EXPECT_EQ(book.GetCurrentLine()->textLine, c.text);
        if (!c.logSays) {
            EXPECT_TRUE(logs.empty());
        } else {
            ASSERT_EQ(logs.size(), 1u);
            EXPECT_THAT(logs[0], ::testing::HasSubstr(c.logSays));
        }
    }
}

TEST_F(SavedLineTest, AResponseLineIsFoundWithItsAnswer) {
    SaveAt(2, 0, 1);  // "Answered 1", the response of the second answer
    WriteWith(Scene2(Line("Third."), kSaved, Block("New.")));
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.GetCurrentNumOfStoryItem(), 3);
    EXPECT_EQ(book.GetCurrentAnswerIndex(), 1);
    book.ReadCurrentScene();
    ASSERT_NE(book.GetCurrentLine(), nullptr);
    EXPECT_EQ(book.GetCurrentLine()->textLine, "Answered 1");
}

TEST_F(SavedLineTest, ADamagedIdentityIsIgnoredWithOneLine) {
    SaveAt(1, 1);
    WriteWith(Scene2(Line("Third.") + Line("New.")));  // the identity would move the cursor
    // The first value lacks the identity's shape, the second has no hex digits after the "#", and
    // the third is well formed but names chapter 7, which this story does not have.
    for (const char* damaged : {"garbage", "1/_usa/scene_2#nothex", "7/_usa/scene_2#0123456789abcdef"}) {
        SCOPED_TRACE(damaged);
        Prefs::SetString(SavedLine::kKey, damaged);
        Log::ClearCapture();
        StoryBook& book = BuildBook();
        EXPECT_EQ(book.GetCurrentNumOfScene(), 1);
        EXPECT_EQ(book.GetCurrentNumOfStoryItem(), 1);
        EXPECT_EQ(book.GetCurrentNumOfLine(), 1);
        EXPECT_EQ(SavedLineLogs().size(), 1u);
    }
}

}  // namespace
}  // namespace dovra::testing
