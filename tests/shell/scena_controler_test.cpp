/*
 * Checks how ScenaControler moves between screens, on the small fixture screens. A test prepares
 * the session, story book and preferences first, because the controller reads them while the
 * screen starts, then opens a screen and inspects the nodes. Leaving a screen takes two calls: the
 * first records the destination code in isNextScene, saves and closes the cover, and the second,
 * named after the animation, does the load. The isFirstSceneLoaded flag is shared by the whole
 * flow and decides whether a story screen may stay or gives way to the main menu.
 */
#include "shell/scena_controler.h"

#include "platform/registry.h"
#include "platform/widgets.h"
#include "shell_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class ScreenFlow : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Prefs::SetInt("isAppStarted", 1);  // not the first launch unless a test says so
    }
    ScenaControler& Controler() { return *At("Canvas")->GetComponent<ScenaControler>(); }
    // The story screen of a run that has passed through the main menu.
    void OnStoryScreen() {
        // Has to be set before Open: without it the story screen is replaced by MainMenu, as the
        // first test shows.
        Session::Current().globals.isFirstSceneLoaded = true;
        // A book the test has already prepared is kept, so changes made to it before this call are
        // what the screen sees.
        if (!Session::Current().globals.storyBook) SmallBook();
        Open("scene_Template");
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "scene_Template");
    }
};

TEST_F(ScreenFlow, FirstScreenOfARunOtherThanTheMainMenuLoadsTheMainMenu) {
    SmallBook();
    Open("scene_Template");
    // The story screen does start and log its name before it gives way; the two steps inside Open
    // are enough for the second load to happen.
    EXPECT_TRUE(Log::HasLine("Application.loadedLevelName = scene_Template"));
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
    EXPECT_TRUE(Session::Current().globals.isFirstSceneLoaded);
    // The menu then behaves as a returning visit.
    EXPECT_TRUE(At("Canvas/TransitionCoverReverse")->ActiveSelf());
    EXPECT_TRUE(Log::HasLine("Application.loadedLevelName = MainMenu"));
}

TEST_F(ScreenFlow, MainMenuAtTheStartOfARunKeepsTheReverseCoverOff) {
    Open("MainMenu");
    EXPECT_FALSE(At("Canvas/TransitionCoverReverse")->ActiveSelf());
    EXPECT_TRUE(Session::Current().globals.isFirstSceneLoaded);
}

TEST_F(ScreenFlow, StoryScreenStartsCoveredAndOpensTheCover) {
    OnStoryScreen();
    EXPECT_TRUE(At("Canvas/Panel/TransitionCover")->ActiveSelf());
    // The flag is set as soon as the screen starts, while the animator needs up to a second to
    // arrive in its "Open" state, hence the separate check after the wait.
    EXPECT_TRUE(IsOpen("Canvas/Panel/TransitionCover"));
    Engine::StepSeconds(1);
    EXPECT_EQ(AnimatorAt("Canvas/Panel/TransitionCover")->GetCurrentStateName(), "Open");
}

TEST_F(ScreenFlow, EachTransitionClosesTheCoverAndLoadsOnlyAfterTheAnimation) {
    struct Case {
        const char* op;
        const char* afterAnim;
        int code;
        const char* destination;
        bool saves;
    };
    const Case cases[] = {
        // Every screen change saves the position, scene changes included: a killed process
        // loses at most the scene it was in.
        {"GoToNextScene", "GoToNextSceneAfterAnima", 1, "scene_Template", true},
        {"GoToHome", "GoToHomeAfterAnim", 0, "MainMenu", true},
        {"GoToEndMenu", "GoToEndMenuAfterAnim", 2, "EndMenu", true},
        {"GoToEditorCharacter", "GoToEditorCharacterAfterAnim", 3, "EditorCharacter", true},
        {"GoToOwlScene", "GoToOwlSceneAfterAnim", 4, "scene_CastleFlyby", true},
        {"GoToSoundEditor", "GoToSoundEditorAfterAnim", 5, "SoundEditor", true},
        {"GoToOwlRibbonScene", "GoToOwlRibbonSceneAfterAnim", 6, "scene_OwlRibbon", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        // The codes run from 0 to 6, so -1 makes sure that a value left by the previous row cannot
        // satisfy the check.
        Session::Current().globals.isNextScene = -1;
        OnStoryScreen();
        // The cursor moves after the screen is open and the preferences are then wiped, so a
        // currentStoryItem of 4 found later can come only from the transition itself. Wiping also
        // removes isAppStarted, which must be put back or the MainMenu row would run as a first
        // launch.
        Session::Current().globals.storyBook->SetCurrentScene(1);
        Session::Current().globals.storyBook->SetCurrentStoryItem(4);
        Prefs::DeleteAll();
        Prefs::SetInt("isAppStarted", 1);

        ASSERT_TRUE(ComponentRegistry::Invoke(Controler(), c.op));
        EXPECT_EQ(Session::Current().globals.isNextScene, c.code);
        EXPECT_FALSE(IsOpen("Canvas/Panel/TransitionCover"));
        EXPECT_EQ(Prefs::HasKey("currentStoryItem"), c.saves);
        if (c.saves) {
            EXPECT_EQ(Prefs::GetInt("currentStoryItem"), 4);
        }

        // Two seconds are more than the cover needs, yet the screen stays: closing the cover does
        // not load anything by itself. The load waits for the after-animation method, and one more
        // frame carries it out.
        Engine::StepSeconds(2);
        EXPECT_EQ(ScreenManager::CurrentScreenName(), "scene_Template");

        ASSERT_TRUE(ComponentRegistry::Invoke(Controler(), c.afterAnim));
        Engine::Step();
        EXPECT_EQ(ScreenManager::CurrentScreenName(), c.destination);
    }
}

TEST_F(ScreenFlow, NextSceneLoadIsLoggedWithTheCursorScene) {
    OnStoryScreen();
    Session::Current().globals.storyBook->SetCurrentScene(1);
    // Called directly, without the cover. The log line uses the cursor's number, so scene 1 gives
    // "scene_1" and not the book's own name for it, "scene_b".
    Controler().GoToNextSceneAfterAnima();
    EXPECT_TRUE(Log::HasLine("Application.LoadLevel - scene_1"));
}

TEST_F(ScreenFlow, HomeButtonGoesHomeAndSaves) {
    OnStoryScreen();
    Engine::StepSeconds(1);  // cover open
    ASSERT_TRUE(At("Canvas/Panel/ButtonMainMenu")->GetComponent<Button>()->Press());
    EXPECT_EQ(Session::Current().globals.isNextScene, 0);
    EXPECT_FALSE(IsOpen("Canvas/Panel/TransitionCover"));
    EXPECT_TRUE(Prefs::HasKey("currentChapter"));
}

TEST_F(ScreenFlow, NextSceneFromTheMainMenuSwitchesTheCoverOnFirst) {
    Session::Current().globals.isFirstSceneLoaded = true;
    Open("MainMenu");
    // On the main menu the cover node starts inactive, so GoToNextScene has to activate it before
    // its animator can play the closing.
    ASSERT_FALSE(At("Canvas/TransitionCover")->ActiveSelf());
    Controler().GoToNextScene();
    EXPECT_TRUE(At("Canvas/TransitionCover")->ActiveSelf());
    EXPECT_FALSE(IsOpen("Canvas/TransitionCover"));
    EXPECT_EQ(Session::Current().globals.isNextScene, 1);
}

TEST_F(ScreenFlow, SceneNameLabelShowsOnlyForTheTestNames) {
    struct Case {
        const char* name;
        bool shown;
    };
    // The match is exact and case-sensitive: "probator" and "SelfDrive3" stay hidden although they
    // are close to names that show. The name is set before the screen opens, because the label is
    // decided as the screen starts.
    for (const Case& c : {Case{"Probator", true}, Case{"SelfDrive1", true}, Case{"SelfDrive2", true},
                          Case{"Ana", false}, Case{"", false}, Case{"probator", false}, Case{"SelfDrive3", false}}) {
        SCOPED_TRACE(c.name);
        Session::Current().globals.strMyName = c.name;
        OnStoryScreen();
        Node* label = At("Canvas/Panel/textCurentScene");
        EXPECT_EQ(label->ActiveSelf(), c.shown);
        if (c.shown) {
            EXPECT_EQ(label->GetComponent<Text>()->text, "scene_a");
        }
    }
}

TEST_F(ScreenFlow, EditorButtonFollowsTheSceneFlag) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        // Each pass makes a fresh book and sets the flag on chapter 0, scene 0, where its cursor
        // stands. OnStoryScreen then keeps this book instead of making its own.
        SmallBook().listChapter[0].listStoryScene[0].isBtnEditorAvatartON = flag;
        OnStoryScreen();
        EXPECT_EQ(At("Canvas/Panel/ButtonEditor")->ActiveSelf(), flag);
    }
}

TEST_F(ScreenFlow, EndMenuMakesTheNextChapterAvailableAndOpensItsCover) {
    StoryBook& book = SmallBook();
    // The cursor already points at the chapter to come, so EndMenu unlocks the chapter at the
    // cursor, not the one after it. The index counts from 0 and also forms the preference key: 1
    // gives "ChapterStatus_1".
    book.SetCurrentChapter(1);  // the story has just finished chapter 0
    ASSERT_EQ(book.listChapter[1].state, GlobalEnum::ChapterStatus::Lock);
    Session::Current().globals.isFirstSceneLoaded = true;
    Open("EndMenu");
    EXPECT_EQ(book.listChapter[1].state, GlobalEnum::ChapterStatus::Unlock);
    EXPECT_EQ(Prefs::GetInt("ChapterStatus_1"), static_cast<int>(GlobalEnum::ChapterStatus::Unlock));
    EXPECT_TRUE(At("Canvas/Panel")->ActiveSelf());
    EXPECT_TRUE(At("Canvas/Panel/TransitionCover")->ActiveSelf());
    EXPECT_TRUE(IsOpen("Canvas/Panel/TransitionCover"));
}

TEST_F(ScreenFlow, EndMenuAfterTheLastChapterBindsNothing) {
    StoryBook& book = SmallBook(2);
    // Two chapters have indexes 0 and 1, so a cursor of 2 is one past the end. EndMenu must notice
    // this before it reaches into the chapter list.
    book.SetCurrentChapter(2);
    Session::Current().globals.isFirstSceneLoaded = true;
    Open("EndMenu");
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "EndMenu");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(ScreenFlow, FirstLaunchOpensTheLanguagePanelAndHidesTheNameClose) {
    // SetUp marked the app as started, so the key is removed before the screen opens. Opening
    // writes it back, which makes the next start a later launch.
    Prefs::DeleteKey("isAppStarted");
    Open("MainMenu");
    EXPECT_TRUE(At("Canvas/StartLanguage")->ActiveSelf());
    EXPECT_TRUE(IsOpen("Canvas/StartLanguage"));
    EXPECT_FLOAT_EQ(At("Canvas/MainMenu/PlayBtn")->GetComponent<CanvasGroup>()->alpha, 0.1f);
    EXPECT_FALSE(At("Canvas/InsertName/Panel/ButtonClose")->ActiveSelf());
    EXPECT_TRUE(Prefs::HasKey("isAppStarted"));
}

TEST_F(ScreenFlow, LaterLaunchReopensTheMainMenuPanel) {
    Open("MainMenu");
    EXPECT_FALSE(At("Canvas/StartLanguage")->ActiveSelf());
    EXPECT_TRUE(At("Canvas/MainMenu")->ActiveSelf());
    EXPECT_TRUE(IsOpen("Canvas/MainMenu"));
    EXPECT_TRUE(At("Canvas/InsertName/Panel/ButtonClose")->ActiveSelf());
    EXPECT_TRUE(Log::HasLine("MENU MainMenu"));
}

TEST_F(ScreenFlow, ShowInsertNameOpensTheNamePanel) {
    Open("MainMenu");
    Controler().ShowInsertName();
    EXPECT_TRUE(At("Canvas/InsertName")->ActiveSelf());
    EXPECT_TRUE(IsOpen("Canvas/InsertName"));
}

TEST_F(ScreenFlow, ChapterListWithoutItsBuilderIsOneError) {
    Open("MainMenu");
    // Renaming the holder breaks the node path under which the chapter list is looked up. The
    // error text is compared word for word, so a change to the message has to be made here too.
    At("Canvas/Chapters/Holder_Chapters")->SetName("Elsewhere");
    Controler().RefreshChapterInterface();
    EXPECT_TRUE(Log::HasError("Ne mogu da pronadjem objekat Chapters/ChapterScroll/Scroll"));
}

}  // namespace
}  // namespace dovra::testing
