// The story runner with no story screen: a chapter played line by line, a choice answered,
// its branching value stored and read at the scene's end, as the story screen plays it.
#include "story/story_flow.h"
#include "platform/prefs.h"
#include "story/session.h"
#include "story_writer.h"

namespace dovra::testing {
namespace {

class StoryFlowWithoutScreen : public WrittenStory {
protected:
    StoryFlow flow;
    std::vector<std::string> events;

    void SetUp() override {
        WrittenStory::SetUp();
        flow.Events().Add([this](const StoryEvent& e) {
            std::string said(StoryEventName(e.kind));
            if (e.kind == StoryEventKind::LineShown) said += ": " + flow.Current().plainText;
            if (e.kind == StoryEventKind::AnswerChosen) said += " " + std::to_string(e.answer);
            if (e.kind == StoryEventKind::LineStaged && e.moment) said += " (moment)";
            events.push_back(said);
        });
    }
};

TEST_F(StoryFlowWithoutScreen, PlaysAChapterAnswerByAnswer) {
    WriteStory({{"1",
                 {{"scene_1", Block("Hello, ****.", "Moment_On") + Choice({"NextScene_2b", ""})},
                  {"scene_2a", Block("Plain.")},
                  {"scene_2b", Block("Variant.")}}}});
    BuildBook();
    Session::Current().globals.strMyName = "Zora";
    flow.EnterScene();

    // A line is whole as soon as it is shown: there is nothing to type it out.
    EXPECT_EQ(flow.Current().plainText, "Hello, Zora.");
    EXPECT_EQ(flow.Current().storedText, "Hello, ****.");
    EXPECT_EQ(flow.Current().speaker, "Narator");
    EXPECT_TRUE(flow.Current().italic);
    EXPECT_TRUE(flow.LineEnded());
    EXPECT_FALSE(flow.Typing());
    EXPECT_FALSE(flow.ShowWholeLine());
    EXPECT_FALSE(flow.Choose(0)) << "no choice is up";

    // The question is said as a line, then its answers are offered.
    ASSERT_TRUE(flow.Next());
    EXPECT_EQ(flow.Current().plainText, "Which?");
    EXPECT_FALSE(flow.Current().question);
    ASSERT_TRUE(flow.Next());
    EXPECT_TRUE(flow.Current().question);
    EXPECT_EQ(flow.Current().plainText, "Which?");
    ASSERT_EQ(flow.Answers().size(), 2u);
    EXPECT_EQ(flow.Answers()[1].text, "Answer 1");
    EXPECT_TRUE(flow.Answers()[0].pressable);
    EXPECT_FALSE(flow.Next()) << "never past a choice that has not been answered";
    EXPECT_FALSE(flow.Choose(2)) << "there is no third answer";

    ASSERT_TRUE(flow.Choose(0));
    EXPECT_EQ(Prefs::GetString("NextScene_scene_1"), "2b");
    EXPECT_TRUE(flow.Answers().empty());
    EXPECT_EQ(flow.Current().plainText, "Answered 0");

    ASSERT_TRUE(flow.Next());
    EXPECT_EQ(flow.End(), StoryEnd::Scene);
    flow.EnterScene();
    EXPECT_EQ(flow.Current().plainText, "Variant.") << "the stored answer jumps to the variant scene";
    EXPECT_EQ(flow.Current().at.sceneName, "scene_2b");

    ASSERT_TRUE(flow.Next());
    EXPECT_EQ(flow.End(), StoryEnd::Story) << "the only chapter ended";

    const std::vector<std::string> want = {
        "line shown: Hello, Zora.", "line staged (moment)", "line ended", "line shown: Which?", "line staged",
        "line ended", "answers offered", "answer chosen 0", "line shown: Answered 0", "line staged",
        "line ended", "line shown: Variant.", "line staged", "line ended",
    };
    EXPECT_EQ(events, want);
}

// What the runner says about a line is the same with a screen or without: a thought loses
// its marks, the player speaks under their own name, a phone message under its sender's.
TEST_F(StoryFlowWithoutScreen, DescribesEachKindOfLine) {
    struct Case {
        const char* actor;
        const char* text;
        const char* action;
        const char* speaker;
        const char* display;
        const char* plain;
        bool italic;
    };
    const Case cases[] = {
        {"Mira", "#I wonder.#", "", "Mira", "Mira", "I wonder.", true},
        {"Me", "It is ****.", "", "Me", "Zora", "It is Zora.", false},
        {"Me", "On my way.", "SMSConversation_ON_Ava", "Ava", "Ava", "On my way.", false},
    };
    WriteStory({{"1", {{"scene_1", Block("x")}}}});
    BuildBook();
    Session::Current().globals.strMyName = "Zora";
    for (const Case& c : cases) {
        dovra::Line line;
        line.actor = c.actor;
        line.textLine = c.text;
        if (*c.action) line.actions.emplace_back(c.action);
        flow.Show(line);
        EXPECT_EQ(flow.Current().speaker, c.speaker) << c.text;
        EXPECT_EQ(flow.Current().displayName, c.display) << c.text;
        EXPECT_EQ(flow.Current().plainText, c.plain) << c.text;
        EXPECT_EQ(flow.Current().italic, c.italic) << c.text;
    }
}

}  // namespace
}  // namespace dovra::testing
