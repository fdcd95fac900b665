/*
 * Drives the app-wide actions component and checks the traces it leaves in the preferences, the
 * log, the session and the desktop device's call records. Most tests start on the story template
 * screen with the cursor on item 3, where a save shows as the currentStoryItem key coming back.
 * That state is shared and static, so a test clears the key or log lines it looks for before
 * acting. URL escaping is checked without a screen, and creation and start on a scene built by
 * hand.
 */
#include "shell/aplikacija.h"

#include "shell_fixture.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class AppActions : public ShellWorld {
protected:
    void SetUp() override {
        ShellWorld::SetUp();
        Prefs::SetInt("isAppStarted", 1);
        Session::Current().globals.isFirstSceneLoaded = true;
        SmallBook().SetCurrentStoryItem(3);
        Open("scene_Template");
        // Cleared after the screen is open, as is the log, so that a key or line found later comes
        // from the test's own action and not from the set-up.
        Prefs::DeleteKey("currentStoryItem");
        Log::ClearCapture();
    }
};

TEST_F(AppActions, GoingToTheBackgroundSavesComingBackDoesNot) {
    AppInput::SetPaused(true);
    EXPECT_TRUE(Log::HasLine("Out of game"));
    EXPECT_TRUE(Log::HasLine("...Save progress.."));
    EXPECT_EQ(Prefs::GetInt("currentStoryItem"), 3);

    // Removes what pausing just saved; otherwise the check after resuming would find the old key.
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
    // Opening the same screen again replaces its objects, so the instance is compared with the
    // component on the new screen, not with the earlier pointer.
    Open("scene_Template");
    Aplikacija* second = Aplikacija::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, At("Aplikacija")->GetComponent<Aplikacija>());
    Open("EndMenu");  // no app actions object there
    EXPECT_EQ(Aplikacija::Instance(), nullptr);
}

TEST_F(AppActions, AnalyticsEventsReachTheActivityLayer) {
    Aplikacija* app = Aplikacija::Instance();
    // The end menu's event gets the current chapter appended, so "EndMenu_" becomes "EndMenu_2",
    // while the plain event passes its name through unchanged.
    Session::Current().globals.storyBook->SetCurrentChapter(2);
    app->FlurryEvent("Chapter_Start");
    app->FlurryEventFromEndMenu("EndMenu_");
    const auto& calls = CurrentDesktopDevice()->ActivityCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "flurryAnalytics");
    EXPECT_EQ(calls[0].textArgs, std::vector<std::string>{"Chapter_Start"});
    EXPECT_EQ(calls[1].textArgs, std::vector<std::string>{"EndMenu_2"});
}

TEST(ReportUrl, EveryFieldIsEscapedForAUrl) {
    struct Case {
        std::string text, escaped;
    };
    // A space becomes %20 and not a plus sign, and the percent sign itself is escaped. Text
    // outside ASCII is escaped byte by byte in UTF-8, so each Arabic letter gives two groups, the
    // first one here %D8%B3.
    for (const auto& c : {
             Case{"Report problem", "Report%20problem"},
             Case{"", ""},
             Case{"Tom & Jerry #1", "Tom%20%26%20Jerry%20%231"},
             Case{"a+b=c?d/e%f", "a%2Bb%3Dc%3Fd%2Fe%25f"},
             Case{"سارة ونور", "%D8%B3%D8%A7%D8%B1%D8%A9%20%D9%88%D9%86%D9%88%D8%B1"},
             Case{"line\nbreak", "line%0Abreak"},
             Case{"keep-_.*", "keep-_.*"},
         })
        EXPECT_EQ(Aplikacija::MyEscapeURL(c.text), c.escaped) << c.text;

    // The @ of the address stays while its & is escaped; a raw & would read as the start of
    // another mail field.
    std::string url = Aplikacija::ReportUrl("help&me@example.org", "Tom & Jerry #1", "سارة ونور");
    EXPECT_EQ(url,
              "mailto:help%26me@example.org?subject=Tom%20%26%20Jerry%20%231"
              "&body=%D8%B3%D8%A7%D8%B1%D8%A9%20%D9%88%D9%86%D9%88%D8%B1");
    EXPECT_TRUE(DesktopDevice::IsOpenableUrl(url));
}

TEST_F(AppActions, ProblemReportAndFacebookPageGoThroughTheDevice) {
    Aplikacija* app = Aplikacija::Instance();
    ASSERT_NE(app, nullptr);
    app->supportEmail = "support@example.org";
    app->SendEmailReport();
    app->LikeUsOnFacebook();
    auto* desktop = CurrentDesktopDevice();
    EXPECT_EQ(desktop->OpenedUrls(),
              (std::vector<std::string>{"mailto:support@example.org?subject=Report%20problem&body=",
                                        desktop->facebookPageUrl}));
    ASSERT_EQ(desktop->ActivityCalls().size(), 1u);
    EXPECT_EQ(desktop->ActivityCalls()[0].method, "ShareFBlink");
}

TEST_F(AppActions, DirectLoadsChangeScreenWithoutSaving) {
    struct Case {
        // A pointer to member function lets one loop run every direct load through the same steps.
        void (Aplikacija::*op)();
        const char* screen;
    };
    for (const Case& c : {Case{&Aplikacija::GoToStart, "MainMenu"}, Case{&Aplikacija::GoToEditor, "EditorCharacter"},
                          Case{&Aplikacija::GoToEditorBackground, "scene_EditorBackground"},
                          Case{&Aplikacija::GoToTestScene, "TestCharacter"}}) {
        SCOPED_TRACE(c.screen);
        // Each load leaves the template screen, so it is opened anew for every case, and the key
        // is cleared after that.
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
    // Starts from a known closed state; the animator's flag and the component's own field must
    // then flip together on each call.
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

// Keeps to the plain ShellWorld set-up, because this test needs a session that has no story book
// yet.
class AppOnMainMenu : public ShellWorld {};

TEST_F(AppOnMainMenu, CreationReadsTheStoryBookAndStartClearsThePendingNotice) {
    // The content root must be set before AwakeTree, since creating the component is what reads
    // the book from it.
    Resources::SetContentRoot(kStoryFixture);
    Prefs::SetInt("ShowPopUpUpdate", 1);
    ASSERT_EQ(Session::Current().globals.storyBook, nullptr);
    Engine::SetActiveScene(std::make_unique<Scene>("MainMenu"));
    Node* app = Engine::ActiveScene()->CreateRoot("Aplikacija");
    app->AddComponent<Aplikacija>();
    AwakeTree(app);
    ASSERT_NE(Session::Current().globals.storyBook, nullptr);
    EXPECT_FALSE(Session::Current().globals.storyBook->listChapter.empty());
    // The first step runs the component's start, which removes the pending notice; the book was
    // already there before it.
    Engine::Step();
    EXPECT_FALSE(Prefs::HasKey("ShowPopUpUpdate"));
}

}  // namespace
}  // namespace dovra::testing
