/*
 * Finds out which scene comes next, or which one a chapter starts with, from answers stored in
 * Prefs under "NextScene_" plus a scene's name. Each case makes a book of one chapter, stores
 * answers and compares the index that comes back; an index equal to the number of scenes means the
 * chapter is over. The stored word "Check" sends the decision to the answer of an earlier scene,
 * through the built-in tables or, where the book has them, its own branching rules. Answers
 * outlive a book, so the tables clear Prefs before each case.
 */
#include <gtest/gtest.h>

#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

class Branching : public StoryWorld {
protected:
    // A chapter of `count` scenes named scene_1.. with `name` at position `at`.
    StoryBook& ChapterWith(const std::string& chapter, const std::string& name, int at, int count = 12) {
        // The other scenes are called scene_x0, scene_x1 and so on, names that no row uses. The
        // default of 12 gives indexes 0 to 11, just enough for the largest index in the check
        // table.
        std::vector<std::string> scenes;
        for (int i = 0; i < count; ++i) scenes.push_back(i == at ? name : "scene_x" + std::to_string(i));
        StoryBook& book = MakeBook({{chapter, scenes}});
        book.SetCurrentScene(at);
        return book;
    }
};

TEST_F(Branching, CheckTable) {
    struct Case {
        const char* scene;
        const char* lookedAt;
        const char* value;  // nullptr: no value stored for lookedAt
        int want;           // -1: the next scene in order
    };
    // The wanted numbers are places in the chapter, not steps from the cursor: scene_34 stands at
    // 5 and goes back to 2 or 1. A stored value that matches no answer takes the row's fallback,
    // and case counts: for scene_43 "17b" gives 7 but "17B" gives 6.
    const Case cases[] = {
        {"scene_22", "scene_16", "17b", 4},      {"scene_22", "scene_16", "AnswerC", 3},
        {"scene_41", "scene_16", "17b", 4},      {"scene_41", "scene_16", "8b", 3},
        {"scene_30", "scene_16", "17b", 5},      {"scene_36", "scene_16", "AnswerA", 4},
        {"scene_34", "scene_16", "17b", 2},      {"scene_34", "scene_16", "x", 1},
        {"scene_43", "scene_16", "17b", 7},      {"scene_43", "scene_16", "17B", 6},
        {"scene_50", "scene_16", "17b", 6},      {"scene_50", "scene_16", "AnswerB", 5},
        {"scene_56", "scene_54", "AnswerC", 6},  {"scene_56", "scene_54", "AnswerB", 5},
        {"scene_56", "scene_54", "AnswerA", 4},  {"scene_56", "scene_54", nullptr, -1},
        {"scene_61", "scene_54", "AnswerC", 9},  {"scene_61", "scene_54", "AnswerB", 8},
        {"scene_61", "scene_54", "17b", 7},      {"scene_66", "scene_54", "AnswerC", 4},
        {"scene_72", "scene_54", "AnswerB", 3},  {"scene_72", "scene_54", "AnswerA", 2},
        {"scene_69", "scene_54", "AnswerC", 11}, {"scene_69", "scene_54", "AnswerB", 10},
        {"scene_69", "scene_54", "answerC", 9},  {"scene_82", "scene_54", "AnswerC", 3},
        {"scene_82", "scene_54", "AnswerB", 2},  {"scene_82", "scene_54", "", 1},
        {"scene_85", "scene_54", "AnswerC", 10}, {"scene_85", "scene_54", "AnswerB", 9},
        {"scene_85", "scene_54", "AnswerA", 8},  {"scene_22", "scene_16", nullptr, -1},
        {"scene_23", "scene_16", "17b", -1},  // no row
    };
    // With the cursor at 5, the next scene in order is 6, which is what a want of -1 stands for.
    const int at = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " with " + c.lookedAt + " = " + (c.value ? c.value : "none"));
        Prefs::DeleteAll();
        ChapterWith("5", c.scene, at);
        // The current scene must hold "Check" for the table to be asked at all; the answer itself
        // is stored under the other scene's name.
        Prefs::SetString(std::string("NextScene_") + c.scene, "Check");
        if (c.value) Prefs::SetString(std::string("NextScene_") + c.lookedAt, c.value);
        EXPECT_EQ(Session::Current().globals.GetNextScene(), c.want < 0 ? at + 1 : c.want);
    }
}

TEST_F(Branching, JumpsAndAnswers) {
    struct Case {
        const char* value;  // stored for the current scene; nullptr: none
        int want;
    };
    // Chapter: scene_15, scene_16, scene_17a, scene_18, scene_17b; the cursor on scene_16.
    const Case cases[] = {
        {nullptr, 2},   {"17b", 4},     {"17a", 2}, {"AnswerA", 2},
        {"AnswerB", 2}, {"AnswerC", 2}, {"99", 5},  // names no scene: the chapter's scene count ends it
        {"15", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "none");
        Prefs::DeleteAll();
        StoryBook& book = MakeBook({{"4", {"scene_15", "scene_16", "scene_17a", "scene_18", "scene_17b"}}});
        book.SetCurrentScene(1);
        if (c.value) Prefs::SetString("NextScene_scene_16", c.value);
        EXPECT_EQ(Session::Current().globals.GetNextScene(), c.want);
    }
}

TEST_F(Branching, NextSceneOfTheCursorEndsTheChapterOnAnUnknownName) {
    StoryBook& book = MakeBook({{"4", {"scene_15", "scene_16"}}});
    book.SetCurrentScene(1);
    // The value is stored for the scene under the cursor, so the cursor has to be set first.
    Session::Current().globals.SetNextScene("404");
    EXPECT_EQ(Prefs::GetString("NextScene_scene_16"), "404");
    EXPECT_EQ(book.GetNextScene(), nullptr);
    // The cursor itself has moved to 2, one past the last scene, and stays there as the mark of a
    // finished chapter.
    EXPECT_EQ(book.GetCurrentNumOfScene(), 2);
}

TEST_F(Branching, StartSceneTable) {
    struct Case {
        const char* chapter;
        const char* lookedAt;
        const char* value;
        int want;
    };
    // Three scenes cover the indexes 0 to 2 that the table can give. Chapters 11 and 14 tell three
    // answers apart. Chapters 12 and 1 have no row and start at 0 even with a fitting answer
    // stored.
    const Case cases[] = {
        {"3", "scene_7", "8b", 1},        {"3", "scene_7", "8a", 0},        {"3", "scene_7", nullptr, 0},
        {"5", "scene_16", "17b", 1},      {"6", "scene_16", "17b", 1},      {"9", "scene_16", "17b", 1},
        {"9", "scene_16", "17a", 0},      {"8", "scene_38", "39d", 1},      {"8", "scene_38", "39c", 0},
        {"11", "scene_54", "AnswerC", 2}, {"11", "scene_54", "AnswerB", 1}, {"14", "scene_54", "AnswerC", 2},
        {"14", "scene_54", "AnswerA", 0}, {"11", "scene_54", nullptr, 0},   {"12", "scene_54", "AnswerC", 0},
        {"1", "scene_16", "17b", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("chapter ") + c.chapter + ", " + c.lookedAt + " = " + (c.value ? c.value : "none"));
        Prefs::DeleteAll();
        MakeBook({{c.chapter, {"scene_a", "scene_b", "scene_c"}}});
        if (c.value) Prefs::SetString(std::string("NextScene_") + c.lookedAt, c.value);
        EXPECT_EQ(Session::Current().globals.GetStartScene(), c.want);
    }
}

TEST_F(Branching, EnteringAChapterLandsOnItsStartScene) {
    StoryBook& book = MakeBook({{"11", {"scene_55", "scene_56", "scene_57"}}});
    // Stored after the book is made but before its first scene is asked for: the start is worked
    // out only then. For chapter 11 AnswerC means index 2, which is scene_57.
    Prefs::SetString("NextScene_scene_54", "AnswerC");
    ASSERT_NE(book.GetCurrentScene(), nullptr);
    EXPECT_EQ(book.GetCurrentScene()->nameScene, "scene_57");
}

// The story's own rules: scenes are named, so a scene inserted before a rule's target moves
// nothing; and they replace the built-in tables, which name the same scenes here.
TEST_F(Branching, RulesOfTheStoryBookDecideByName) {
    BranchingRules rules;
    // Two entries for the same value on purpose: the first one, scene_c, has to win.
    rules.starts.push_back({"5", "scene_16", {{"17b", "scene_c"}, {"17b", "scene_b"}}});
    rules.checks.push_back({"scene_22", "scene_16", {{"17b", "scene_b"}, {"AnswerA", "scene_nowhere"}}, "scene_a"});
    // No scene is given for the unmatched case, so such an answer moves on in order, unlike
    // scene_22, which falls back to scene_a.
    rules.checks.push_back({"scene_30", "scene_16", {{"17b", "scene_y"}}, std::nullopt});
    struct Case {
        const char* what;
        const char* chapter;  // "" : the end of `scene` (stored "Check") instead of the chapter's start
        const char* scene;
        const char* value;  // of scene_16; nullptr: none
        const char* want;   // the scene, "" for the chapter's end
    };
    const Case cases[] = {
        {"start: the first matching when", "5", "", "17b", "scene_c"},
        {"start: no when matches", "5", "", "AnswerA", "scene_x"},
        {"start: nothing stored", "5", "", nullptr, "scene_x"},
        {"start: a chapter with no rule, though a built-in row names it", "3", "", "8b", "scene_x"},
        {"check: a matching when", "", "scene_22", "17b", "scene_b"},
        {"check: no match takes otherwise", "", "scene_22", "AnswerC", "scene_a"},
        {"check: nothing stored takes otherwise", "", "scene_22", nullptr, "scene_a"},
        {"check: a when naming no scene ends the chapter", "", "scene_22", "AnswerA", ""},
        {"check: no match and no otherwise goes on in order", "", "scene_30", "AnswerC", "scene_c"},
        {"check: a scene without a rule goes on in order", "", "scene_34", "17b", "scene_c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Prefs::DeleteAll();
        bool atStart = *c.chapter != 0;
        // scene_x comes first, so it is the start whenever no rule applies.
        std::vector<std::string> scenes{"scene_x", "scene_a", "scene_b", "scene_c", "scene_y"};
        // The checked scene goes in at index 3, so the next one in order is scene_c at index 4.
        if (!atStart) scenes.insert(scenes.begin() + 3, c.scene);  // scene_x a b SCENE c y
        StoryBook& book = MakeBook({{atStart ? c.chapter : "5", scenes}});
        // Replaces the built-in tables for this book. The scene_34 case shows it: the built-in row
        // for "17b" would give index 2, scene_b, but these rules have no entry for scene_34, so it
        // goes on to scene_c.
        book.branching = rules;
        if (c.value) Prefs::SetString("NextScene_scene_16", c.value);
        int index;
        if (atStart) {
            index = Session::Current().globals.GetStartScene();
        } else {
            book.SetCurrentScene(3);
            Prefs::SetString(std::string("NextScene_") + c.scene, "Check");
            index = Session::Current().globals.GetNextScene();
        }
        auto& list = book.listChapter[0].listStoryScene;
        // An index equal to the list's size is the end of the chapter and has no scene to read, so
        // it is turned into the empty name that the table uses for it.
        EXPECT_EQ(index < int(list.size()) ? list[size_t(index)].nameScene : "", c.want);
    }
}

}  // namespace
}  // namespace dovra::testing
