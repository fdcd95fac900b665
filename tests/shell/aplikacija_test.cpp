#include "shell/aplikacija.h"

#include "shell_fixture.h"

namespace dovra::testing {
namespace {

class AppActions : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Prefs::SetInt("isAppStarted", 1);
        GlobalVariables::isFirstSceneLoaded = true;
        SmallBook().SetCurrentStoryItem(3);
        Open("scene_Template");
        Prefs::DeleteKey("currentStoryItem");
        Log::ClearCapture();
    }
};

TEST_F(AppActions, GoingToTheBackgroundSavesComingBackDoesNot) {
    AppInput::SetPaused(true);
    EXPECT_TRUE(Log::HasLine("Out of game"));
    EXPECT_TRUE(Log::HasLine("...Save progress.."));
    EXPECT_EQ(Prefs::GetInt("currentStoryItem"), 3);

    Prefs::DeleteKey("currentStoryItem");
    Log::ClearCapture();
    AppInput::SetPaused(false);
    EXPECT_TRUE(Log::HasLine("Back to game"));
    EXPECT_FALSE(Log::HasLine("...Save progress.."));
    EXPECT_FALSE(Prefs::HasKey("currentStoryItem"));
}

TEST_F(AppActions, InstanceIsTheCurrentScreensAndIsFoundAgainAfterAChange) {
    Aplikacija* first = Aplikacija::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, At("Aplikacija")->GetComponent<Aplikacija>());
    Open("scene_Template");
    Aplikacija* second = Aplikacija::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, At("Aplikacija")->GetComponent<Aplikacija>());
    Open("EndMenu");  // no app actions object there
    EXPECT_EQ(Aplikacija::Instance(), nullptr);
}

TEST_F(AppActions, AnalyticsEventsReachTheActivityLayer) {
    Aplikacija* app = Aplikacija::Instance();
    GlobalVariables::storyBook->SetCurrentChapter(2);
    app->FlurryEvent("Chapter_Start");
    app->FlurryEventFromEndMenu("EndMenu_");
    const auto& calls = CurrentDesktopDevice()->ActivityCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "flurryAnalytics");
    EXPECT_EQ(calls[0].textArgs, std::vector<std::string>{"Chapter_Start"});
    EXPECT_EQ(calls[1].textArgs, std::vector<std::string>{"EndMenu_2"});
}

TEST_F(AppActions, DirectLoadsChangeScreenWithoutSaving) {
    struct Case {
        void (Aplikacija::*op)();
        const char* screen;
    };
    for (const Case& c : {Case{&Aplikacija::GoToStart, "MainMenu"}, Case{&Aplikacija::GoToEditor, "EditorCharacter"},
                          Case{&Aplikacija::GoToEditorBackground, "scene_EditorBackground"},
                          Case{&Aplikacija::GoToTestScene, "TestCharacter"}}) {
        SCOPED_TRACE(c.screen);
        Open("scene_Template");
        Prefs::DeleteKey("currentStoryItem");
        (Aplikacija::Instance()->*c.op)();
        Engine::Step();
        EXPECT_EQ(ScreenManager::CurrentScreenName(), c.screen);
        EXPECT_FALSE(Prefs::HasKey("currentStoryItem"));
    }
}

TEST_F(AppActions, LikeUsPanelToggles) {
    Animator* cover = AnimatorAt("Canvas/Panel/TransitionCover");
    Aplikacija* app = Aplikacija::Instance();
    cover->SetBool("IsOpen", false);
    app->ShowHideLikeUs(cover);
    EXPECT_TRUE(cover->GetBool("IsOpen"));
    EXPECT_TRUE(app->isShowLikeUs);
    app->ShowHideLikeUs(cover);
    EXPECT_FALSE(cover->GetBool("IsOpen"));
    EXPECT_FALSE(app->isShowLikeUs);
}

}  // namespace
}  // namespace dovra::testing

namespace dovra::testing {
namespace {

class AppOnMainMenu : public ShellWorld {};

TEST_F(AppOnMainMenu, CreationReadsTheStoryBookAndStartClearsThePendingNotice) {
    Resources::SetContentRoot(kStoryFixture);
    Prefs::SetInt("ShowPopUpUpdate", 1);
    ASSERT_EQ(GlobalVariables::storyBook, nullptr);
    Engine::SetActiveScene(std::make_unique<Scene>("MainMenu"));
    Node* app = Engine::ActiveScene()->CreateRoot("Aplikacija");
    app->AddComponent<Aplikacija>();
    AwakeTree(app);
    ASSERT_NE(GlobalVariables::storyBook, nullptr);
    EXPECT_FALSE(GlobalVariables::storyBook->listChapter.empty());
    Engine::Step();
    EXPECT_FALSE(Prefs::HasKey("ShowPopUpUpdate"));
}

}  // namespace
}  // namespace dovra::testing
