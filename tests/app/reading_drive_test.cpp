// The story screen's reading aids driven as a player would: an answer taken back with one
// step and the other branch played to the chapter's end, the history after a restart,
// auto-forward to a choice and skip through lines read in an earlier run.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/text.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

using testing::RunDovra;
using testing::TempFolder;

struct DriveRun {
    int exitCode = -1;
    std::vector<Json> events;
    std::string out, err;
    std::vector<Json> Of(const std::string& kind) const {
        std::vector<Json> found;
        for (const auto& e : events)
            if (e["event"] == kind) found.push_back(e);
        return found;
    }
    std::string Errors() const {
        std::string all;
        for (const auto& e : Of("error")) all += e.dump() + "\n";
        return all + err;
    }
};

DriveRun Drive(const TempFolder& home, const std::string& script) {
    std::ofstream(home / "script.txt") << script;
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "drive", "--script",
                                    (home / "script.txt").string()});
    DriveRun out{run.exitCode, {}, run.out, run.err};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) out.events.push_back(Json::parse(line));
    return out;
}

std::string Stored(const TempFolder& home, const std::string& key) {
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "prefs", "get", key});
    return run.exitCode == 0 ? Trim(run.out) : "(absent)";
}

std::vector<std::string> Texts(const Json& history) {
    std::vector<std::string> out;
    for (const auto& l : history["lines"]) out.push_back(l["text"]);
    return out;
}

bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The first run into chapter one, in English; auto-forward reads up to the first choice.
const std::string kToTheFirstChoice =
    "wait 3\npress-label English (US)\nwait 1\n"
    "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
    "press-label ▶\nwait 1\npress Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\nwait 8\n"
    "auto on\nwait 150\n";
const std::string kClimb = "Climb up to the lamp room.", kHarbour = "Ask around at the harbour.";
const std::string kLampRoom = "Seventy-seven steps later, the lamp room opens like a glass flower above the sea.";
const std::string kBakery = "Evening falls over the harbour. The bakery window glows warm and gold.";

TEST(ReadingOnTheStoryScreen, AnAnswerTakenBackWithOneStepLeavesNoTraceAndTheOtherBranchPlaysToTheChaptersEnd) {
    TempFolder home;
    DriveRun run = Drive(home, kToTheFirstChoice + "auto off\npress-label " + kClimb +
                                   "\nwait 3\nhistory\nrollback\nwait 3\nhistory\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.Errors();
    auto histories = run.Of("history");
    ASSERT_EQ(histories.size(), 2u);

    // The answer is kept with its question, and the response follows.
    const Json& answered = histories[0]["lines"];
    ASSERT_GE(answered.size(), 2u);
    EXPECT_EQ(answered[answered.size() - 2]["text"], "What should we do first?");
    EXPECT_EQ(answered[answered.size() - 2]["answer"], kClimb);
    EXPECT_EQ(answered.back()["speaker"], "Aunt Mira");

    // One step back: the question again, without an answer; the response is gone, and so is
    // the answer's branching value in the store.
    const Json& back = histories[1]["lines"];
    ASSERT_EQ(back.size(), answered.size() - 1);
    EXPECT_EQ(back.back()["text"], "What should we do first?");
    EXPECT_EQ(back.back()["answer"], "");
    EXPECT_EQ(Stored(home, "NextScene_scene_2"), "(absent)");

    // The next run goes on from the question; the other answer decides the scene that
    // follows, and the chapter ends from there.
    DriveRun next = Drive(home, "wait 3\npress-label ▶\nwait 1\n"
                                "press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\nwait 8\n"
                                "press Canvas/Panel/Talk/ButtonNext\nwait 3\npress-label " + kHarbour +
                                "\nwait 2\nauto on\nwait 300\nhistory\nquit\n");
    ASSERT_EQ(next.exitCode, 0) << next.Errors();
    ASSERT_EQ(next.Of("history").size(), 1u);
    const Json history = next.Of("history")[0];
    const std::vector<std::string> read = Texts(history);
    EXPECT_TRUE(Has(read, kBakery));
    EXPECT_FALSE(Has(read, kLampRoom)) << "the first answer's scene was played";
    bool answeredHarbour = false;
    for (const auto& l : history["lines"]) answeredHarbour |= l["answer"] == kHarbour;
    EXPECT_TRUE(answeredHarbour);
    EXPECT_EQ(next.Of("screen").back()["name"], "EndMenu");
    EXPECT_EQ(Stored(home, "NextScene_scene_2"), "3b");
}

TEST(ReadingOnTheStoryScreen, AfterARestartTheHistoryIsThereAndSkipRunsThroughWhatWasReadToTheChoice) {
    TempFolder home;
    DriveRun first = Drive(home, kToTheFirstChoice + "history\nquit\n");
    ASSERT_EQ(first.exitCode, 0) << first.Errors();
    ASSERT_EQ(first.Of("history").size(), 1u);
    const std::vector<std::string> readBefore = Texts(first.Of("history")[0]);
    ASSERT_GE(readBefore.size(), 10u);

    // The next run is put back at the chapter's start: the history was kept, and skip goes
    // through the lines read and stops at the choice, in a fraction of the time they took.
    for (const char* key : {"currentScene", "currentStoryItem", "currentLine"})
        ASSERT_EQ(RunDovra(home.path, {"--data-dir", (home / "data").string(), "prefs", "set", "--int", key, "0"})
                      .exitCode,
                  0);
    RunDovra(home.path, {"--data-dir", (home / "data").string(), "prefs", "delete", "currentLineId"});
    DriveRun second = Drive(home,
                       "wait 3\nhistory\n"
                       "press-label ▶\nwait 1\npress Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\n"
                       "wait 8\nskip on\nwait 40\ndump\n"
                       "drag 540 300 540 900\nwait 1\ndump\nback\nwait 1\ndump\nquit\n");
    ASSERT_EQ(second.exitCode, 0) << second.Errors();
    ASSERT_EQ(second.Of("history").size(), 1u);
    EXPECT_EQ(Texts(second.Of("history")[0]), readBefore) << "the history survives the restart";
    auto dumps = second.Of("dump");
    ASSERT_EQ(dumps.size(), 3u);
    auto shown = [&](size_t i) {
        std::vector<std::string> texts;
        for (const auto& t : dumps[i]["texts"]) texts.push_back(t["text"]);
        return texts;
    };
    EXPECT_TRUE(Has(shown(0), kClimb)) << "skip stopped at the choice, forty seconds after it began";
    // A swipe down opens the history over the story, with the lines read; back closes it.
    EXPECT_TRUE(Has(shown(1), "History"));
    EXPECT_TRUE(Has(shown(1), readBefore.back())) << "the latest line read, at the bottom";
    EXPECT_FALSE(Has(shown(2), "History"));
    EXPECT_TRUE(Has(shown(2), kClimb));
}

}  // namespace
}  // namespace dovra
