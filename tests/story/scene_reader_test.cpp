/*
 * Exercises Parser::ReadXMLScene, which fills a scene's listStoryItems from its XML file, and the
 * lines it logs on the way. A test takes a StoryScene from the session's story book, either the
 * fixture's book or one made by MakeBook over files laid out with OwnContent and Write, reads it,
 * and compares the items with the captured log. The scene references held by the tests point into
 * that book, so they hold good until the book is replaced. Parser::CountWords is checked apart
 * from this, against fixed cases and a step-by-step model. The closing tests pair logged errors
 * with the records a Diagnostics::Collector gathers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "platform/diagnostics.h"
#include "platform/text.h"
#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

using Type = GlobalEnum::StoryItemType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class SceneReader : public StoryWorld {
protected:
    // Finds a scene by its zero-based chapter and its name. A chapter out of range throws from
    // at(), and an unknown name throws below, so a wrong fixture name fails the test instead of
    // reading some other scene.
    StoryScene& Scene(size_t chapter, const std::string& name) {
        // The book is built once per test. Building it again would replace the scenes, and a
        // second Read of the same name would no longer meet the items of the first.
        if (!Session::Current().globals.storyBook) BuildBook();
        for (auto& s : Session::Current().globals.storyBook->listChapter.at(chapter).listStoryScene)
            if (s.nameScene == name) return s;
        throw std::runtime_error("no scene " + name);
    }
    StoryScene& Read(size_t chapter, const std::string& name) {
        StoryScene& scene = Scene(chapter, name);
        // Cleared after Scene() has perhaps built the book, so that Errors() and Log::HasLine see
        // the lines of this read and not those of the book.
        Log::ClearCapture();
        Parser::ReadXMLScene(scene);
        return scene;
    }
    // Both casts go to a reference, so an item of another type throws std::bad_cast and fails the
    // test at once; a missing index throws from at().
    static const StoryLine& Block(const StoryScene& s, size_t i) {
        return dynamic_cast<const StoryLine&>(*s.listStoryItems.at(i));
    }
    static const Choices& Choice(const StoryScene& s, size_t i) {
        return dynamic_cast<const Choices&>(*s.listStoryItems.at(i));
    }
};

TEST_F(SceneReader, ReadsItemsLinesAnswersAndResponses) {
    StoryScene& scene = Read(0, "scene_1");
    ASSERT_EQ(scene.listStoryItems.size(), 4u);
    EXPECT_EQ(scene.listStoryItems[0]->type, Type::Narator);
    EXPECT_EQ(scene.listStoryItems[1]->type, Type::StoryLine);
    EXPECT_EQ(scene.listStoryItems[2]->type, Type::Choices);
    EXPECT_EQ(scene.listStoryItems[3]->type, Type::ChoicesQuest);

    const Line& second = Block(scene, 1).listLines[1];
    EXPECT_EQ(second.textLine, "Hi & welcome, ++++.");
    EXPECT_EQ(static_cast<int>(second.emotion), 9) << "unknown emotion keeps the out-of-range value";

    const Choices& choice = Choice(scene, 2);
    ASSERT_TRUE(choice.question);
    EXPECT_EQ(choice.question->textLine, "Tea or coffee?");
    ASSERT_EQ(choice.listAnswers.size(), 3u);
    EXPECT_EQ(choice.listAnswers[1].textAnswer, "Coffee");
    EXPECT_EQ(choice.listAnswers[1].idResponse, 0);
    EXPECT_THAT(ActionTexts(choice.listAnswers[1].actions), ElementsAre("NextScene_AnswerB", "Finished_1"));
    ASSERT_EQ(choice.listResponses.size(), 2u);
    // The index is the response's own number and not its place in the list: the first response
    // carries 7.
    EXPECT_EQ(choice.listResponses[0].index, 7);
    EXPECT_EQ(choice.listResponses[0].listLines.size(), 2u);
    EXPECT_TRUE(choice.question->actions.empty()) << "analytics only on the scene's first item";

    auto errors = Errors();
    // Three faults in the order they are met: an unknown emotion, an empty action after a trailing
    // "#", and an answer naming response 5, which the choice does not have. None of them stops the
    // read, as the four items above show.
    EXPECT_THAT(errors, ElementsAre("GetEnumType :joy_", "Action prazana string.", "Ne postoji responese: 5"));
    EXPECT_TRUE(Log::HasLine("Preskacemo THE END, sekciju, ipak nam nije potrebna"));
    // The two numbers match the sizes checked above: 3 answers and 2 responses.
    EXPECT_TRUE(Log::HasLine("\t+ Finished Choices + 3 : 2"));
    EXPECT_TRUE(Log::HasLine("\t+ Finished Narator + 2"));
    EXPECT_TRUE(Log::HasLine("+ Finished ReadXMLScene + 4"));
    EXPECT_TRUE(Log::HasLine("--------------------   1   ---------------"));
    EXPECT_TRUE(Log::HasLine("PATH Dovra/XML/1/_eng/scene_1"));
    EXPECT_TRUE(Log::HasLine("---------- parsiramo : scene_1"));
}

// ActionTexts writes an action as its function and parameters joined by "_", so one comparison
// covers the order of the actions as well as their content.
TEST_F(SceneReader, OrderOfALinesActionsAfterReading) {
    StoryScene& scene = Read(0, "scene_1");
    const StoryLine& first = Block(scene, 0);
    // A leading TheEnd is skipped, so the first read item gets the analytics action.
    EXPECT_THAT(ActionTexts(first.listLines[0].actions),
                ElementsAre("SoundOn_Gulls", "Particle_On", "AnalitcStoryItem_1_0"));
    EXPECT_THAT(ActionTexts(first.listLines[1].actions), ElementsAre("NoteAdd_On", "ShowItem_On"));
    // An attribute ending in "#" gives one more action, without a function.
    EXPECT_THAT(ActionTexts(Block(scene, 1).listLines[1].actions), ElementsAre("Shake_x", "<none>"));
}

// The finishing action comes after the line's own action and the analytics one. In
// "AnalitcStoryItem_3b_0" the scene is named without its six-character prefix "scene_".
TEST_F(SceneReader, FinalSceneMarksItsChapterFinishedOnItsFirstLine) {
    StoryScene& scene = Read(0, "scene_3b");
    ASSERT_TRUE(scene.isLast);
    EXPECT_THAT(ActionTexts(Block(scene, 0).listLines[0].actions),
                ElementsAre("FadeIn_x", "AnalitcStoryItem_3b_0", "Finished_1"));
}

// When the first item is a ChoicesQuest, the question still gets the analytics action, but no
// Finished action is added and one error line names the type. The item itself is kept.
TEST_F(SceneReader, FinalSceneStartingWithChoicesQuestIsNotMarked) {
    StoryScene& scene = Read(0, "scene_3a");
    ASSERT_TRUE(scene.isLast);
    const Choices& quest = Choice(scene, 0);
    EXPECT_EQ(quest.type, Type::ChoicesQuest);
    EXPECT_THAT(ActionTexts(quest.question->actions), ElementsAre("AnalitcStoryItem_3a_0"));
    EXPECT_THAT(Errors(), ElementsAre("Nije ni jedan od tipova: ChoicesQuest"));
}

// Both calls to Read return the same object. The second finds the list already filled, logs its
// size and leaves before the PATH line; Read has cleared the log in between, so the first read's
// PATH line cannot be mistaken for a new one.
TEST_F(SceneReader, ASceneIsReadOnce) {
    StoryScene& scene = Read(0, "scene_1");
    Read(0, "scene_1");
    EXPECT_EQ(scene.listStoryItems.size(), 4u);
    EXPECT_TRUE(Log::HasLine("lista je puna 4"));
    EXPECT_FALSE(Log::HasLine("PATH Dovra/XML/1/_eng/scene_1"));
}

// The item read before the stray Response stays in the list, and the missing "Finished" line shows
// that the read broke off instead of skipping the element.
TEST_F(SceneReader, ResponseAtTopLevelStopsTheRead) {
    StoryScene& scene = Read(1, "scene_4");
    ASSERT_EQ(scene.listStoryItems.size(), 1u);
    EXPECT_THAT(Errors(), ElementsAre("Nije ni jedan od tipova: Response"));
    EXPECT_FALSE(Log::HasLine("+ Finished ReadXMLScene + 1"));
}

TEST_F(SceneReader, MissingAttributeStopsTheReadKeepingEarlierItems) {
    StoryScene& scene = Read(1, "scene_5a");
    ASSERT_EQ(scene.listStoryItems.size(), 1u);
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Dovra/XML/2/_eng/scene_5a: missing attribute \"actor\""));
    EXPECT_THAT(errors[0], HasSubstr("at byte"));
}

TEST_F(SceneReader, MalformedFileKeepsTheItemsCompletedBeforeTheBreak) {
    StoryScene& scene = Read(0, "scene_2");
    ASSERT_EQ(scene.listStoryItems.size(), 2u) << "the block cut off in the middle is not kept";
    EXPECT_EQ(Block(scene, 1).listLines[0].textLine, "Second block, complete.");
    auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("Dovra/XML/1/_eng/scene_2: XML error at byte "));
}

// Reads each proper prefix of one file, from the empty text up to one byte short of the whole. The
// content holds what could be taken for an item boundary: a tag inside a comment, markup inside
// CDATA, a line with no text, and a response that is itself a storyItem nested in a choice.
TEST_F(SceneReader, EveryCutOfAFileIsSafeAndKeepsOnlyWholeItems) {
    // Has to come before Write, which puts its files under whatever content root is set at that
    // moment.
    OwnContent();
    std::string full = R"(<scene>
  <storyItem type="Narator"><line actor="N" emotion="Neutral" action="A_1">One</line></storyItem>
  <!-- a comment with <storyItem> inside -->
  <storyItem type="StoryLine"><line actor="M" emotion="Joy"><![CDATA[Two <b>]]></line><line actor="M" emotion="Joy"/></storyItem>
  <storyItem type="Choices"><question actor="M" emotion="Joy">Q</question><answer idResponse="0">A</answer><storyItem index="0"><line actor="M" emotion="Joy">R</line></storyItem></storyItem>
</scene>)";
    Write("Dovra/XML/1/_eng/scene_1.xml", full);
    MakeBook({{"1", {"scene_1"}}});
    StoryScene& scene = Session::Current().globals.storyBook->listChapter[0].listStoryScene[0];
    // Where each item's end tag finishes.
    const size_t ends[3] = {full.find("</storyItem>") + 12, full.find("</storyItem>", full.find("StoryLine")) + 12,
                            full.rfind("</storyItem>") + 12};
    size_t previous = 0;
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Write("Dovra/XML/1/_eng/scene_1.xml", full.substr(0, cut));
        // A filled list is not read again, so without this the items of the previous cut would
        // stay and be counted for this one.
        scene.listStoryItems.clear();
        Parser::ReadXMLScene(scene);
        // Each comparison adds 0 or 1. A cut at ends[0] holds the whole first end tag and gives 1;
        // a cut one byte shorter gives 0.
        size_t whole = (cut >= ends[0]) + (cut >= ends[1]) + (cut >= ends[2]);
        ASSERT_EQ(scene.listStoryItems.size(), whole) << "cut at " << cut;
        EXPECT_GE(scene.listStoryItems.size(), previous);
        previous = scene.listStoryItems.size();
    }
}

TEST_F(SceneReader, SceneFileFollowsTheStoryLanguage) {
    StoryScene& scene = Read(0, "scene_1");
    EXPECT_EQ(scene.listStoryItems.size(), 4u);
    Session::Current().general.strMyLanguage = "_ar";
    // Changing the language does not empty scenes already read, so the items have to be dropped
    // before the Arabic file can be loaded. The book itself stays, which keeps the reference
    // `scene` valid.
    Session::Current().globals.storyBook->ClearAllStoryItems();
    EXPECT_TRUE(scene.listStoryItems.empty());
    Read(0, "scene_1");
    ASSERT_EQ(scene.listStoryItems.size(), 1u);
    EXPECT_EQ(Block(scene, 0).listLines[0].textLine, "العبارة تصل إلى الرصيف.");
    EXPECT_TRUE(Log::HasLine("PATH Dovra/XML/1/_ar/scene_1"));
}

TEST_F(SceneReader, PathEscapingNamesAreRefusedWithOneErrorLine) {
    MakeBook({{"1", {"scene_1"}}});
    StoryScene& scene = Session::Current().globals.storyBook->listChapter[0].listStoryScene[0];
    // The explicit length 9 keeps the zero byte and the "x" after it in the string; built from the
    // bare literal, the name would end at "scene_1" and be an ordinary one.
    const std::string escapes[] = {"scene_../../../../../etc/passwd", "scene_/../../x", "../../../../etc/x",
                                   std::string("scene_1\0x", 9), "scene_1\\..\\x"};
    for (const auto& name : escapes) {
        SCOPED_TRACE(name);
        scene.nameScene = name;
        Log::ClearCapture();
        Parser::ReadXMLScene(scene);
        EXPECT_TRUE(scene.listStoryItems.empty());
        auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], HasSubstr("Refused resource path outside the content root"));
    }
    // With a plain scene name again, the language folder is the one part of the path left that can
    // cause the error.
    scene.nameScene = "scene_1";
    Session::Current().general.strMyLanguage = "../../../..";
    Log::ClearCapture();
    Parser::ReadXMLScene(scene);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SceneReader, ShortSceneNameAndMissingFileAreErrors) {
    MakeBook({{"1", {"s1", "scene_404"}}});
    auto& scenes = Session::Current().globals.storyBook->listChapter[0].listStoryScene;
    Parser::ReadXMLScene(scenes[0]);
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("shorter than its six-character prefix")));
    Log::ClearCapture();
    Parser::ReadXMLScene(scenes[1]);
    EXPECT_THAT(Errors(), ElementsAre("Resource not found: Dovra/XML/1/_eng/scene_404"));
}

TEST_F(SceneReader, WordCountForTheLog) {
    struct Case {
        const char* text;
        int words;
    };
    const Case cases[] = {
        {"Hello", 1},
        {"Hello there friend", 3},
        {"I saw a cat and the dog", 5},
        {"**** steps in... ", 2},
        {"Talk to Anna's friend Michael now", 4},
        {"", 1},
        {"  two  spaces", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(Parser::CountWords(c.text), c.words) << c.text;
}

// The word count as written: each replacement over the whole text, in order.
int ReferenceWordCount(std::string text) {
    text = ReplaceAll(text, " a ", " ");
    text = ReplaceAll(text, " the ", " ");
    // These pieces are replaced by nothing, not by a space, so neighbours can join: "wait... what"
    // becomes "waitwhat" and counts as one word.
    for (const char* gone : {" -", "... ", " ...", " ****", "**** ", "##", "#"}) text = ReplaceAll(text, gone, "");
    text = ReplaceAll(text, "  ", " ");
    // The possessive forms go before the bare names, so " Anna's" is removed whole. In the other
    // order "to Anna's friend" would turn into "to's friend".
    for (const char* gone : {" Anna's", " Anna", " Steven's", " Steven", " Michael's", " Michael"})
        text = ReplaceAll(text, gone, "");
    return static_cast<int>(Split(text, ' ').size());
}

// The fixed seed gives the same texts on each run, so a failure can be repeated. The pieces are
// fragments of the replaced patterns, such as "*", "An" and "'s", so patterns also arise across
// the joins, where the order of the replacements matters.
TEST(WordCount, MatchesTheReplacementsOnRandomTexts) {
    const char* pieces[] = {" ",       "  ",       "a", " a ",  "the", " the ", "-",       " -",
                            ".",       "...",      "*", "****", "#",   "##",    " Anna",   "'s",
                            " Steven", " Michael", "x", "tea",  "An",  "Mi",    "\xD8\xA7"};
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // Gives 0 to 13 pieces, so the empty text is among the cases.
        int n = static_cast<int>(random() % 14);
        for (int i = 0; i < n; ++i) text += pieces[random() % std::size(pieces)];
        ASSERT_EQ(Parser::CountWords(text), ReferenceWordCount(text)) << '"' << text << '"';
    }
}

// Every fault the readers log is also a record with the file and the line of the element,
// which is what dovra check collects; the error lines stay as they were.
TEST_F(SceneReader, EveryFaultIsARecordWithItsFileAndLine) {
    struct Case {
        const char* scene;
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"scene_attr", "<scene>\n<storyItem type=\"Narator\">\n  <line emotion=\"Joy\">Hi</line>\n</storyItem>\n</scene>",
         3, "missing attribute \"actor\" (element \"line\" at byte "},
        {"scene_type", "<scene>\n<storyItem type=\"Narator\"/>\n\n<storyItem type=\"Bogus\"/>\n</scene>", 4,
         "Nije ni jedan od tipova: Bogus"},
        {"scene_xml", "<scene>\n<storyItem type=\"Narator\">\n</scene>", 3, "XML error at byte "},
        {"scene_resp",
         "<scene>\n<storyItem type=\"Choices\">\n <question actor=\"Me\" emotion=\"Joy\">Q</question>\n"
         " <answer idResponse=\"2\">A</answer>\n</storyItem>\n</scene>",
         4, "Ne postoji responese: 2"},
        {"scene_emo", "<scene>\n<storyItem type=\"Narator\">\n  <line actor=\"Me\" emotion=\"joy\">Hi</line>\n</storyItem>\n</scene>",
         3, "GetEnumType :joy_"},
        {"scene_act",
         "<scene>\n<storyItem type=\"Narator\">\n  <line actor=\"Me\" emotion=\"Joy\" action=\"Shake_On#\">Hi</line>\n"
         "</storyItem>\n</scene>",
         3, "Action prazana string."},
        {"scene_none", nullptr, 0, "Resource not found: Dovra/XML/1/_eng/scene_none"},
    };
    OwnContent();
    std::vector<std::string> names;
    for (const auto& c : cases) {
        names.push_back(c.scene);
        if (c.text) Write(std::string("Dovra/XML/1/_eng/") + c.scene + ".xml", c.text);
    }
    MakeBook({{"1", names}});
    // The book was made from the names in the order of the cases, so scene i belongs to case i,
    // including the one without a file.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.scene);
        Log::ClearCapture();
        // A new collector for each case, alive before the read starts, holds the records of this
        // scene alone.
        Diagnostics::Collector faults;
        Parser::ReadXMLScene(Session::Current().globals.storyBook->listChapter[0].listStoryScene[i]);
        auto errors = Errors();
        // The loop below pairs record k with error line k, so the two lists must have the same
        // length first.
        ASSERT_EQ(faults.Items().size(), errors.size()) << "a record for each error line";
        for (size_t k = 0; k < errors.size(); ++k) {
            const Diagnostic& d = faults.Items()[k];
            EXPECT_EQ(d.file, std::string("Dovra/XML/1/_eng/") + c.scene);
            EXPECT_EQ(d.line, c.line);
            EXPECT_THAT(errors[k], ::testing::EndsWith(d.message)) << "the error line is the record's";
        }
        ASSERT_FALSE(faults.Items().empty());
        EXPECT_THAT(faults.Items().back().message, HasSubstr(c.message));
    }
}

TEST_F(SceneReader, AStoryBookFaultIsARecordAtItsLine) {
    OwnContent();
    Write("Dovra/XML/StoryBook.xml", "<story>\n\n  <chapter name=\"one\" state=\"Lock\"><nameLanguages/>\n"
                                     "<scene name=\"scene_1\" isAvatar=\"0\" background=\"b\" side=\"c\" sound=\"s\" "
                                     "isEditAvatar=\"0\"/></chapter>\n</story>");
    // Created before BuildBook, because the fault arises while the book is being built.
    Diagnostics::Collector faults;
    BuildBook();
    // This content root has no file but the story book, so records about other files may be
    // collected as well; the test looks at those of the book alone.
    std::vector<Diagnostic> book;
    for (const auto& d : faults.Items())
        if (d.file == "Dovra/XML/StoryBook") book.push_back(d);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].line, 3);
    EXPECT_THAT(book[0].message, HasSubstr("chapter name is not a decimal integer: \"one\""));
}

}  // namespace
}  // namespace dovra::testing
