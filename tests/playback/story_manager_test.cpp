/*
 * Plays the fixture story through the screen's buttons, the story manager's own methods and
 * TheStoryFlow(), then checks nodes, saved preferences, log lines and session counters. Several
 * tests share one route: three Advance calls pass the greeting, "#Hmm#" and "Tea or coffee?" and
 * open the answer panel; after an answer, two more pass its response and "Which way?" and open the
 * quest panel. Other tests jump ahead by setting the book's position, before the screen is built
 * or before Resume, or call the manager directly.
 */
#include "playback_fixture.h"

#include "platform/arabic_shaper.h"
#include "platform/text.h"
#include "story/session.h"
#include "testtools/auto_pilot_tester.h"

namespace dovra::testing {
namespace {

class StoryManagerTest : public PlaybackWorld {
protected:
    Text* Label(Node* button) { return button->FindChild("Text")->GetComponent<Text>(); }
    float TextPanelAlpha() { return At("Canvas/Panel/Talk/Actor_Text")->GetComponent<CanvasGroup>()->alpha; }
    Vec2 CoverAt() { return At("Canvas/Panel/Talk/BlackCoverChoiceser")->AnchoredPosition(); }
    void PressNext() { ASSERT_TRUE(box->btnNext->Press()); }
    // Shows the whole line and goes on, as the player would.
    void Advance() {
        // Next is refused while a line is still being typed, so the typing is finished first.
        box->EndOfLine();
        PressNext();
    }
};

TEST_F(StoryManagerTest, StoryStartsHalfASecondAfterTheScreen) {
    BuildBook();
    BuildScreen();
    // The checks fall at 0.45 and then 0.55 seconds in all, one on either side of the half-second
    // delay.
    Engine::StepSeconds(0.45);
    EXPECT_EQ(ShownLine(), "<none>");
    Engine::StepSeconds(0.1);
    EXPECT_EQ(ShownLine(), "Ćao, svete");
    // The first line's actions ran: its own and the analytics event the reader adds.
    EXPECT_TRUE(Active("Canvas/Panel/Talk/ShowItem"));
    ASSERT_EQ(CurrentDesktopDevice()->ActivityCalls().size(), 1u);
    EXPECT_EQ(CurrentDesktopDevice()->ActivityCalls()[0].method, "flurryAnalytics");
    EXPECT_EQ(CurrentDesktopDevice()->ActivityCalls()[0].textArgs,
              std::vector<std::string>{"StortyItem|scene|a|item|0"});
}

TEST_F(StoryManagerTest, ChoiceOffersItsAnswersWithTheNamesPutIn) {
    StartScreen();
    // Set after the screen has started: the names are put in when the answers are offered, not
    // when the book is built.
    Session::Current().globals.strMyName = "Zora";
    Session::Current().globals.strMyAvatarName = "Ava";
    Advance();
    EXPECT_EQ(ShownLine(), "#Hmm#");
    Advance();
    // The question is a line of its own first; the answers follow it.
    EXPECT_EQ(ShownLine(), "Tea or coffee?");
    Advance();

    EXPECT_TRUE(IsOpen(story->choiceser));
    EXPECT_FALSE(NextShown());
    EXPECT_EQ(ShownLine(), "<none>");
    EXPECT_EQ(Shown(), "Tea or coffee?");
    EXPECT_EQ(box->GetNode()->Rect().size.x, 580);
    EXPECT_EQ(box->GetNode()->Rect().size.y, 120);
    EXPECT_EQ(CoverAt().y, 0);
    EXPECT_EQ(TextPanelAlpha(), 0);
    const auto& buttons = story->listBtnAnswers;
    EXPECT_TRUE(buttons[0]->ActiveSelf());
    EXPECT_TRUE(buttons[1]->ActiveSelf());
    EXPECT_EQ(Label(buttons[0])->text, "Tea for Zora");
    EXPECT_EQ(Label(buttons[1])->text, "Coffee with Ava");
    EXPECT_FALSE(buttons[2]->ActiveSelf());
    EXPECT_FALSE(buttons[3]->ActiveSelf());
    // The fixture has four buttons and this choice two answers, so the spare ones are off and
    // carry a placeholder with their own index.
    EXPECT_EQ(Label(buttons[2])->text, "Answer2");
    EXPECT_EQ(Label(buttons[3])->text, "Answer3");
}

TEST_F(StoryManagerTest, ArabicAnswersAreShapedBeforeTheNamesGoIn) {
    StartScreen();
    Session::Current().globals.strMyName = "Zora";
    LanguageManager::chosenLanguage = "_ar";
    auto* choice =
        dynamic_cast<Choices*>(Session::Current().globals.storyBook->GetCurrentScene()->listStoryItems[1].get());
    ASSERT_NE(choice, nullptr);
    choice->listAnswers[0].textAnswer = "!شكرا ****";
    // Goes straight to the answers without tapping. The text is changed first, because Resume
    // fills the buttons from the book as it stands.
    Session::Current().globals.storyBook->SetCurrentStoryItem(1);
    Session::Current().globals.storyBook->SetCurrentLine(1);
    TheStoryFlow().Resume();
    ArabicShapeOptions options;
    options.removeDiacritics = true;
    // The stars go through the shaper and only then give way to the name, so "Zora" itself is
    // never shaped.
    EXPECT_EQ(Label(story->listBtnAnswers[0])->text, ReplaceAll(ShapeArabic("شكرا ****.", options), "****", "Zora"));
}

TEST_F(StoryManagerTest, ChosenAnswerShowsItsResponseBeforeItsActionsRun) {
    StartScreen();
    Advance();
    Advance();
    Advance();
    ASSERT_TRUE(story->listBtnAnswers[0]->GetComponent<Button>()->Press());

    EXPECT_EQ(ShownLine(), "Tea it is.");
    EXPECT_FALSE(IsOpen(story->choiceser));
    EXPECT_TRUE(NextShown());
    EXPECT_EQ(CoverAt().y, 3000);
    EXPECT_EQ(TextPanelAlpha(), 1);
    // The response line switched "ShowItem" on; the answer's own actions came after it.
    EXPECT_FALSE(Active("Canvas/Panel/Talk/ShowItem"));
    EXPECT_EQ(Prefs::GetString("NextScene_scene_a"), "AnswerA");

    // After the response the quest choice follows: its answers leave the box and panel alone.
    box->GetNode()->Rect().size.x = 590;
    Advance();
    Advance();
    EXPECT_TRUE(IsOpen(story->choiceserQuest));
    EXPECT_EQ(Shown(), "Which way?");
    // The width was put back to 590 above, so a quest panel that narrowed the box to 580 would
    // show here.
    EXPECT_EQ(box->GetNode()->Rect().size.x, 590);
    EXPECT_EQ(TextPanelAlpha(), 1);
    EXPECT_EQ(CoverAt().y, 0);
    EXPECT_EQ(Label(story->listBtnAnswersQuest[0])->text, "Left");
    EXPECT_FALSE(story->listBtnAnswersQuest[1]->ActiveSelf());

    ASSERT_TRUE(story->listBtnAnswersQuest[0]->GetComponent<Button>()->Press());
    EXPECT_FALSE(IsOpen(story->choiceserQuest));
    EXPECT_EQ(ShownLine(), "Left then.");
}

// The runner's own operations on the story screen present what the buttons' taps do: the
// whole line, the next one, an answer taken down from the panel it was offered on.
TEST_F(StoryManagerTest, TheRunnersOperationsArePresentedAsTheButtonsAre) {
    StartScreen();
    StoryFlow& flow = TheStoryFlow();
    ASSERT_TRUE(flow.Typing());
    EXPECT_FALSE(flow.Next()) << "a line being typed is not passed";
    ASSERT_TRUE(flow.ShowWholeLine());
    EXPECT_TRUE(flow.LineEnded());
    EXPECT_TRUE(NextShown());
    // The greeting and "#Hmm#" go by here, the question after the loop. Ending a line that is
    // already whole does not stop Next from passing it.
    for (int i = 0; i < 2; ++i) {
        box->EndOfLine();
        ASSERT_TRUE(flow.Next());
    }
    box->EndOfLine();
    ASSERT_TRUE(flow.Next());
    ASSERT_TRUE(IsOpen(story->choiceser));
    ASSERT_EQ(flow.Answers().size(), 2u);
    EXPECT_EQ(flow.Answers()[0].path, story->listBtnAnswers[0]->Path());
    ASSERT_TRUE(flow.Choose(0));
    EXPECT_EQ(ShownLine(), "Tea it is.");
    EXPECT_FALSE(IsOpen(story->choiceser));
    EXPECT_EQ(CoverAt().y, 3000);
    EXPECT_EQ(Prefs::GetString("NextScene_scene_a"), "AnswerA");

    Advance();
    Advance();
    ASSERT_TRUE(IsOpen(story->choiceserQuest));
    ASSERT_TRUE(flow.Choose(0));
    EXPECT_FALSE(IsOpen(story->choiceserQuest)) << "the quest panel is the one taken down";
    EXPECT_EQ(ShownLine(), "Left then.");
}

TEST_F(StoryManagerTest, EndOfSceneGoesToTheNextSceneThroughTheScreenController) {
    StartScreen();
    story->EndOfScene();
    EXPECT_TRUE(Log::HasLine("dosli smo do kraja, treba preci na sledecu scenu"));
    // 1 stands for the next scene of the same chapter; the tests for the end of a chapter and of
    // the story expect 2.
    EXPECT_EQ(Session::Current().globals.isNextScene, 1);
    EXPECT_EQ(Session::Current().globals.storyBook->GetCurrentNumOfScene(), 1);
    EXPECT_EQ(Session::Current().globals.storyBook->GetCurrentNumOfStoryItem(), 0);
    EXPECT_FALSE(Active("Canvas/Panel/Talk/Actor_Text"));
    EXPECT_FALSE(NextShown());
}

TEST_F(StoryManagerTest, LastLineOfAChapterOpensTheEndMenu) {
    BuildBook().SetCurrentScene(1);
    BuildScreen();
    Engine::StepSeconds(0.55);
    ASSERT_EQ(ShownLine(), "Last line of the chapter.");
    Advance();
    EXPECT_TRUE(Log::HasLine("dosli smo do kraja, treba preci na sledeci StoryItem"));
    EXPECT_TRUE(Log::HasLine("dosli smo do kraja chaptera, treba preci na sledeci"));
    EXPECT_EQ(Session::Current().globals.isNextScene, 2);
    const StoryBook& book = *Session::Current().globals.storyBook;
    // Chapter 0 gives way to 1, and the scene falls back from 1 to 0, so the next chapter begins
    // at its start.
    EXPECT_EQ(book.PeekCurrentChapter(), 1);
    EXPECT_EQ(book.GetCurrentNumOfScene(), 0);
    EXPECT_EQ(book.GetCurrentNumOfLine(), 0);
}

TEST_F(StoryManagerTest, TheEndLineHidesNext) {
    BuildBook().SetCurrentChapter(1);
    BuildScreen();
    Engine::StepSeconds(0.55);
    ASSERT_EQ(ShownLine(), "THE END !!!");
    box->EndOfLine();  // typing done: the next button would come back
    TheStoryFlow().Show(*box->GetLine());
    EXPECT_FALSE(NextShown());
}

TEST_F(StoryManagerTest, AfterTheLastChapterTheStoryEndsOnTheEndMenu) {
    BuildBook().SetCurrentChapter(1);
    BuildScreen();
    Engine::StepSeconds(0.55);
    story->EndOfScene();
    EXPECT_TRUE(Log::HasLine("dosli smo do kraja price, treba preci na sledecu aplikaciju"));
    // Same value as at the end of a chapter; the log line above is what tells the two apart.
    EXPECT_EQ(Session::Current().globals.isNextScene, 2);
}

TEST_F(StoryManagerTest, MomentFlagReachesTheAutoPlayHook) {
    struct Case {
        const char* actions;
        float wait;
    };
    BuildBook();
    Session::Current().globals.strMyName = "SelfDrive1";
    // Added in the hook, so the tester wakes with the screen and can take up the next button, as
    // checked below.
    BuildScreen([this] { app->AddComponent<AutoPilotTester>(); });
    auto* tester = app->GetComponent<AutoPilotTester>();
    EXPECT_EQ(tester->btnNext, box->btnNext);
    // One moment switched on anywhere in a line gives the 6-second wait, even if it is switched
    // off again later in the same line. A moment that is only switched off, or another item
    // switched on, gives 0.3, and the last case also shows that the earlier 6 does not stick.
    for (auto c : {Case{"MomentAnimStay1_Off", 0.3f}, Case{"Moment_On#Moment_Off", 6.f},
                   Case{"Moment_Off#MomentAnimStay1_On", 6.f}, Case{"ShowItem_On", 0.3f}}) {
        Line line;
        line.textLine = "x";
        line.actor = "Narator";
        for (const auto& a : Split(c.actions, '#')) line.actions.emplace_back(a);
        TheStoryFlow().Show(line);
        EXPECT_FLOAT_EQ(tester->timeToWait, c.wait) << c.actions;
    }
}

TEST_F(StoryManagerTest, TextBoxFollowsTheAnswerPanelWhileItSlides) {
    StartScreen();
    Node* boxNode = box->GetNode();
    Node* holder = story->choiceserTextHolder;
    // BuildScreen never sets this holder; the manager has found it by itself by now.
    ASSERT_NE(holder, nullptr);
    Node* before = boxNode->Parent();
    holder->localPosition.y = -100;  // the slot is still below the box
    Session::Current().globals.isChoserAnima = 1;
    // With 1 the panel slides in. At -100 the manager only remembers the old place; at 20 the box
    // moves under the holder and sits at 10.
    Engine::Step();
    EXPECT_EQ(boxNode->Parent(), before);
    EXPECT_TRUE(story->isSetOldValue);
    holder->localPosition.y = 20;
    Engine::Step();
    EXPECT_EQ(boxNode->Parent(), holder);
    EXPECT_EQ(boxNode->localPosition.y, 10);

    // Going out: once back at the remembered height the memory is cleared.
    Session::Current().globals.isChoserAnima = 2;
    boxNode->SetParent(before, false);
    boxNode->localPosition = {};
    Engine::Step();
    EXPECT_FALSE(story->isSetOldValue);
}

TEST_F(StoryManagerTest, AnswerButtonsOpenOneByOneOnlyWhenActive) {
    StartScreen();
    Advance();
    Advance();
    Advance();
    story->AnswerAnimation(1);
    story->AnswerAnimation(2);
    // There are four buttons, so 7 is out of range and has to be ignored; 2 exists but is switched
    // off at this choice.
    story->AnswerAnimation(7);
    EXPECT_TRUE(IsOpen(story->listBtnAnswers[1]));
    EXPECT_FALSE(IsOpen(story->listBtnAnswers[2]));
}

}  // namespace
}  // namespace dovra::testing
