// `dovra drive` walks the bundled app headless, as a story author or a test would.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

using testing::RunDovra;
using testing::TempFolder;

struct DriveRun {
    int exitCode = -1;
    std::vector<Json> events;
    std::string err;
    std::vector<Json> Of(const std::string& kind) const {
        std::vector<Json> out;
        for (const auto& e : events)
            if (e["event"] == kind) out.push_back(e);
        return out;
    }
};

DriveRun Drive(const TempFolder& home, const std::string& script) {
    auto file = home / "script.txt";
    std::ofstream(file) << script;
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "drive", "--script", file.string()});
    DriveRun out{run.exitCode, {}, run.err};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) out.events.push_back(Json::parse(line));
    return out;
}

// What a dump shows at a path, "" when it isn't visible.
std::string TextAt(const Json& dump, const std::string& path) {
    for (const auto& t : dump["texts"])
        if (t["path"] == path) return t["text"];
    return "";
}

TEST(Drive, FirstRunInArabicPlaysChapterOneToTheEndMenuWhichOpensChapterTwo) {
    TempFolder home;
    // The test name plays the story by itself, first answer every time.
    DriveRun run = Drive(home, R"(# first run: the language panel, then the name panel
wait 3
dump
press Canvas/MainMenu/PlayBtn
press-label العربية
wait 1
back
type Canvas/InsertName/Panel/InputField SelfDrive1
press Canvas/InsertName/Panel/ButtonOK
wait 1
press-label ▶
wait 1
dump
press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0
wait 300
dump
back
wait 2
press-label ▶
wait 1
dump
quit
)");
    auto screens = run.Of("screen");
    ASSERT_GE(screens.size(), 4u) << run.err;
    EXPECT_EQ(screens[0]["name"], "Loading");
    EXPECT_EQ(screens[1]["name"], "MainMenu");
    EXPECT_EQ(screens[2]["name"], "scene_Template");

    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 4u);
    // The first run opens on the language choice, in front of the main menu.
    EXPECT_EQ(TextAt(dumps[0], "Canvas/StartLanguage/Panel/Text"), "Choose story language:");
    // The play button behind it refuses the tap; the back key can't leave the name panel.
    auto errors = run.Of("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["line"], 4);
    EXPECT_EQ(errors[0]["message"], "\"Canvas/MainMenu/PlayBtn\" is behind Canvas/StartLanguage");
    EXPECT_EQ(run.exitCode, 1);

    // Arabic screen texts and chapter names, shaped for right-to-left display.
    EXPECT_NE(TextAt(dumps[1], "Canvas/Chapters/Title"), "Choose Episode");
    EXPECT_NE(TextAt(dumps[1], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0/Chapter/Text"), "");
    EXPECT_EQ(TextAt(dumps[1], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_1/Chapter/Text"), "");

    // Chapter one played to its end: the end menu offers chapter two.
    EXPECT_EQ(dumps[2]["screen"], "EndMenu");
    std::string second = TextAt(dumps[2], "Canvas/MainMenu/ButtonEmptyEnd/Chapter/Text");
    EXPECT_NE(second, "");
    // Back home, chapter two's row is open now.
    EXPECT_EQ(dumps[3]["screen"], "MainMenu");
    EXPECT_EQ(TextAt(dumps[3], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_1/Chapter/Text"),
              second);
    EXPECT_EQ(TextAt(dumps[3], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_1/Chapter/TextLock"),
              "");
}

TEST(Drive, BackKeyLeavesWhateverIsOpenOnEachScreen) {
    TempFolder home;
    const std::string list = "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/";
    DriveRun run = Drive(home,
                         "wait 3\npress-label English (US)\nwait 1\n"
                         "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
                         "back\nwait 1\ndump\n"                         // the main menu itself: nothing
                         "press-label ⚙\nwait 1\nback\nwait 1\ndump\n"  // options
                         "press-label ▶\nwait 1\npress " +
                             list +
                             "ButtonEmpty_1\nwait 1\ndump\n"  // locked: pop-up
                             "back\nwait 1\ndump\n"           // pop-up first
                             "back\nwait 1\ndump\n"           // then the chapter list
                             "press-label ▶\nwait 1\npress " +
                             list +
                             "ButtonEmpty_0\nwait 3\n"
                             "back\nwait 3\ndump\n");  // the story screen goes home
    EXPECT_EQ(run.exitCode, 0) << run.Of("error").size();
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 6u);
    EXPECT_EQ(TextAt(dumps[0], "Canvas/MainMenu/Title"), "Dovra");
    EXPECT_EQ(TextAt(dumps[1], "Canvas/Options/Panel/Settings"), "");
    EXPECT_EQ(TextAt(dumps[1], "Canvas/MainMenu/Title"), "Dovra");
    EXPECT_NE(TextAt(dumps[2], "Canvas/PopUp/Panel/PanelUpdate/Text"), "");
    EXPECT_EQ(TextAt(dumps[3], "Canvas/PopUp/Panel/PanelUpdate/Text"), "");
    EXPECT_NE(TextAt(dumps[3], "Canvas/Chapters/Title"), "");
    EXPECT_EQ(TextAt(dumps[4], "Canvas/Chapters/Title"), "");
    EXPECT_EQ(TextAt(dumps[4], "Canvas/MainMenu/Title"), "Dovra");
    EXPECT_EQ(dumps[5]["screen"], "MainMenu");
    auto screens = run.Of("screen");
    ASSERT_GE(screens.size(), 4u);
    EXPECT_EQ(screens[2]["name"], "scene_Template");
}

// The sound editor from the story screen: its volume sliders and buttons take the driver's
// drags and taps, the save lands in the data folder and the story screen comes back.
TEST(Drive, TheSoundEditorSavesItsVolumesAndGoesBackToTheStory) {
    TempFolder home;
    const std::string effects = "Canvas/Panel/Effects/";
    DriveRun run =
        Drive(home,
              "wait 3\npress-label English (US)\nwait 1\n"
              "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
              "press-label ▶\nwait 1\npress Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\n"
              "wait 3\npress Canvas/Panel/ButtonSoundEditor\nwait 2\ndump\n"
              "slide " +
                  effects + "Content/Gull/Volume 0.25\npress " + effects +
                  "Content/Wave/DeleteButton\n"
                  "press " +
                  effects + "ButtonSave\npress Canvas/Panel/ButtonBack\nwait 3\ndump\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["screen"], "SoundEditor");
    std::vector<std::string> sliders;
    for (const auto& slider : dumps[0]["sliders"]) sliders.push_back(slider["path"]);
    EXPECT_EQ(sliders, (std::vector<std::string>{effects + "Content/Gull/Volume", effects + "Content/Wave/Volume"}));
    EXPECT_EQ(dumps[1]["screen"], "scene_Template");
    std::ifstream file(home / "data" / "BackgroundSound.json");
    Json saved = Json::parse(file);
    EXPECT_EQ(saved["sounds"][0]["name"], "Harbour");
    EXPECT_EQ(saved["sounds"][0]["effects"][0]["volume"], 0.25);
    EXPECT_EQ(saved["sounds"][0]["effects"][1]["volume"], 0.0);
}

TEST(Drive, BadCommandsAreErrorsNamingTheirLineAndTheRunGoesOn) {
    TempFolder home;
    DriveRun run = Drive(home,
                         "wait 3\njump\nwait soon\npress\npress Canvas/Nowhere\n"
                         "press-label Nothing\ntype Canvas/MainMenu/PlayBtn x\ndump extra\npress Canvas/\xff\nwait 0.5\n");
    EXPECT_EQ(run.exitCode, 1);
    struct Case {
        int line;
        const char* message;
    };
    const Case cases[] = {
        {2,
         "unknown command \"jump\" (wait, press, press-label, type, slide, back, pause, resume, dump, screenshot, "
         "quit)"},
        {3, "wait needs a number of seconds from 0 to 86400"},
        {4, "press needs an object path"},
        {5, "\"Canvas/Nowhere\" names no object"},
        {6, "no visible button that takes a tap reads \"Nothing\""},
        {7, "\"Canvas/MainMenu/PlayBtn\" has no input field"},
        {8, "dump takes no arguments"},
        {9, "\"Canvas/\xEF\xBF\xBD\" names no object"},  // not UTF-8: echoed with U+FFFD, not a crash
    };
    auto errors = run.Of("error");
    ASSERT_EQ(errors.size(), std::size(cases));
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i]["line"], cases[i].line);
        EXPECT_EQ(errors[i]["message"], cases[i].message);
    }
    // The last wait still ran.
    EXPECT_EQ(run.Of("wait").size(), 2u);
}

// The help names every command the driver takes, each with its arguments, and no other.
TEST(Drive, TheHelpListsEveryCommandItTakes) {
    TempFolder home;
    auto help = RunDovra(home.path, {"drive", "--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::string flat;  // the description unwrapped: the help wraps it at 80 columns
    for (char c : help.out) flat += c == '\n' ? ' ' : c;
    size_t open = flat.find("(wait"), close = flat.find(')', open);
    ASSERT_NE(open, std::string::npos) << help.out;
    std::string list = flat.substr(open + 1, close - open - 1);
    for (const char* usage : {"slide PATH VALUE", "screenshot FILE", "press-label TEXT", "type PATH TEXT"})
        EXPECT_NE(list.find(usage), std::string::npos) << usage << " missing from: " << list;
    // Each listed verb, run bare, is known (at worst it wants its arguments).
    std::string script, verbs;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        std::istringstream words(item);
        std::string verb;
        words >> verb;
        if (verb != "quit") script += verb + "\n";
        verbs += (verbs.empty() ? "" : ", ") + verb;
    }
    DriveRun run = Drive(home, script + "jump\n");
    auto errors = run.Of("error");
    ASSERT_FALSE(errors.empty());
    for (size_t i = 0; i + 1 < errors.size(); ++i)
        EXPECT_EQ(std::string(errors[i]["message"]).find("unknown command"), std::string::npos) << errors[i].dump();
    EXPECT_EQ(errors.back()["message"], "unknown command \"jump\" (" + verbs + ")");
}

}  // namespace
}  // namespace dovra
