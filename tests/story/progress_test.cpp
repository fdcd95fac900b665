/*
 * Checks how the player's stored values in Prefs and the live state in Session::Current() are kept
 * in step. The progress tests seed keys in the store, call BuildBook to load the story over them,
 * then compare the book, the session's globals and the store. Prefs outlives a session, so seeding
 * a key before BuildBook stands for an earlier run, and a second BuildBook stands for the next
 * visit. The later tests call setters and static helpers directly for player values, chapter keys,
 * right-to-left text, sprites and the story language.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

using Status = GlobalEnum::ChapterStatus;
using ::testing::HasSubstr;

class Progress : public StoryWorld {
protected:
    // A content root whose story book has `playable` chapters "1".."n", all "Lock" but the first.
    void StoryOfSize(int playable) {
        OwnContent();
        std::string xml = "<story>";
        // Chapter names count from 1 while listChapter counts from 0: with StoryOfSize(12), the
        // chapter named "12" is listChapter[11].
        for (int i = 1; i <= playable; ++i)
            xml += "<chapter name=\"" + std::to_string(i) + "\" state=\"" + (i == 1 ? "Unlock" : "Lock") +
                   "\"><nameLanguages/><scene name=\"scene_" + std::to_string(i) +
                   "\" isAvatar=\"0\" background=\"b\" side=\"c\" sound=\"s\" isEditAvatar=\"0\"/></chapter>";
        Write("Dovra/XML/StoryBook.xml", xml + "</story>");
    }
};

// Nothing is seeded here, so BuildBook finds no saved position and has to write the starting
// values itself.
TEST_F(Progress, FirstLaunchStoresTheDefaults) {
    StoryBook& book = BuildBook();
    // The second argument is what GetInt returns for a missing key. 9 differs from each expected
    // value, so a default that was never written fails the check instead of passing by chance.
    EXPECT_EQ(Prefs::GetInt("currentChapter", 9), 0);
    EXPECT_EQ(Prefs::GetInt("currentScene", 9), 0);
    EXPECT_EQ(Prefs::GetInt("currentStoryItem", 9), 0);
    // A fresh start stores -1, meaning no answer chosen. This differs from an absent key, which
    // the next test shows being read as 0.
    EXPECT_EQ(Prefs::GetInt("currentAnswer", 9), -1);
    EXPECT_EQ(Prefs::GetInt("currentLine", 9), 0);
    EXPECT_EQ(Prefs::GetString("myname"), "Player");
    EXPECT_EQ(Prefs::GetString("myAvatarName"), "Avatar");
    EXPECT_EQ(Prefs::GetString("myclothes"), "SchoolUniform");
    EXPECT_EQ(Prefs::GetString("WeponBowOnMe"), "Off");
    // The marker of the unlock pass, named after the index of the last chapter: a story of 12
    // chapters leaves chapter_11_old.
    EXPECT_EQ(Prefs::GetInt("chapter_2_old", 0), 1);
    EXPECT_EQ(Session::Current().globals.strMyName, "Player");
    EXPECT_EQ(Session::Current().globals.strAnimActor, "none");
    EXPECT_EQ(book.GetCurrentAnswerIndex(), -1);
    EXPECT_FALSE(Prefs::HasPendingWrites());

    // The call has a side effect: the first one returns true and stores isAppStarted as 1, so the
    // second returns false. Calling it just to look would use up the first-launch answer.
    EXPECT_TRUE(Session::Current().globals.ShowStartLanguage());
    EXPECT_FALSE(Session::Current().globals.ShowStartLanguage());
    EXPECT_EQ(Prefs::GetInt("isAppStarted"), 1);
}

// The four position numbers all differ, so two keys swapped on loading would show. currentAnswer
// and WeponBowOnMe are left unset on purpose: the first must read as 0, the second must be worked
// out from Finished_4 and written back to the store.
TEST_F(Progress, SavedProgressIsRestored) {
    Prefs::SetInt("currentChapter", 1);
    Prefs::SetInt("currentScene", 2);
    Prefs::SetInt("currentStoryItem", 3);
    Prefs::SetInt("currentLine", 4);
    Prefs::SetString("myname", "Ana");
    Prefs::SetString("myclothes", "Armor");
    Prefs::SetString("Finished_4", "End");
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.PeekCurrentChapter(), 1);
    EXPECT_EQ(book.GetCurrentNumOfScene(), 2);
    EXPECT_EQ(book.GetCurrentNumOfStoryItem(), 3);
    EXPECT_EQ(book.GetCurrentNumOfLine(), 4);
    EXPECT_EQ(book.GetCurrentAnswerIndex(), 0) << "absent answer reads as 0";
    EXPECT_EQ(Session::Current().globals.strMyName, "Ana");
    EXPECT_EQ(Session::Current().globals.strMyChlothes, "Armor");
    EXPECT_EQ(Session::Current().globals.strWeponBowOnMe, "On") << "Finished_4 brings the bow";
    EXPECT_EQ(Prefs::GetString("WeponBowOnMe"), "On");
}

TEST_F(Progress, ANewSessionStartsLikeAFreshProgramOnTheSameStore) {
    Prefs::SetInt("currentChapter", 1);
    Prefs::SetInt("currentScene", 2);
    Prefs::SetString("myname", "Ana");
    BuildBook();
    // SetMyClothes and SetMyLanguge also write to the store, while the plain field assignments
    // live in the session only. The checks after StartNew expect both kinds to be reset, and only
    // the stored kind to return.
    Session::Current().globals.SetMyClothes("Armor");
    Session::Current().globals.isFirstSceneLoaded = true;
    Session::Current().globals.actorToShow = "Mira";
    Session::Current().general.speed = 2.f;
    Session::Current().general.SetMyLanguge("_ja");

    Session::StartNew();
    const Session& fresh = Session::Current();
    EXPECT_EQ(fresh.globals.storyBook, nullptr);
    EXPECT_FALSE(fresh.globals.actorNamesByLang || fresh.globals.backgroundTexturesAll);
    EXPECT_EQ(fresh.globals.strMyName, "");
    EXPECT_EQ(fresh.globals.strMyChlothes, "");
    EXPECT_FALSE(fresh.globals.isFirstSceneLoaded);
    // "No actor" is the text "null", not an empty string, so code that tests for an unset actor
    // has to compare with that word.
    EXPECT_EQ(fresh.globals.actorToShow, "null");
    EXPECT_EQ(fresh.globals.backgroundToSet, "Background_BeachFront_Day");
    EXPECT_EQ(fresh.general.speed, 1.f);
    EXPECT_EQ(fresh.general.strMyLanguage, "");

    // The store is the player's, not the session's: the next session reads what the last one saved.
    Session::Current().general.SetStoryShop();
    StoryBook& again = BuildBook();
    EXPECT_EQ(again.PeekCurrentChapter(), 1);
    EXPECT_EQ(again.GetCurrentNumOfScene(), 2);
    EXPECT_EQ(Session::Current().globals.strMyName, "Ana");
    EXPECT_EQ(Session::Current().globals.strMyChlothes, "Armor");
    EXPECT_EQ(Session::Current().general.strMyLanguage, "_ja");
}

// A key holding the wrong type counts as missing and is reported by name. The valid currentChapter
// of 1 is dropped too, because a position without a readable scene is no position, and the whole
// cursor goes back to 0.
TEST_F(Progress, StoredValueOfTheWrongKindReadsAsAbsent) {
    Prefs::SetString("currentScene", "two");
    Prefs::SetInt("currentChapter", 1);
    Prefs::SetInt("myname", 5);
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.PeekCurrentChapter(), 0) << "no saved position: the story resets";
    EXPECT_EQ(Prefs::GetInt("currentScene", 9), 0);
    EXPECT_EQ(Session::Current().globals.strMyName, "Player");
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("\"currentScene\" holds a text value")));
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("\"myname\" holds a int value")));
}

TEST_F(Progress, UnlockPassRunsOncePerStorySize) {
    StoryOfSize(12);
    // Finished_ keys use the chapter's name, ChapterStatus_ keys its index. Finishing "11", which
    // is listChapter[10], therefore opens listChapter[11] and stores ChapterStatus_11 as 0, the
    // number for Unlock.
    Prefs::SetString("Finished_11", "End");
    StoryBook& book = BuildBook();
    EXPECT_EQ(book.listChapter[11].state, Status::Unlock);
    EXPECT_EQ(Prefs::GetInt("ChapterStatus_11", -1), 0);
    // The pass opens the chapter that follows a finished one; the finished chapter itself keeps
    // its state from the story book.
    EXPECT_EQ(book.listChapter[10].state, Status::Lock);
    EXPECT_EQ(Prefs::GetInt("chapter_11_old", 0), 1);

    // Next visit: the pass does not run again, so a chapter locked since stays locked.
    Prefs::SetInt("ChapterStatus_11", 2);
    // The stored 2 is read back as Lock. Finished_11 is still in the store, so a pass that ran
    // again would have opened this chapter.
    EXPECT_EQ(BuildBook().listChapter[11].state, Status::Lock);

    // The story grows: the pass runs for the new size and opens the chapter after the last finished one.
    StoryOfSize(13);
    Prefs::SetString("Finished_12", "End");
    StoryBook& grown = BuildBook();
    EXPECT_EQ(grown.listChapter[12].state, Status::Unlock);
    // This chapter was stored as locked above, yet the pass for 13 chapters opens it again.
    EXPECT_EQ(grown.listChapter[11].state, Status::Unlock);
    EXPECT_EQ(Prefs::GetInt("chapter_12_old", 0), 1);
}

TEST_F(Progress, ChoosingAChapter) {
    StoryBook& book = BuildBook();
    book.SetCurrentScene(2);
    book.SetCurrentStoryItem(1);
    book.SetCurrentLine(3);
    Session::Current().globals.SetChapterStory(0);
    EXPECT_EQ(book.GetCurrentNumOfScene(), 2);
    EXPECT_EQ(book.GetCurrentNumOfLine(), 3);
    EXPECT_FALSE(Prefs::HasPendingWrites());

    Session::Current().globals.SetChapterStory(1);
    EXPECT_EQ(book.PeekCurrentChapter(), 1);
    EXPECT_EQ(book.GetCurrentNumOfScene(), 0);
    EXPECT_EQ(book.GetCurrentNumOfLine(), 0);
    EXPECT_EQ(Prefs::GetInt("currentChapter"), 1);
    EXPECT_EQ(Prefs::GetInt("currentScene"), 0);
    EXPECT_TRUE(Log::HasLine("- 1- 0 - 0 - 0"));
}

TEST_F(Progress, PlayerValuesRefuseTheEmptyText) {
    BuildBook();
    int checks = 0;
    // The lambda captures nothing, so it can reach the local count only through a static pointer.
    // The pointer is assigned in a separate statement because a static's initializer runs once,
    // while `checks` is a new variable each time the test runs.
    static int* counter = nullptr;
    counter = &checks;
    Session::Current().globals.checkTestOnBtn = [] { ++*counter; };
    Session::Current().globals.SetMyName("");
    EXPECT_TRUE(Log::HasError("Invalid Format - prazan string"));
    EXPECT_EQ(Session::Current().globals.strMyName, "Player");
    // The callback runs for an accepted name only; a refused one leaves both the name and the
    // count as they were.
    EXPECT_EQ(checks, 0);
    Session::Current().globals.SetMyName("Zora");
    EXPECT_EQ(Prefs::GetString("myname"), "Zora");
    EXPECT_EQ(checks, 1);
    Session::Current().globals.SetWeponBowOnMe("");
    EXPECT_EQ(Session::Current().globals.strWeponBowOnMe, "Off");
}

TEST_F(Progress, ChapterStatusAndFinishedKeys) {
    // -1 means that no status is stored for the chapter. No book is built in this test: these
    // calls work on the store alone.
    EXPECT_EQ(Session::Current().globals.GetChapterStatus(3), -1);
    Session::Current().globals.SetChapterStatus(3, 1);
    EXPECT_EQ(Session::Current().globals.GetChapterStatus(3), 1);
    Session::Current().globals.SetFinished("7");
    EXPECT_EQ(Prefs::GetString("Finished_7"), "End");
    // The setters save what they write, so the caller needs no Prefs::Save afterwards.
    EXPECT_FALSE(Prefs::HasPendingWrites());
}

TEST_F(Progress, LeadingStopsMoveToTheEndForRightToLeftText) {
    struct Case {
        std::string in, out;
    };
    // At most three leading stops move, so "....abc" keeps its fourth in front. A moved "!" is
    // written as ".", which is why ".!x" becomes "x..".
    const Case cases[] = {
        {"...abc", "abc..."}, {"!abc", "abc."}, {"....abc", ".abc..."}, {"", ""},
        {"abc.", "abc."},     {".!x", "x.."},   {"...", "..."},         {"!", "."},
    };
    // Taken by value because SetTackaForArabian edits its argument in place and the table is
    // const.
    for (auto c : cases) {
        GlobalVariables::SetTackaForArabian(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST_F(Progress, SpriteLookup) {
    ActorData mira("Mira", "actor_mira", 0, 0);
    const Sprite* joy = GlobalVariables::GetSpriteEmotion("Joy", mira);
    ASSERT_NE(joy, nullptr);
    // The sprite's name is the actor's name, an underscore and the emotion.
    EXPECT_EQ(joy->name, "Mira_Joy");
    ActorData phone("Mira_Phone", "actor_mira", 0, 0);
    EXPECT_NE(GlobalVariables::GetSpriteEmotion("Sad", phone), nullptr) << "_Phone shares the actor's pictures";

    Log::ClearCapture();
    // The narrator has no picture by design, so the lookup returns nullptr and logs nothing,
    // whereas a missing emotion of a real actor logs an error. The capture is cleared first so
    // that the empty check covers this call alone.
    ActorData narator("Narator", "actor_mira", 0, 0);
    EXPECT_EQ(GlobalVariables::GetSpriteEmotion("Joy", narator), nullptr);
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(GlobalVariables::GetSpriteEmotion("Cry", mira), nullptr);
    EXPECT_TRUE(Log::HasLine("ERROR: Ne postoji Emo sa imenom: Mira_Cry u tex actor_mira"));

    EXPECT_NE(GlobalVariables::GetSpriteByName("Mira_Sad", "Texture/actor_mira"), nullptr);
    EXPECT_EQ(GlobalVariables::GetSpriteByName("null", "Texture/actor_mira"), nullptr);
    EXPECT_TRUE(Log::HasError("Ne postoji Sprite sa imenom: null , u tex : Texture/actor_mira"));
    Log::ClearCapture();
    // A path that climbs out of the resources is refused with an error of its own.
    EXPECT_EQ(GlobalVariables::GetSpriteByName("x", "../../etc/passwd"), nullptr);
    EXPECT_THAT(Errors(), ::testing::Contains(HasSubstr("Refused resource path")));
}

TEST_F(Progress, StoryLanguage) {
    Session::Current().general.strMyLanguage.clear();
    Session::Current().general.SetStoryShop();
    EXPECT_EQ(Session::Current().general.strMyLanguage, "_usa");
    EXPECT_EQ(Prefs::GetString("choosenLanguage"), "_usa");

    // A stored code that has been withdrawn falls back to "_usa" on loading.
    for (const char* withdrawn : {"_el", "_hol"}) {
        Prefs::SetString("choosenLanguage", withdrawn);
        Session::Current().general.SetStoryShop();
        EXPECT_EQ(Session::Current().general.strMyLanguage, "_usa");
    }
    Prefs::SetString("choosenLanguage", "_ja");
    Session::Current().general.SetStoryShop();
    EXPECT_EQ(Session::Current().general.strMyLanguage, "_ja");

    Session::Current().general.SetMyLanguge("_xx");
    EXPECT_TRUE(Log::HasError("Jezik --_xx-- ne postoji u listi jezika!!!"));
    EXPECT_EQ(Session::Current().general.strMyLanguage, "_ja");
    // The stored "_hol" is one of the withdrawn codes above, so the next SetStoryShop would turn
    // it into "_usa".
    Session::Current().general.SetMyLanguge("_hol");  // accepted by way of "_hols"
    EXPECT_EQ(Prefs::GetString("choosenLanguage"), "_hol");
    // What a user types (--lang) must be one whole entry of the list.
    struct Case {
        const char* suffix;
        bool listed;
    };
    for (auto c : {Case{"_usa", true}, Case{"_ch", true}, Case{"_hols", true}, Case{"_hol", false}, Case{"_us", false},
                   Case{"usa", false}, Case{"_usa_eng", false}, Case{"_", false}, Case{"", false}})
        EXPECT_EQ(GeneralGlobalVariables::IsListedLanguage(c.suffix), c.listed) << c.suffix;

    // The default topic still ends in "_usa" although another language was set above: it does not
    // follow SetMyLanguge.
    EXPECT_EQ(GeneralGlobalVariables::GetFireBaseTopic(), "DovraSennavelt_gp_usa");
    GeneralGlobalVariables::SetFireBaseTopic("T2");
    EXPECT_EQ(GeneralGlobalVariables::GetFireBaseTopic(), "T2");
    EXPECT_EQ(GeneralGlobalVariables::GetDataPath(), (temp / "data").string());
    EXPECT_EQ(Session::Current().general.timeForScrollRefresh, 0.5f);
    EXPECT_EQ(Session::Current().general.speed, 1.f);
}

}  // namespace
}  // namespace dovra::testing
