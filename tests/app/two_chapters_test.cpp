// A story of one's own grown from `dovra new` as the writing guide says: a second chapter
// whose start scene depends on an answer of the first, through the story book's own
// branching rules. check, explore and autoplay all go through both chapters.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"
#include "story_copy.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ReadAll;
using testing::ReadTranscript;
using testing::RunDovra;
using testing::TempFolder;

const char* const kStartRule = R"(  <branching>
    <start chapter="2" lookAt="scene_1">
      <when value="AnswerB" scene="scene_3b"/>
    </start>
  </branching>
)";

std::string SceneFile(const std::string& text, const std::string& action = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene>\n  <storyItem type=\"Narator\">\n"
           "    <line actor=\"Narator\" emotion=\"Neutral\"" +
           (action.empty() ? "" : " action=\"" + action + "\"") + ">" + text + "</line>\n  </storyItem>\n</scene>\n";
}

class TwoChapters : public ::testing::Test {
protected:
    TempFolder home;
    fs::path story = home / "story";

    // `dovra new` with Arabic, then chapter 2 (scene_3a for the blue cover, scene_3b for the
    // map, both going on to scene_4) before the closing row, and `branching` in the book.
    void Write(const std::string& branching = kStartRule) {
        ASSERT_EQ(RunDovra(home.path, {"new", story.string(), "--lang", "_ar"}).exitCode, 0);
        const fs::path bookFile = story / "Dovra/XML/StoryBook.xml";
        std::string book = ReadAll(bookFile);
        size_t titlesFrom = book.find("    <nameLanguages>"), titlesTo = book.find("</nameLanguages>") + 17;
        std::string titles = book.substr(titlesFrom, titlesTo - titlesFrom);
        std::string chapter = "  <chapter name=\"2\" state=\"Lock\">\n" + titles + "\n";
        for (const char* scene : {"scene_3a", "scene_3b", "scene_4"})
            chapter += std::string("    <scene name=\"") + scene +
                       "\" isAvatar=\"0\" background=\"Bookshop\" side=\"Center\" sound=\"House_Quiet\" "
                       "isEditAvatar=\"0\"/>\n";
        chapter += "  </chapter>\n";
        size_t end = book.find("  <chapter name=\"2\" state=\"End\">");
        ASSERT_NE(end, std::string::npos);
        book.replace(end, 32, chapter + "  <chapter name=\"3\" state=\"End\">");
        // The rules go where the new story keeps its empty <branching>.
        size_t rulesFrom = book.find("  <branching>"), rulesTo = book.find("</branching>\n") + 13;
        ASSERT_NE(rulesFrom, std::string::npos);
        book.replace(rulesFrom, rulesTo - rulesFrom, branching);
        std::ofstream(bookFile, std::ios::trunc) << book;
        for (const char* lang : {"_usa", "_ar"}) {
            fs::path folder = story / "Dovra/XML/2" / lang;
            fs::create_directories(folder);
            std::ofstream(folder / "scene_3a.xml") << SceneFile("The blue book is warm from the lamp.", "NextScene_4");
            std::ofstream(folder / "scene_3b.xml") << SceneFile("The map shows the street outside.");
            std::ofstream(folder / "scene_4.xml") << SceneFile("Wren waves from the door.");
        }
    }

    testing::ProgramRun Dovra(std::vector<std::string> args, const std::string& data = "data") {
        std::vector<std::string> all{"--data-dir", (home / data).string(), "--content", story.string()};
        all.insert(all.end(), args.begin(), args.end());
        return RunDovra(home.path, all);
    }

    std::vector<std::string> ScenesOf(const fs::path& transcript) {
        std::vector<std::string> scenes;
        for (const auto& e : ReadTranscript(transcript))
            if (e["event"] == "line" && (scenes.empty() || scenes.back() != e["scene"])) scenes.push_back(e["scene"]);
        return scenes;
    }
};

TEST_F(TwoChapters, CheckedExploredAndPlayedThroughBothChapters) {
    Write();
    auto check = Dovra({"check"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_THAT(check.out, HasSubstr("0 errors")) << check.out;

    auto explore = Dovra({"explore", "--json"});
    EXPECT_EQ(explore.exitCode, 0) << explore.out << explore.err;
    Json report = Json::parse(explore.out);
    std::map<std::string, std::string> paths;
    for (const auto& s : report["scenes"]) paths[s["scene"].get<std::string>()] = s["paths"];
    EXPECT_EQ(paths, (std::map<std::string, std::string>{
                         {"scene_1", "2"}, {"scene_2", "2"}, {"scene_3a", "1"}, {"scene_3b", "1"}, {"scene_4", "2"}}));
    EXPECT_EQ(report["unreachable"], Json::array());

    // Chapter 2 is locked until chapter 1 has been played to its end, and the message says so.
    auto locked = Dovra({"autoplay", "--chapter", "2"});
    EXPECT_EQ(locked.exitCode, 2);
    EXPECT_THAT(locked.err, HasSubstr("until chapter 1 is played to its end"));

    // A data folder where chapter 1 was finished but chapter 2 left locked (an older run that
    // stopped before the end menu, after the start-up's unlock pass) is not told to finish
    // chapter 1 again.
    ASSERT_EQ(Dovra({"prefs", "set", "Finished_1", "End"}, "data-old").exitCode, 0);
    ASSERT_EQ(Dovra({"prefs", "set", "--int", "chapter_1_old", "1"}, "data-old").exitCode, 0);
    auto lockedAfterAll = Dovra({"autoplay", "--chapter", "2"}, "data-old");
    EXPECT_EQ(lockedAfterAll.exitCode, 2);
    EXPECT_THAT(lockedAfterAll.err, HasSubstr("chapter 2 is locked (open now: 1)"));

    // A run that ends chapter 1 opens chapter 2 as the end menu does; each tester's answer
    // picks its start scene.
    for (const auto& [tester, start] : {std::pair{"SelfDrive1", "scene_3a"}, std::pair{"SelfDrive2", "scene_3b"}}) {
        SCOPED_TRACE(tester);
        std::string data = std::string("data-") + tester;
        auto first = Dovra({"autoplay", "--name", tester, "--chapter", "1"}, data);
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        fs::path transcript = home / (std::string(tester) + ".jsonl");
        auto second =
            Dovra({"autoplay", "--name", tester, "--chapter", "2", "--transcript", transcript.string()}, data);
        ASSERT_EQ(second.exitCode, 0) << second.out << second.err;
        EXPECT_THAT(second.out, HasSubstr("end menu"));
        EXPECT_EQ(ScenesOf(transcript), (std::vector<std::string>{start, "scene_4"}));
    }

    // Both chapters in one run, and every chapter with --all, from a fresh data folder.
    for (const std::vector<std::string>& chapters :
         {std::vector<std::string>{"--chapters", "1-2"}, std::vector<std::string>{"--all"}}) {
        SCOPED_TRACE(chapters[0]);
        std::string data = "data" + chapters[0];
        fs::path transcript = home / ("run" + chapters[0] + ".jsonl");
        std::vector<std::string> args{"autoplay", "--name", "SelfDrive2", "--transcript", transcript.string()};
        args.insert(args.end(), chapters.begin(), chapters.end());
        auto run = Dovra(args, data);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_THAT(run.out, HasSubstr("Chapter 1: The chapter is over"));
        EXPECT_THAT(run.out, HasSubstr("Chapter 2: The chapter is over"));
        EXPECT_EQ(ScenesOf(transcript), (std::vector<std::string>{"scene_1", "scene_2", "scene_3b", "scene_4"}));
    }

    // Random runs reach chapter 2 too.
    auto random = Dovra({"autoplay", "--random", "1", "--runs", "6", "--all"}, "data-random");
    EXPECT_EQ(random.exitCode, 0) << random.out << random.err;
    EXPECT_THAT(random.out, HasSubstr("chapter 2  scene_4  6 runs"));
}

// Every fault of a rule is a check error at the rule's line in the story book, and the story
// still plays: the reader takes what it can.
TEST_F(TwoChapters, CheckReportsRulesThatNameNothingOrCanNeverMatch) {
    struct Case {
        const char* what;
        std::string rules;
        std::string want;
        int lineInRules;  // the line of the fault, counted from the <branching> line (1)
    };
    auto start = [](const std::string& chapter, const std::string& lookAt, const std::string& whens) {
        return "  <branching>\n    <start chapter=\"" + chapter + "\" lookAt=\"" + lookAt + "\">\n" + whens +
               "    </start>\n  </branching>\n";
    };
    auto when = [](const std::string& value, const std::string& scene) {
        return "      <when value=\"" + value + "\" scene=\"" + scene + "\"/>\n";
    };
    const Case cases[] = {
        {"unknown chapter", start("7", "scene_1", when("AnswerB", "scene_3b")), "unknown chapter \"7\"", 2},
        {"unknown scene looked at", start("2", "scene_0", when("AnswerB", "scene_3b")), "unknown scene \"scene_0\"", 2},
        {"unknown target scene", start("2", "scene_1", when("AnswerB", "scene_9")),
         "unknown scene \"scene_9\": chapter \"2\" has no such scene", 3},
        {"a value the scene never stores", start("2", "scene_1", when("AnswerC", "scene_3b")),
         "can never match: scene_1 never stores \"AnswerC\"", 3},
        {"a value an earlier when takes",
         start("2", "scene_1", when("AnswerB", "scene_3b") + when("AnswerB", "scene_4")),
         "an earlier <when> of the rule takes the value \"AnswerB\"", 4},
        {"a start rule looking at its own chapter", start("2", "scene_3a", when("AnswerB", "scene_3b")),
         "scene_3a is not in a chapter before chapter \"2\"", 2},
        {"a check rule on a scene that never stores Check",
         "  <branching>\n    <check scene=\"scene_3a\" lookAt=\"scene_1\">\n" + when("AnswerB", "scene_4") +
             "      <otherwise scene=\"scene_5\"/>\n    </check>\n  </branching>\n",
         "scene_3a never stores \"Check\"", 2},
        {"a check rule's otherwise naming no scene",
         "  <branching>\n    <check scene=\"scene_3a\" lookAt=\"scene_1\">\n" + when("AnswerB", "scene_4") +
             "      <otherwise scene=\"scene_5\"/>\n    </check>\n  </branching>\n",
         "unknown scene \"scene_5\": chapter \"2\" has no such scene", 4},
        {"a rule without the scene it looks at",
         "  <branching>\n    <start chapter=\"2\">\n" + when("AnswerB", "scene_3b") + "    </start>\n  </branching>\n",
         "<start> has no \"lookAt\" attribute", 2},
        {"a second branching element", std::string(kStartRule) + "  <branching>\n  </branching>\n",
         "a second <branching>: the story reads only the first", 6},
        {"a rule of an unknown kind", "  <branching>\n    <begin chapter=\"2\" lookAt=\"scene_1\"/>\n  </branching>\n",
         "unknown branching rule <begin>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(story);
        Write(c.rules);
        int branchingLine = 1;
        std::string book = ReadAll(story / "Dovra/XML/StoryBook.xml");
        for (size_t i = 0; i < book.find("<branching>"); ++i) branchingLine += book[i] == '\n';
        auto check = Dovra({"check"});
        EXPECT_EQ(check.exitCode, 1);
        std::string where =
            "Dovra/XML/StoryBook.xml:" + std::to_string(branchingLine + c.lineInRules - 1) + ": error: ";
        bool found = false;
        std::istringstream lines(check.out);
        for (std::string line; std::getline(lines, line);)
            found |= line.find(c.want) != std::string::npos && line.find(where) != std::string::npos;
        EXPECT_TRUE(found) << where << c.want << "\n" << check.out;
    }
}

}  // namespace
}  // namespace dovra
