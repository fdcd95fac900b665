/*
 * Checks how a StoryBook's cursor moves through chapters, scenes, items, lines and answers, and
 * what it gives at and beyond each end. Every test starts from the fixture story with the first
 * scene already read, sets a position directly and then steps with the GetNext calls. Moving at
 * one level resets the levels below it, and the positions are kept in Prefs as well as in the
 * book. Several getters also change or log state, so the order of calls within a test matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "story_fixture.h"

namespace dovra::testing {
namespace {

using Type = GlobalEnum::StoryItemType;
using Status = GlobalEnum::ChapterStatus;

// The fixture story with the cursor on chapter "1", scene "scene_1" read: items are a
// narrator block, a block of lines, a choice and a quest choice.
class Cursor : public StoryWorld {
protected:
    // Set anew by SetUp for each test. The tests don't delete it.
    StoryBook* book = nullptr;
    void SetUp() override {
        // The base fixture has to be set up before BuildBook can use it.
        StoryWorld::SetUp();
        book = &BuildBook();
        book->ReadCurrentScene();
    }
    // Puts the cursor on the choice, item 2, at its first line. The answer index -1 means that
    // nothing has been chosen yet.
    void GoToChoice() {
        book->SetCurrentStoryItem(2);
        book->SetCurrentLine(0);
        book->SetCurrentAnswerIndex(-1);
    }
};

// Before an answer is chosen, a choice has one line, its question. Stepping on gives none but
// still moves the line position to 1, as the last log line shows, and the type remains Choices.
TEST_F(Cursor, ChoiceWithoutAnswerShowsTheQuestionThenNothing) {
    GoToChoice();
    ASSERT_NE(book->GetCurrentLine(), nullptr);
    EXPECT_EQ(book->GetCurrentLine()->textLine, "Tea or coffee?");
    EXPECT_EQ(book->GetCurrentQuestion(), book->GetCurrentLine());
    EXPECT_EQ(book->GetNextLine(), nullptr);
    EXPECT_EQ(book->GetCurrentType(), Type::Choices);
    EXPECT_EQ(book->GetListAnswer()->size(), 3u);
    EXPECT_TRUE(Log::HasLine("currentStoryItem: 2"));
    EXPECT_TRUE(Log::HasLine("currentLine: 1"));
}

TEST_F(Cursor, AnswerLeadsToItsResponse) {
    GoToChoice();
    // Starts from a line position the response does not have, to show that SetAnswer sets it back
    // to 0.
    book->SetCurrentLine(3);
    auto actions = book->SetAnswer(1);
    EXPECT_THAT(ActionTexts(actions), ::testing::ElementsAre("NextScene_AnswerB", "Finished_1"));
    EXPECT_EQ(book->GetCurrentNumOfLine(), 0);
    EXPECT_EQ(book->GetCurrentAnswerIndex(), 1);
    EXPECT_EQ(book->GetCurrentType(), Type::Response);
    EXPECT_EQ(book->GetCurrentLine()->textLine, "Coffee it is.");
    EXPECT_EQ(book->GetNextLine()->textLine, "Strong, please.");
    EXPECT_EQ(book->GetNextLine(), nullptr);
}

TEST_F(Cursor, AnswerComesBackAfterTheItemsAreReadAgain) {
    GoToChoice();
    book->SetAnswer(1);
    book->GetNextLine();
    book->ClearAllStoryItems();
    book->ReadCurrentScene();
    EXPECT_EQ(book->GetCurrentType(), Type::Response);
    EXPECT_EQ(book->GetCurrentLine()->textLine, "Strong, please.");
}

// GetCurrentLine has a side effect: on a narrator block, which has no answers, it sets a leftover
// answer index back to -1. The index must therefore be read after the call.
TEST_F(Cursor, NarratorBlockForgetsTheAnswerIndex) {
    book->SetCurrentStoryItem(0);
    book->SetCurrentAnswerIndex(2);
    EXPECT_EQ(book->GetCurrentLine()->textLine, "The ferry bumps against the pier.");
    EXPECT_EQ(book->GetCurrentAnswerIndex(), -1);
    EXPECT_EQ(book->GetCurrentType(), Type::Narator);
}

TEST_F(Cursor, MovingResetsTheLowerPositions) {
    book->SetCurrentLine(1);
    book->SetCurrentAnswerIndex(1);
    StoryItem* item = book->GetNextStoryItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, Type::StoryLine);
    EXPECT_EQ(book->GetCurrentNumOfLine(), 0);
    EXPECT_EQ(book->GetCurrentAnswerIndex(), -1);

    // The scene has four items, 0 to 3, so 4 is the first position past them. The getters give no
    // item and no line there, and the type becomes TheEnd.
    book->SetCurrentStoryItem(4);
    EXPECT_EQ(book->GetCurrentStoryItem(), nullptr);
    EXPECT_TRUE(Log::HasLine("currentStoryItem >= tempScene.listStoryItems.Count"));
    EXPECT_EQ(book->GetCurrentType(), Type::TheEnd);
    EXPECT_EQ(book->GetCurrentLine(), nullptr);

    // Going to the next scene takes the item position from 4 back to 0. In the same way, the next
    // chapter below starts at scene 0 although the cursor stood at 2.
    StoryScene* next = book->GetNextScene();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->nameScene, "scene_2");
    EXPECT_EQ(book->GetCurrentNumOfStoryItem(), 0);

    book->SetCurrentScene(2);
    StoryChapter* chapter = book->GetNextChapter();
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->name, "2");
    EXPECT_EQ(book->GetCurrentNumOfScene(), 0);
}

// Leaving the last scene is how every chapter ends: no error line for it.
TEST_F(Cursor, LeavingTheLastSceneEndsTheChapterQuietly) {
    const auto scenes = static_cast<int32_t>(book->GetCurrentChapter()->listStoryScene.size());
    book->SetCurrentScene(scenes - 1);
    // Clears what was logged on the way here, so the count covers only GetNextScene.
    Log::ClearCapture();
    EXPECT_EQ(book->GetNextScene(), nullptr);
    EXPECT_EQ(Log::CountErrors(), 0);
    EXPECT_EQ(book->GetCurrentNumOfScene(), scenes);
}

// A position past the end is accepted by the setters and reported by the getters, each with its
// own error line. Negative positions must give no chapter and no line as well.
TEST_F(Cursor, PastTheEndGivesNone) {
    book->SetCurrentScene(9);
    Log::ClearCapture();
    EXPECT_EQ(book->GetCurrentScene(), nullptr);
    EXPECT_TRUE(Log::HasError("currentScene >= listStoryScene.Count"));
    book->ReadCurrentScene();
    EXPECT_TRUE(Log::HasError("THE END OF STORY!!!!"));
    EXPECT_EQ(book->GetCurrentType(), Type::TheEnd);

    book->SetCurrentChapter(7);
    EXPECT_EQ(book->GetCurrentChapter(), nullptr);
    EXPECT_TRUE(Log::HasError("currentChapter < listChapter.Count"));
    book->SetCurrentChapter(-1);
    book->SetCurrentScene(-3);
    EXPECT_EQ(book->GetCurrentChapter(), nullptr);
    EXPECT_EQ(book->GetCurrentLine(), nullptr);
}

// With twelve chapters, 12 is one past the last index and is kept, because that is where the
// cursor stands when the story is over. The next number, 13, resets the whole cursor to its start,
// and the reset is saved.
TEST_F(Cursor, ChapterNumberPastTheListResetsTheCursor) {
    std::vector<std::pair<std::string, std::vector<std::string>>> chapters;
    for (int i = 1; i <= 12; ++i) chapters.push_back({std::to_string(i), {"scene_1"}});
    StoryBook& twelve = MakeBook(chapters);
    twelve.SetCurrentChapter(12);
    twelve.SetCurrentScene(3);
    EXPECT_EQ(twelve.GetCurrentNumOfChapter(), 12);
    EXPECT_EQ(twelve.GetCurrentNumOfScene(), 3);
    twelve.SetCurrentChapter(13);
    EXPECT_EQ(twelve.GetCurrentNumOfChapter(), 0);
    EXPECT_EQ(twelve.GetCurrentNumOfScene(), 0);
    EXPECT_EQ(twelve.GetCurrentAnswerIndex(), -1);
    // The default 99 can't be mistaken for a saved value, so 0 here proves that the key was
    // written.
    EXPECT_EQ(Prefs::GetInt("currentChapter", 99), 0);
    EXPECT_EQ(Prefs::GetInt("currentAnswer", 99), -1);
}

// A state is saved under "ChapterStatus_" and the chapter's index, and only when the call has
// something to change. Chapter 0 writes nothing, Promotion and End chapters keep their state, and
// the index 17, which has no chapter, leaves no key.
TEST_F(Cursor, ChapterStateChangesAreSaved) {
    book->SetChaoterUnlock(book->listChapter[0]);
    EXPECT_FALSE(Prefs::HasKey("ChapterStatus_0"));
    book->SetChaoterUnlock(book->listChapter[2]);
    EXPECT_EQ(book->listChapter[2].state, Status::Unlock);
    EXPECT_EQ(Prefs::GetInt("ChapterStatus_2", -1), 0);

    book->SetChapterAvailable(1);
    EXPECT_EQ(book->listChapter[1].state, Status::Unlock);
    book->SetChapterAvailable(3);  // Promotion
    book->SetChapterAvailable(4);  // End
    EXPECT_EQ(book->listChapter[3].state, Status::Promotion);
    EXPECT_EQ(book->listChapter[4].state, Status::End);
    EXPECT_FALSE(Prefs::HasKey("ChapterStatus_4"));
    book->SetChapterStatus(17, Status::Unlock);
    EXPECT_FALSE(Prefs::HasKey("ChapterStatus_17"));
}

// The start rule is looked up on reading the scene, not on entering the chapter. The first call
// moves the index from 0 to 1; from then on a changed value has no effect.
TEST_F(Cursor, StartSceneIsAppliedWhileTheSceneIndexIsZero) {
    StoryBook& own = MakeBook({{"3", {"scene_8a", "scene_8b", "scene_9"}}});
    Prefs::SetString("NextScene_scene_7", "8b");
    EXPECT_EQ(own.GetCurrentScene()->nameScene, "scene_8b");
    EXPECT_EQ(own.GetCurrentNumOfScene(), 1);
    Prefs::SetString("NextScene_scene_7", "8a");
    EXPECT_EQ(own.GetCurrentScene()->nameScene, "scene_8b") << "no longer at 0, no check";
}

}  // namespace
}  // namespace dovra::testing
