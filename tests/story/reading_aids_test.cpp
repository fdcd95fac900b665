// The runner's reading aids with no story screen: the history with the answers chosen, one
// step back over a choice that puts the stored progress back, skip through lines seen in an
// earlier run, and auto-forward's wait.
#include "platform/prefs.h"
#include "story/session.h"
#include "story/story_flow.h"
#include "story/story_history.h"
#include "story_writer.h"

namespace dovra::testing {
namespace {

// The progress in the store, without the cursor (a step back stores the cursor of the line
// it goes back to).
std::vector<std::string> ProgressWithoutCursor() {
    std::vector<std::string> values;
    for (auto& [key, value] : TakeProgress())
        if (key.rfind("current", 0) != 0) values.push_back(key + "=" + value.ToString());
    return values;
}

std::vector<std::string> Read(const std::vector<HistoryLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text + (l.answer.empty() ? "" : " -> " + l.answer));
    return out;
}

class ReadingAids : public WrittenStory {
protected:
    StoryFlow flow;

    // Answer 0 stores "2b" for the scene (the variant scene next), answer 1 stores nothing
    // (the plain scene next); answer 0's response also marks the chapter finished.
    void SetUp() override {
        WrittenStory::SetUp();
        WriteStory({{"1",
                     {{"scene_1", Block("Hello, ****.") + Choice({"NextScene_2b", ""})},
                      {"scene_2a", Block("Plain, a much longer line than the first one of the scene.")},
                      {"scene_2b", Block("Variant.")}}}});
        BuildBook();
        Session::Current().globals.SetMyName("Zora");
    }

    // Plays to the choice: the greeting, the question said as a line, then its answers.
    void PlayToTheChoice() {
        flow.EnterScene();
        ASSERT_EQ(flow.Current().plainText, "Hello, Zora.");
        ASSERT_TRUE(flow.Next());
        ASSERT_TRUE(flow.Next());
        ASSERT_TRUE(flow.Current().question);
    }

    // A fresh program over the same store, at the stored position.
    void Restart() {
        Prefs::Save();
        flow.Reset();
        Session::StartNew();
        Session::Current().general.strMyLanguage = "_usa";
        BuildBook();
    }
};

TEST_F(ReadingAids, StepBackOverAChoiceTakesTheOtherBranchWithTheProgressPutBack) {
    PlayToTheChoice();
    EXPECT_FALSE(Prefs::HasKey("NextScene_scene_1"));
    const std::vector<std::string> atTheChoice = ProgressWithoutCursor();

    ASSERT_TRUE(flow.Choose(0));
    ASSERT_EQ(Prefs::GetString("NextScene_scene_1"), "2b");
    EXPECT_EQ(flow.Current().plainText, "Answered 0");

    // Back from the response: the question again, then its answers, and the answer's value
    // is gone.
    ASSERT_TRUE(flow.StepBack());
    EXPECT_EQ(flow.Current().plainText, "Which?");
    ASSERT_TRUE(flow.Next());
    ASSERT_TRUE(flow.Current().question);
    ASSERT_EQ(flow.Answers().size(), 2u);
    EXPECT_FALSE(Prefs::HasKey("NextScene_scene_1"));
    EXPECT_EQ(ProgressWithoutCursor(), atTheChoice);
    EXPECT_EQ(Prefs::GetInt("currentStoryItem"), flow.Current().at.item) << "the cursor stored is the choice's";
    EXPECT_EQ(Read(flow.History()), (std::vector<std::string>{"Hello, Zora.", "Which?"}))
        << "the response and the answer left the history";

    // The other answer: its branch is the one played, to the chapter's end.
    ASSERT_TRUE(flow.Choose(1));
    EXPECT_EQ(flow.Current().plainText, "Answered 1");
    EXPECT_FALSE(Prefs::HasKey("NextScene_scene_1"));
    ASSERT_TRUE(flow.Next());
    ASSERT_EQ(flow.End(), StoryEnd::Scene);
    flow.EnterScene();
    EXPECT_EQ(flow.Current().at.sceneName, "scene_2a");
    // The plain scene leads on to the variant, the last one.
    ASSERT_TRUE(flow.Next());
    ASSERT_EQ(flow.End(), StoryEnd::Scene);
    flow.EnterScene();
    ASSERT_TRUE(flow.Next());
    EXPECT_EQ(flow.End(), StoryEnd::Story);

    EXPECT_EQ(Read(flow.History()),
              (std::vector<std::string>{"Hello, Zora.", "Which? -> Answer 1", "Answered 1",
                                        "Plain, a much longer line than the first one of the scene.", "Variant."}));
}

TEST_F(ReadingAids, StepsBackLineByLineToTheFirstLineShownAndAcrossAScene) {
    PlayToTheChoice();
    ASSERT_TRUE(flow.Choose(0));
    ASSERT_TRUE(flow.Next());
    ASSERT_EQ(flow.End(), StoryEnd::Scene);
    flow.EnterScene();
    ASSERT_EQ(flow.Current().plainText, "Variant.");

    std::vector<std::string> shown;
    while (flow.StepBack()) shown.push_back(flow.Current().plainText);
    EXPECT_EQ(shown, (std::vector<std::string>{"Answered 0", "Which?", "Hello, Zora."}));
    EXPECT_EQ(flow.Current().at.sceneName, "scene_1");
    EXPECT_EQ(Read(flow.History()), std::vector<std::string>{"Hello, Zora."});
    // The response's first line was shown with the answer's value stored: back on it, the
    // value is there again, as when it was first shown.
    ASSERT_TRUE(flow.Next());
    ASSERT_TRUE(flow.Next());
    ASSERT_TRUE(flow.Choose(0));
    ASSERT_TRUE(flow.Next());
    flow.EnterScene();
    ASSERT_TRUE(flow.StepBack());
    EXPECT_EQ(flow.Current().plainText, "Answered 0");
    EXPECT_EQ(Prefs::GetString("NextScene_scene_1"), "2b");
}

TEST_F(ReadingAids, HistoryAndSeenLinesSurviveARestartAndSkipStopsAtTheChoiceAndTheFirstUnseenLine) {
    PlayToTheChoice();
    ASSERT_TRUE(flow.Choose(0));
    Session::Current().globals.ResetStory();  // the next run starts the chapter again
    Restart();

    EXPECT_EQ(Read(flow.History()),
              (std::vector<std::string>{"Hello, Zora.", "Which? -> Answer 0", "Answered 0"}));
    flow.EnterScene();
    EXPECT_TRUE(flow.SeenBefore());
    EXPECT_FALSE(flow.CanStepBack()) << "nothing shown before in this run";
    flow.SetSkip(true);
    double now = 0;
    for (int tick = 0; tick < 10; ++tick) flow.Forward(now += 0.1);
    EXPECT_TRUE(flow.Current().question) << "skip stops at a choice";
    EXPECT_FALSE(flow.Skipping());

    ASSERT_TRUE(flow.Choose(1));
    EXPECT_FALSE(flow.SeenBefore());
    flow.SetSkip(true);
    EXPECT_FALSE(flow.Forward(now += 0.1));
    EXPECT_EQ(flow.Current().plainText, "Answered 1") << "skip stops at a line not seen before";
    EXPECT_FALSE(flow.Skipping());
}

TEST_F(ReadingAids, AutoForwardWaitsLongerForALongerLineAndStopsAtATap) {
    Prefs::SetFloat(StoryFlow::kAutoDelayKey, 0.5f);
    PlayToTheChoice();
    ASSERT_TRUE(flow.Choose(1));
    const double shortWait = flow.AutoForwardDelay();
    flow.SetAutoForward(true);
    EXPECT_FALSE(flow.Forward(10));
    EXPECT_FALSE(flow.Forward(10 + shortWait - 0.01));
    ASSERT_TRUE(flow.Forward(10 + shortWait));
    ASSERT_EQ(flow.End(), StoryEnd::Scene);
    flow.EnterScene();
    EXPECT_GT(flow.AutoForwardDelay(), 2 * shortWait) << "the long line waits longer";
    EXPECT_TRUE(flow.AutoForward());

    // The player's own tap moves on and stops auto-forward.
    ASSERT_TRUE(flow.Next());
    EXPECT_FALSE(flow.AutoForward());
}

// The history follows the story language: a line still in the content is read again in the
// language now chosen; one whose identity a content update removed stays as it was read.
TEST_F(ReadingAids, HistoryIsShownInTheStoryLanguageAndALineGoneFromTheContentAsItWasRead) {
    Write("Dovra/XML/1/_fr/scene_1.xml",
          "<scene>" + Block("Bonjour, ****.") +
              "<storyItem type=\"Choices\"><question actor=\"Me\" emotion=\"Neutral\">Lequel ?</question>"
              "<storyItem index=\"0\">" + Line("Réponse 0") + "</storyItem><storyItem index=\"1\">" +
              Line("Réponse 1") + "</storyItem><answer idResponse=\"0\">Réponse A</answer>"
              "<answer idResponse=\"1\">Réponse B</answer></storyItem></scene>");
    PlayToTheChoice();
    ASSERT_TRUE(flow.Choose(1));
    const std::vector<std::string> english = {"Hello, Zora.", "Which? -> Answer 1", "Answered 1"};
    ASSERT_EQ(Read(flow.History()), english);

    Session::Current().general.strMyLanguage = "_fr";
    EXPECT_EQ(Read(flow.History()),
              (std::vector<std::string>{"Bonjour, Zora.", "Lequel ? -> Réponse B", "Réponse 1"}));

    // The English greeting was edited: that line is no longer the one read, so it stays as read.
    Write("Dovra/XML/1/_usa/scene_1.xml",
          "<scene>" + Block("Good morning, ****.") + Choice({"NextScene_2b", ""}) + "</scene>");
    EXPECT_EQ(Read(flow.History()),
              (std::vector<std::string>{"Hello, Zora.", "Lequel ? -> Réponse B", "Réponse 1"}));
    Session::Current().general.strMyLanguage = "_usa";
    EXPECT_EQ(Read(flow.History()), english) << "in the language it was read in, every line as read";
}

}  // namespace
}  // namespace dovra::testing
