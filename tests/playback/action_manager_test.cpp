/*
 * Feeds underscore-separated action strings to the dispatcher and checks what they leave behind.
 * Do wraps the string in an ActionStory and hands it to DoAction; the outcome is then read from
 * the node tree, Prefs, the Session globals, the desktop device or the captured log. That capture
 * is shared and grows until it is cleared, so a test that counts errors depends on the clear
 * before it. Two tests need no screen: they hold the dispatcher's table against the checker's
 * vocabulary and against the authors' document.
 */
#include "playback_fixture.h"

#include "../platform/run_dovra.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class ActionManagerTest : public PlaybackWorld {
protected:
    void SetUp() override {
        PlaybackWorld::SetUp();
        BuildBook();
        BuildScreen();
        // Building the book and the screen may log lines of its own; they are dropped here so that
        // an error count covers the test's actions alone.
        Log::ClearCapture();
    }
    void Do(const std::string& actionString) { actions->DoAction(ActionStory(actionString)); }
};

TEST_F(ActionManagerTest, UnknownNamesHaveNoHandler) {
    // Names must match exactly: "piano" differs from a real action by case alone, and
    // "ChangeClothe" is the beginning of "ChangeClothesOther". A lookup that ignored case or took
    // prefixes would find a handler for them.
    for (const char* name : {"piano", "shake", "ChangeClothe"}) {
        Log::ClearCapture();
        Do(std::string(name) + "_On");
        EXPECT_TRUE(Log::HasError(std::string("Ne postoji HANDLER za funkciju : ") + name)) << name;
    }
    EXPECT_FALSE(Active("Aplikacija/Piano"));
    actions->DoAction(ActionStory());
    EXPECT_TRUE(Log::HasLine("Nema akcije za ovaj deo price!!!"));
}

// An action of the vocabulary whose part isn't built yet is told once a run, as an ordinary
// line, and the story goes on.
TEST_F(ActionManagerTest, ActionsNotPlayedYetAreToldOnceAndAreNoError) {
    // The flag is static state that later tests in the same process also see, so it is put back
    // right after the two actions, before the checks.
    ActionManager::SetPlayedForTests("Piano", false);
    Log::ClearCapture();
    Do("Piano_On");
    Do("Piano_On");
    ActionManager::SetPlayedForTests("Piano", true);
    EXPECT_FALSE(Active("Aplikacija/Piano"));
    EXPECT_EQ(Log::CountErrors(), 0);
    size_t told = 0;
    // Adding the bool counts matching lines; HasLine would also pass if the message came twice.
    for (const auto& line : Log::Captured()) told += line.message.find("Piano is not played yet") != std::string::npos;
    EXPECT_EQ(told, 1u);
}

// The dispatcher's table is the vocabulary the checker reads: every row runs something.
TEST(ActionTable, IsTheVocabularyTheCheckerReads) {
    const auto& table = ActionManager::Table();
    auto vocabulary = ActionVocabulary();
    // An ASSERT, because the loop indexes the vocabulary by the table's size and would read past
    // the end of a shorter one. The order of the rows must agree too.
    ASSERT_EQ(table.size(), vocabulary.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].spec.name, vocabulary[i].name);
        EXPECT_EQ(table[i].spec.parameters, vocabulary[i].parameters);
        EXPECT_EQ(table[i].spec.played, vocabulary[i].played);
        EXPECT_NE(table[i].run, nullptr) << table[i].spec.name;
    }
}

TEST_F(ActionManagerTest, StageObjectsFollowTheirSwitch) {
    struct Case {
        const char* action;
        const char* path;
        bool active;
    };
    // LightRoom works on a black cover, so "On" switches the node off. The value is compared
    // exactly: "on" in lower case leaves the cover up, just as "Off" does. The cases share one
    // screen, so "LightRoom_Off" has to undo the case before it.
    for (auto c :
         {Case{"Piano_x", "Aplikacija/Piano", true}, Case{"LightRoom_On", "Actor Camera/BlackCoverLight", false},
          Case{"LightRoom_Off", "Actor Camera/BlackCoverLight", true},
          Case{"LightRoom_on", "Actor Camera/BlackCoverLight", true},
          Case{"FadeIn_x", "Canvas/Panel/Talk/FadeIn", true}, Case{"FoundItem_x", "Canvas/Panel/Talk/FoundItem", true},
          Case{"MomentAnim_x", "Canvas/Panel/Talk/Moment", true},
          Case{"MomentAnimShare_x", "Canvas/Panel/Talk/MomentShare", true},
          Case{"MomentAnimStay1_On", "Canvas/Panel/Talk/MomentStay1", true},
          Case{"MomentAnimStay2_Off", "Canvas/Panel/Talk/MomentStay2", false},
          Case{"MenuSlide_x", "Canvas/Panel/Talk/Actor_Menu/Phone/Menu Restaurant/Bg", true}}) {
        Do(c.action);
        EXPECT_EQ(Active(c.path), c.active) << c.action;
    }
    // Two actions for the same object: the last one stands.
    Do("ShowItem_On");
    Do("ShowItem_Off");
    EXPECT_FALSE(Active("Canvas/Panel/Talk/ShowItem"));
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(ActionManagerTest, MenuSlideNextHidesTheWelcomeAndSlides) {
    Do("MenuSlideNext_x");
    EXPECT_FALSE(Active("Canvas/Panel/Talk/Actor_Menu/Phone/Menu Restaurant/Bg/Texts/Welcome"));
    // Removed at once, so the next action already finds no menu. MenuSlideNext reports that as an
    // error, while MenuSlide passes over it quietly.
    DestroyNodeImmediate(At("Canvas/Panel/Talk/Actor_Menu"));
    Do("MenuSlideNext_x");
    EXPECT_TRUE(Log::HasError("Nema hga Actor_Menu"));
    Log::ClearCapture();
    Do("MenuSlide_x");
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(ActionManagerTest, ProgressKeysAreStoredAndSaved) {
    // The key is "NextScene_" plus the name of the current scene, here scene_a, and the action's
    // parameter becomes the value.
    Do("NextScene_AnswerB");
    EXPECT_EQ(Prefs::GetString("NextScene_scene_a"), "AnswerB");
    Do("Finished_1");
    EXPECT_EQ(Prefs::GetString("Finished_1"), "End");
    // The last parameter says who changes clothes. For Christian the player's stored clothes must
    // stay as they were; for Me both the key and the global take "Wedding".
    const std::string before = Prefs::GetString("myclothes");
    Do("ChangeClothesOther_Wedding_Christian");
    EXPECT_EQ(Prefs::GetString("myclothes"), before);
    Do("ChangeClothesOther_Wedding_Me");
    EXPECT_EQ(Prefs::GetString("myclothes"), "Wedding");
    EXPECT_EQ(Session::Current().globals.strMyChlothes, "Wedding");
    // The actions have to save by themselves; a value still pending would be lost if the process
    // ended here.
    EXPECT_FALSE(Prefs::HasPendingWrites());
}

TEST_F(ActionManagerTest, HairstyleRequestsOnlyLog) {
    Do("ChangeHairstyle_Braid");
    EXPECT_TRUE(Log::HasLine("Menjam hairstyle, promeniti sprite : Braid"));
    EXPECT_EQ(Log::CountErrors(), 0);
    Do("ChangeHairstyleOther_Mohawk_Mira");
    EXPECT_TRUE(Log::HasLine("Menjam hairstyle, promeniti sprite : Mohawk"));
    EXPECT_EQ(Log::CountErrors(), 1);  // the unknown hair-type name
}

TEST_F(ActionManagerTest, DetourIsTakenThenCarriedOnWhenBack) {
    // The first run opens the editor and saves a marker of 1. The second run finds the marker and
    // so carries on instead of opening the editor again.
    Do("ShowEditAvatar_x");
    EXPECT_EQ(editorPresses, 1);
    EXPECT_EQ(Prefs::GetInt("ShowEditAvatar"), 1);
    EXPECT_FALSE(Prefs::HasPendingWrites());

    // Back on the same line: the line advances by itself, even with "ButtonNext" hidden
    // by the line's typing, and the marker is gone.
    ASSERT_EQ(ShownLine(), "<none>");
    // Lets the first line appear. The two ASSERTs then fix the starting point, without which the
    // later move to "#Hmm#" would prove nothing.
    Engine::StepSeconds(0.55);
    ASSERT_EQ(ShownLine(), "Ćao, svete");
    ASSERT_FALSE(NextShown());
    Do("ShowEditAvatar_x");
    EXPECT_EQ(editorPresses, 1);
    EXPECT_FALSE(Prefs::HasKey("ShowEditAvatar"));
    EXPECT_EQ(ShownLine(), "#Hmm#");
}

TEST_F(ActionManagerTest, AnalyticsEventNamesSceneAndItem) {
    // The two numbers are joined into one text argument with bars between the parts: 54 becomes
    // the scene and 3 the item.
    Do("AnalitcStoryItem_54_3");
    ASSERT_EQ(CurrentDesktopDevice()->ActivityCalls().size(), 1u);
    EXPECT_EQ(CurrentDesktopDevice()->ActivityCalls()[0].method, "flurryAnalytics");
    EXPECT_EQ(CurrentDesktopDevice()->ActivityCalls()[0].textArgs,
              std::vector<std::string>{"StortyItem|scene|54|item|3"});
}

TEST_F(ActionManagerTest, StopMusicStopsTheCanvasPlayer) {
    auto* music = canvas->GetComponent<AudioSource>();
    // Started first, so that the silence checked below can come from the action alone.
    music->Play();
    Do("StopMusic_x");
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(ActionManagerTest, ActionsShortOfParametersAreSkippedWithAnError) {
    const std::string before = Prefs::GetString("myclothes");
    // In turn: one number where two are needed, two values that aren't numbers, no value at all,
    // and clothes without the person who changes.
    for (const char* action : {"ClockSet_3", "ClockSet_a_b", "NextScene", "ChangeClothesOther_Wedding"}) {
        // Cleared each round, or the error of one action would let the next one pass.
        Log::ClearCapture();
        Do(action);
        EXPECT_GE(Log::CountErrors(), 1) << action;
    }
    EXPECT_EQ(Prefs::GetString("myclothes"), before);
}

TEST_F(ActionManagerTest, NoteAddAppendsTheFormattedLine) {
    // NoteAdd takes its text from the line on show, not from its parameter, so a line has to be up
    // first.
    Engine::StepSeconds(0.55);
    Do("NoteAdd_x");
    auto* notes =
        At("Canvas/Panel/Talk/Actor_Note/HolderTexBox/Image/PositionTexBox/Text")->GetComponent<TextBoxShadowSMS>();
    ASSERT_EQ(notes->oldLines.size(), 1u);
    EXPECT_EQ(notes->oldLines[0], "Ćao, svete");
}

TEST_F(ActionManagerTest, ChapterTitleInTheStoryLanguage) {
    Do("ShowChapterName_x");
    EXPECT_TRUE(Active("Canvas/Panel/Talk/BackgroundProlog"));
    EXPECT_TRUE(Active("Canvas/Panel/Talk/ChapterName"));
    EXPECT_EQ(At("Canvas/Panel/Talk/ChapterName/Holder/Text")->GetComponent<Text>()->text, "The Harbour");
}

// The authors' list of actions names every row of the table, and says which aren't played.
TEST(ActionTable, TheDocsListEveryActionAndWhichAreNotPlayedYet) {
    std::string docs = ReadAll(std::filesystem::path(DOVRA_DEFAULT_CONTENT).parent_path() / "docs/writing-content.md");
    for (const auto& row : ActionManager::Table()) {
        // The backticks keep a name from being found inside a longer one, such as MenuSlide in
        // MenuSlideNext.
        std::string name = "`" + std::string(row.spec.name) + "`";
        size_t at = docs.find(name);
        ASSERT_NE(at, std::string::npos) << name;
        // On the document's first line rfind gives npos, and adding 1 wraps it to 0, the start of
        // the text. On a last line without a newline the length below is huge and substr stops at
        // the end.
        size_t from = docs.rfind('\n', at) + 1;
        std::string line = docs.substr(from, docs.find('\n', at) - from);
        EXPECT_EQ(line.find("not played yet") != std::string::npos, !row.spec.played) << line;
    }
}

}  // namespace
}  // namespace dovra::testing
