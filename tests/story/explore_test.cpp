#include <map>

#include "../platform/run_dovra.h"
#include "platform/text.h"
#include "platform/xmljson.h"
#include "story/explore.h"
#include "story_writer.h"

namespace dovra::testing {
namespace {

class Explore : public WrittenStory {
protected:
    // The number is the chapter's place in the story, counted from 1, not its name: in a story of
    // chapters "2" and "3", Run(2) explores "3". The default 0 explores the whole story. An error
    // is noted as a failure, but the report is still returned.
    ExploreReport Run(int chapter = 0) {
        ExploreResult result = ExploreStory({chapter});
        EXPECT_EQ(result.error, "");
        return result.report;
    }

    // Keyed by the scene's name alone, so the stories written here need different scene names in
    // all their chapters.
    static std::map<std::string, std::string> ScenePaths(const ExploreReport& r) {
        std::map<std::string, std::string> out;
        for (const auto& s : r.scenes) out[s.scene] = s.paths;
        return out;
    }
    static std::map<std::string, std::string> EndingPaths(const ExploreReport& r) {
        std::map<std::string, std::string> out;
        for (const auto& e : r.endings) out[e.chapter] = e.paths;
        return out;
    }
    static std::vector<std::string> UnreachableScenes(const ExploreReport& r) {
        std::vector<std::string> out;
        for (const auto& u : r.unreachable) out.push_back(u.scene);
        return out;
    }
};

using Paths = std::map<std::string, std::string>;

// In the second story scene_1 has two answers and scene_3 has three, so 2 x 3 = 6 paths run
// through both. Each variant scene lies on one of the two ways and gets 1 x 3 = 3.
TEST_F(Explore, CountsPathsThroughEveryScene) {
    struct Case {
        const char* what;
        std::vector<ChapterSpec> story;
        Paths scenes;
        Paths endings;
        std::vector<std::string> unreachable;
    };
    // In the third story the answer "8b" is stored for scene_7 and read when chapter "3" begins,
    // so one path starts at scene_8b. The other starts at scene_8a and jumps over it, and both
    // meet in scene_9 with a count of 2.
    const Case cases[] = {
        {"a diamond: two paths meet again",
         {{"1",
           {{"scene_1", Choice({"NextScene_2a", "NextScene_2b"})},
            {"scene_2a", Block("Left.", "NextScene_3")},
            {"scene_2b", Block("Right.")},
            {"scene_3", Block("Together.")}}}},
         {{"scene_1", "2"}, {"scene_2a", "1"}, {"scene_2b", "1"}, {"scene_3", "2"}},
         {{"1", "2"}},
         {}},
        {"a jump to a variant scene, the other answer goes on in order",
         {{"1",
           {{"scene_1", Choice({"", "NextScene_2b"})},
            {"scene_2a", Block("Plain.", "NextScene_3")},
            {"scene_2b", Block("Variant.")},
            {"scene_3", Choice({"", "", ""})}}}},
         {{"scene_1", "6"}, {"scene_2a", "3"}, {"scene_2b", "3"}, {"scene_3", "6"}},
         {{"1", "6"}},
         {}},
        {"a start rule reading an answer stored in an earlier chapter",
         {{"2", {{"scene_7", Choice({"NextScene_8b", "NextScene_AnswerB"})}}},
          {"3",
           {{"scene_8a", Block("No light.", "NextScene_9")}, {"scene_8b", Block("Light.")}, {"scene_9", Block("On.")}},
           "Lock"}},
         {{"scene_7", "2"}, {"scene_8a", "1"}, {"scene_8b", "1"}, {"scene_9", "2"}},
         {{"2", "2"}, {"3", "2"}},
         {}},
        {"a scene every path jumps over",
         {{"1",
           {{"scene_1", Choice({"", ""})},
            {"scene_2", Block("Always away.", "NextScene_4")},
            {"scene_3", Block("Never.")},
            {"scene_4", Block("End.")}}}},
         {{"scene_1", "2"}, {"scene_2", "2"}, {"scene_4", "2"}},
         {{"1", "2"}},
         {"scene_3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row writes a new story, so the state left by the row before has to go first. The
        // log's stderr output is switched off again after the reset.
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        WriteStory(c.story);
        ExploreReport r = Run();
        EXPECT_EQ(ScenePaths(r), c.scenes);
        EXPECT_EQ(EndingPaths(r), c.endings);
        EXPECT_EQ(UnreachableScenes(r), c.unreachable);
        EXPECT_TRUE(r.stalls.empty());
        EXPECT_TRUE(r.cycles.empty());
        // An unreachable scene alone is enough to make the report count as failed.
        EXPECT_EQ(r.Failed(), !c.unreachable.empty());
    }
}

// Checks the reason given with an unreachable scene: it names the scene just before it, whose jump
// leads elsewhere. The count of scene_4 is 2 because the two answers of scene_5 come after it.
TEST_F(Explore, UnreachableSceneNamesTheJumpThatNeverFires) {
    WriteStory({{"1",
                 {{"scene_1", Block("Start.", "NextScene_3")},
                  {"scene_2", Block("Skipped.", "NextScene_4")},
                  {"scene_3", Block("Middle.")},
                  {"scene_4", Block("Only from 2.")},
                  {"scene_5", Choice({"NextScene_AnswerA", "NextScene_AnswerB"})}}}});
    ExploreReport r = Run();
    ASSERT_EQ(UnreachableScenes(r), (std::vector<std::string>{"scene_2"}));
    EXPECT_THAT(r.unreachable[0].reason, ::testing::HasSubstr("scene_1 never goes on to it"));
    // scene_4 is reached in order after scene_3; the jump of unreachable scene_2 isn't needed.
    EXPECT_EQ(ScenePaths(r)["scene_4"], "2");
    // The answers only store values no rule reads: both lead to the same place.
    ASSERT_EQ(r.sameChoices.size(), 1u);
    EXPECT_EQ(r.sameChoices[0].scene, "scene_5");
}

TEST_F(Explore, StallsAndCycles) {
    WriteStory({{"1",
                 {{"scene_1", Choice({"NextScene_AnswerA", "NextScene_1"})},  // on, or round once more
                  {"scene_2", Choice({"", "NextScene_99"})},                  // a jump to no scene
                  {"scene_3",
                   "<storyItem type=\"Choices\"><question actor=\"Me\" emotion=\"Neutral\">Stuck?</question>"
                   "</storyItem>"}}}});
    ExploreReport r = Run();
    ASSERT_EQ(r.cycles.size(), 1u);
    EXPECT_EQ(r.cycles[0].from, "scene_1");
    EXPECT_EQ(r.cycles[0].to, "scene_1");
    std::vector<std::string> reasons;
    for (const auto& s : r.stalls) reasons.push_back(s.scene + ": " + s.reason);
    // The order of the stalls is left open, but there must be exactly these two. A jump to no
    // scene and a choice without answers are both reported, and the paths that end there still
    // count towards the total.
    EXPECT_THAT(reasons,
                ::testing::UnorderedElementsAre(::testing::HasSubstr("scene_2: \"NextScene_99\" names no scene"),
                                                ::testing::HasSubstr("scene_3: the choice has no answer")));
    // scene_1 is left at once or after one round (going round again is not counted); either
    // way two answers of scene_2 follow.
    EXPECT_EQ(r.paths, "4");
    EXPECT_TRUE(r.Failed());

    // A scene that jumps back to itself with nothing to answer never lets the story go on.
    ResetProcessState();
    Log::SetStderr(Log::StderrMode::Off);
    WriteStory({{"1", {{"scene_1", Block("Again and again.", "NextScene_1")}, {"scene_2", Block("Never.")}}}});
    r = Run();
    ASSERT_EQ(r.stalls.size(), 1u);
    EXPECT_THAT(r.stalls[0].reason, ::testing::HasSubstr("never leaves"));
    EXPECT_EQ(UnreachableScenes(r), (std::vector<std::string>{"scene_2"}));
    // No path gets out of scene_1, so the total is 0, unlike the story above, where the loop has a
    // second answer that leads on.
    EXPECT_EQ(r.paths, "0");
}

// Each of the 70 choices doubles the number of paths, which gives 2^70, 64 times more than 2^64.
// Walking the paths one by one could not finish, so this also shows that ways which meet in the
// same state are counted together.
TEST_F(Explore, CountsOutgrowSixtyFourBits) {
    const int k = 70;
    std::string items;
    for (int i = 0; i < k; ++i) items += Choice({"", ""});
    WriteStory({{"1", {{"scene_1", items}, {"scene_2", Block("After.")}}}});
    ExploreReport r = Run();
    EXPECT_EQ(r.paths, "1180591620717411303424");  // 2^70
    EXPECT_EQ(ScenePaths(r)["scene_2"], "1180591620717411303424");
    EXPECT_EQ(EndingPaths(r)["1"], "1180591620717411303424");
    // Fewer than three states for each choice leaves some room, but rules out any growth that
    // doubles with every choice.
    EXPECT_LT(r.states, 200u);  // merged: one state per choice, not per path
}

// base^exponent in decimal, digit by digit: a reference that shares nothing with the explorer's counts.
std::string DecimalPower(int base, int exponent) {
    std::vector<int> digits{1};  // least significant first
    for (int e = 0; e < exponent; ++e) {
        int carry = 0;
        for (int& d : digits) {
            int v = d * base + carry;
            d = v % 10;
            carry = v / 10;
        }
        for (; carry; carry /= 10) digits.push_back(carry % 10);
    }
    std::string text;
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) text += char('0' + *d);
    return text;
}

// The paths through a scene are the paths into it times the paths out of it: with hundreds
// of digits on both sides (and on one side twice as many), as in a long story's counts.
TEST_F(Explore, PathsThroughAScenePastHundredsOfDigits) {
    struct Case {
        int twoWayBefore, threeWayAfter;
    };
    for (const Case c : {Case{1300, 900}, Case{1300, 1800}}) {
        std::string before, after;
        for (int i = 0; i < c.twoWayBefore; ++i) before += Choice({"", ""});
        for (int i = 0; i < c.threeWayAfter; ++i) after += Choice({"", "", ""});
        WriteStory({{"1", {{"scene_1", before}, {"scene_2", Block("Between.")}, {"scene_3", after}}}});
        ExploreReport r = Run();
        const std::string into = DecimalPower(2, c.twoWayBefore), outOf = DecimalPower(3, c.threeWayAfter);
        std::string through;
        {  // into * outOf, digit by digit
            std::vector<int> product(into.size() + outOf.size(), 0);
            for (size_t i = 0; i < into.size(); ++i)
                for (size_t j = 0; j < outOf.size(); ++j)
                    product[i + j + 1] += (into[i] - '0') * (outOf[j] - '0');
            for (size_t k = product.size(); k-- > 1;) {
                product[k - 1] += product[k] / 10;
                product[k] %= 10;
            }
            size_t first = 0;
            while (first + 1 < product.size() && product[first] == 0) ++first;
            for (size_t k = first; k < product.size(); ++k) through += char('0' + product[k]);
        }
        EXPECT_EQ(r.paths, through) << c.twoWayBefore << " " << c.threeWayAfter;
        EXPECT_EQ(ScenePaths(r)["scene_2"], through);
        EXPECT_EQ(ScenePaths(r)["scene_3"], through);
        EXPECT_EQ(EndingPaths(r)["1"], through);
    }
}

TEST_F(Explore, OneChapterIsEnteredAsTheChaptersBeforeItLeaveIt) {
    WriteStory({{"2", {{"scene_7", Choice({"NextScene_8b", "NextScene_AnswerB", ""})}}},
                {"3", {{"scene_8a", Block("Dark.")}, {"scene_8b", Block("Lit.")}}, "Lock"}});
    ExploreReport r = Run(2);
    EXPECT_EQ(r.chapters, (std::vector<std::string>{"3"}));
    // Three answers, two ways in: "8b" starts at scene_8b; "AnswerB", which the start rule
    // doesn't list, enters as no answer does, at scene_8a, which goes on to scene_8b.
    EXPECT_EQ(r.paths, "2");
    EXPECT_EQ(ScenePaths(r), (Paths{{"scene_8a", "1"}, {"scene_8b", "2"}}));
    EXPECT_THAT(r.note, ::testing::HasSubstr("entered in 2 ways"));
}

// A scene only a rule leads to, when the answer the rule looks for is in a scene no path
// reaches: the reason names the rule with its chapter, the built-in rule or the story's.
TEST_F(Explore, UnreachableSceneNamesTheRuleAndItsChapter) {
    struct Case {
        const char* what;
        std::string branching;
        std::string want;
        std::string leaveDark = "NextScene_9";  // the action that ends scene_8a
    };
    const Case cases[] = {
        {"the built-in rule", "",
         "the start rule of chapter \"3\" reading \"NextScene_8b\" in scene_7 never fires: scene_7 is never reached"},
        {"the story's rule",
         "<branching><start chapter=\"3\" lookAt=\"scene_7\"><when value=\"8b\" scene=\"scene_8b\"/></start>"
         "</branching>",
         "the start rule of chapter \"3\" reading scene_7 = \"8b\" never fires: scene_7 is never reached"},
        {"the story's check rule",
         "<branching><check scene=\"scene_8a\" lookAt=\"scene_7\"><when value=\"8b\" scene=\"scene_8b\"/>"
         "<otherwise scene=\"scene_9\"/></check></branching>",
         "the check rule of chapter \"3\" at the end of scene_8a reading scene_7 = \"8b\" never fires: scene_7 is "
         "never reached",
         "NextScene_Check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        WriteStory(
            {{"2",
              {{"scene_6", Block("Past it.", "NextScene_8")},
               {"scene_7", Choice({"NextScene_8b", ""})},
               {"scene_8", Block("End of 2.")}}},
             {"3",
              {{"scene_8a", Block("Dark.", c.leaveDark)}, {"scene_8b", Block("Lit.")}, {"scene_9", Block("On.")}},
              "Lock"}},
            c.branching);
        ExploreReport r = Run();
        ASSERT_EQ(UnreachableScenes(r), (std::vector<std::string>{"scene_7", "scene_8b"}));
        EXPECT_EQ(r.unreachable[1].reason, c.want);
    }
}

// A choice at a chapter's end whose answers only store values nothing tells apart leads to
// the same place, the next chapter's scene, though a later scene has the same name or a
// rule looks at other values of it.
TEST_F(Explore, SameChoiceAcrossTheChapterEnd) {
    const std::string rule =
        "<branching><start chapter=\"2\" lookAt=\"scene_2\"><when value=\"%s\" "
        "scene=\"scene_4\"/></start></branching>";
    auto ruleFor = [&](const std::string& value) { return ReplaceAll(rule, "%s", value); };
    struct Case {
        const char* what;
        std::string secondScene;  // the first scene of chapter 2
        std::string branching;
        bool same;
    };
    const Case cases[] = {
        {"no rule reads the answers", "scene_3", "", true},
        {"chapter 2 has a scene of the same name", "scene_2", "", true},
        {"a start rule looks for another value", "scene_3", ruleFor("AnswerC"), true},
        {"a start rule tells the answers apart", "scene_3", ruleFor("AnswerB"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        WriteStory(
            {{"1", {{"scene_1", Block("Start.")}, {"scene_2", Choice({"NextScene_AnswerA", "NextScene_AnswerB"})}}},
             {"2", {{c.secondScene, Block("Next day.")}, {"scene_4", Block("Later.")}}, "Lock"}},
            c.branching);
        ExploreReport r = Run();
        EXPECT_EQ(r.paths, "2");
        EXPECT_EQ(ScenePaths(r)["scene_4"], "2");
        std::vector<std::string> same;
        for (const auto& choice : r.sameChoices) same.push_back(choice.chapter + " " + choice.scene);
        EXPECT_EQ(same, c.same ? std::vector<std::string>{"1 scene_2"} : std::vector<std::string>{});
    }
}

TEST_F(Explore, DamagedContentIsExploredAsFarAsItGoesWithEachErrorOnce) {
    WriteStory({{"1",
                 {{"scene_1", Choice({"NextScene_3", ""})},
                  {"scene_2", "<storyItem type=\"Bogus\"/>" + Block("Never read.")},
                  {"scene_3", Block("Fine.")}}}});
    // Only the file is removed. The book still lists scene_3, so both paths go through it and it
    // is counted like any other scene.
    std::filesystem::remove(Resources::ContentRoot() / "Dovra/XML/1/_usa/scene_3.xml");
    ExploreReport r = Run();
    EXPECT_EQ(ScenePaths(r), (Paths{{"scene_1", "2"}, {"scene_2", "1"}, {"scene_3", "2"}}));
    // An error is reported once, however many paths or states come to the place that causes it.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), "Nije ni jedan od tipova: Bogus"), 1);
    EXPECT_EQ(std::count_if(r.errors.begin(), r.errors.end(),
                            [](const std::string& e) { return e.find("Resource not found") != std::string::npos; }),
              1);
}

// The bundled story writes its one cross-chapter rule in its story book; without the
// element the built-in tables decide, and every path comes out the same.
TEST_F(Explore, BundledStoryWalksAlikeByItsOwnRuleAndByTheBuiltInTables) {
    const std::filesystem::path copy = temp / "tables";
    std::filesystem::copy(DOVRA_DEFAULT_CONTENT, copy, std::filesystem::copy_options::recursive);
    const std::filesystem::path book = copy / "Dovra/XML/StoryBook.xml";
    std::string text = ReadAll(book);
    size_t from = text.find("  <branching>"), to = text.find("</branching>\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    text.erase(from, to + 13 - from);
    std::ofstream(book, std::ios::trunc) << text;

    auto own = RunDovra(temp.path, {"explore", "--json"});
    auto tables = RunDovra(temp.path, {"--content", copy.string(), "explore", "--json"});
    ASSERT_EQ(own.exitCode, 0) << own.err;
    EXPECT_EQ(tables.exitCode, 0) << tables.err;
    EXPECT_EQ(Json::parse(own.out), Json::parse(tables.out));
    EXPECT_THAT(own.out, ::testing::HasSubstr("\"scene_8b\""));
}

// The bundled story must explore with exit status 0, and the faulty one, with a scene that is
// jumped over, must give 1 and name that scene in the text output.
TEST_F(Explore, CommandOnTheBundledStoryAndOnAFaultyOne) {
    auto bundled = RunDovra(temp.path, {"explore", "--json"});
    EXPECT_EQ(bundled.exitCode, 0) << bundled.err;
    Json j = Json::parse(bundled.out);
    for (const char* key : {"scenes", "endings", "unreachable", "stalls", "cycles"})
        EXPECT_TRUE(j.contains(key)) << key;
    // The total is written as a string, since JSON readers that keep numbers as doubles would
    // round a count as large as 2^70 + 1.
    EXPECT_TRUE(j["paths"].is_string());
    EXPECT_EQ(j["scenes"][0]["chapter"], "1");

    WriteStory(
        {{"1", {{"scene_1", Block("Away.", "NextScene_3")}, {"scene_2", Block("Lost.")}, {"scene_3", Block("End.")}}}});
    auto faulty = RunDovra(temp.path, {"--content", Resources::ContentRoot().string(), "explore"});
    EXPECT_EQ(faulty.exitCode, 1);
    EXPECT_THAT(faulty.out, ::testing::HasSubstr("scene_2: scene_1 never goes on to it"));
}

}  // namespace
}  // namespace dovra::testing
