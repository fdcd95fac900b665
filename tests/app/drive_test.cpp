// `dovra drive` walks the bundled app headless, as a story author or a test would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/arabic_shaper.h"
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

DriveRun Drive(const TempFolder& home, const std::string& script, const std::vector<std::string>& before = {}) {
    auto file = home / "script.txt";
    std::ofstream(file) << script;
    std::vector<std::string> args = before;
    for (std::string a : {std::string("--data-dir"), (home / "data").string(), std::string("drive"),
                          std::string("--script"), file.string()})
        args.push_back(a);
    auto run = RunDovra(home.path, args);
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

    // Chapter one played to its end: the end menu says so and offers chapter two.
    EXPECT_EQ(dumps[2]["screen"], "EndMenu");
    EXPECT_EQ(TextAt(dumps[2], "Canvas/MainMenu/TextEnd"), "");
    EXPECT_NE(TextAt(dumps[2], "Canvas/MainMenu/TextChapterFinished"), "");
    EXPECT_NE(TextAt(dumps[2], "Canvas/MainMenu/TextNextChapter"), "");
    std::string second = TextAt(dumps[2], "Canvas/MainMenu/ButtonEmptyEnd/Chapter/Text");
    EXPECT_NE(second, "");
    // Back home, chapter two's row is open now.
    EXPECT_EQ(dumps[3]["screen"], "MainMenu");
    EXPECT_EQ(TextAt(dumps[3], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_1/Chapter/Text"),
              second);
    EXPECT_EQ(TextAt(dumps[3], "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_1/Chapter/TextLock"),
              "");
}

// The first run's panels, in English, as every menu test below starts.
const std::string kFirstRun =
    "wait 3\npress-label English (US)\nwait 1\n"
    "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n";
const std::string kChapterRows = "Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/";

std::vector<std::string> TappedPaths(const DriveRun& run) {
    std::vector<std::string> out;
    for (const auto& e : run.Of("tap")) out.push_back(e["path"]);
    return out;
}

// A finger on the chapter list: its first rows are drawn in the upper part of the screen,
// where a tap lands on them (a locked one explains itself, an open one plays).
TEST(Drive, TheFirstChapterRowsAreOnScreenWhereAFingerTapsThem) {
    TempFolder home;
    DriveRun run = Drive(home, kFirstRun +
                                   "press-label ▶\nwait 1\n"
                                   "tap 540 710\nwait 1\ndump\n"
                                   "press Canvas/PopUp/Panel/ButtonExit\nwait 1\n"
                                   "tap 540 450\nwait 3\n");
    EXPECT_EQ(run.exitCode, 0) << (run.Of("error").empty() ? "" : run.Of("error")[0].dump());
    EXPECT_EQ(TappedPaths(run), (std::vector<std::string>{kChapterRows + "ButtonEmpty_1", kChapterRows + "ButtonEmpty_0"}));
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_EQ(TextAt(dumps[0], "Canvas/PopUp/Panel/PanelUpdate/Text"), "Complete all previous chapters!");
    auto screens = run.Of("screen");
    ASSERT_GE(screens.size(), 3u);
    EXPECT_EQ(screens.back()["name"], "scene_Template");
}

// A list longer than its window: a finger drawn up scrolls it (taking no tap on the way)
// until the rows at its end can be tapped, and drawn down brings the first ones back.
TEST(Drive, ALongChapterListScrollsUnderAFingerToRowsThatTakeTaps) {
    TempFolder home;
    namespace fs = std::filesystem;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path bookFile = content / "Dovra/XML/StoryBook.xml";
    std::string book = testing::ReadAll(bookFile);
    size_t from = book.find("<chapter name=\"GardenOfClocks\""), to = book.find("</chapter>", from) + 10;
    std::string promotion = book.substr(from, to - from), more;
    for (int i = 2; i <= 7; ++i) {
        std::string copy = promotion;
        copy.replace(copy.find("GardenOfClocks"), 14, "GardenOfClocks" + std::to_string(i));
        more += "\n  " + copy;
    }
    book.insert(to, more);
    std::ofstream(bookFile, std::ios::trunc) << book;

    DriveRun run = Drive(home,
                         kFirstRun +
                             "press-label ▶\nwait 1\n"
                             "tap 540 1800\n"  // a row drawn below the list's view: cut off there
                             "drag 540 1500 540 300\nwait 0.5\n"
                             "tap 540 1600\nwait 0.5\n"
                             "drag 540 400 540 1700\nwait 0.5\n"
                             "tap 540 450\nwait 3\n",
                         {"--content", content.string()});
    auto errors = run.Of("error");
    ASSERT_EQ(errors.size(), 1u) << errors.back().dump();
    EXPECT_EQ(errors[0]["message"], "nothing that takes a tap is drawn there");
    auto drags = run.Of("drag");
    ASSERT_EQ(drags.size(), 2u);
    EXPECT_TRUE(drags[0]["dragged"]);
    // Eleven rows of 240 px with 24 between: 1,200 px up puts the tenth under y 1600.
    EXPECT_EQ(TappedPaths(run), (std::vector<std::string>{kChapterRows + "ButtonEmpty_9", kChapterRows + "ButtonEmpty_0"}));
    auto screens = run.Of("screen");
    ASSERT_GE(screens.size(), 3u);
    EXPECT_EQ(screens.back()["name"], "scene_Template");
}

// The heart's panel closes with an animation that switches it off; it opens every time.
TEST(Drive, TheHeartPanelOpensAgainAfterItWasClosed) {
    TempFolder home;
    DriveRun run = Drive(home, kFirstRun +
                                   "press Canvas/MainMenu/LikeUsBtn\nwait 1\n"
                                   "press Canvas/LikeUs/Panel/ButtonClose\nwait 1\ndump\n"
                                   "press Canvas/MainMenu/LikeUsBtn\nwait 1\ndump\n"
                                   "press Canvas/LikeUs/Panel/ButtonClose\nwait 1\n"
                                   "press Canvas/MainMenu/LikeUsBtn\nwait 1\n"
                                   "press Canvas/LikeUs/Panel/Web\n");
    EXPECT_EQ(run.exitCode, 0) << (run.Of("error").empty() ? "" : run.Of("error")[0].dump());
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(TextAt(dumps[0], "Canvas/LikeUs/Panel/Web/Text"), "");
    EXPECT_EQ(TextAt(dumps[1], "Canvas/LikeUs/Panel/Web/Text"), "dovra.org");
}

// After the story's last chapter the end menu says THE END and offers no next chapter.
TEST(Drive, TheEndMenuAfterTheLastChapterSaysTheEnd) {
    TempFolder home;
    Drive(home, "wait 3\npress-label English (US)\nwait 1\n"
                "type Canvas/InsertName/Panel/InputField SelfDrive1\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n");
    for (const char* key : {"ChapterStatus_1", "ChapterStatus_2"})
        ASSERT_EQ(RunDovra(home.path, {"--data-dir", (home / "data").string(), "prefs", "set", key, "0", "--int"})
                      .exitCode,
                  0);
    DriveRun run = Drive(home, "wait 3\npress-label ▶\nwait 1\npress " + kChapterRows +
                                   "ButtonEmpty_2\nwait 400\ndump\n");
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 1u) << run.err;
    EXPECT_EQ(dumps[0]["screen"], "EndMenu");
    EXPECT_EQ(TextAt(dumps[0], "Canvas/MainMenu/TextEnd"), "THE END");
    EXPECT_EQ(TextAt(dumps[0], "Canvas/MainMenu/TextChapterFinished"), "");
    EXPECT_EQ(TextAt(dumps[0], "Canvas/MainMenu/TextNextChapter"), "");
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
                         "press-label Nothing\ntype Canvas/MainMenu/PlayBtn x\ndump extra\npress Canvas/\xff\n"
                         "set TextSize huge\nset Volume 3\nset HighContrast\nwait 0.5\n");
    EXPECT_EQ(run.exitCode, 1);
    struct Case {
        int line;
        const char* message;
    };
    const Case cases[] = {
        {2,
         "unknown command \"jump\" (wait, press, press-label, tap, drag, type, slide, back, pause, resume, dump, "
         "screenshot, set, history, rollback, auto, skip, quit)"},
        {3, "wait needs a number of seconds from 0 to 86400"},
        {4, "press needs an object path"},
        {5, "\"Canvas/Nowhere\" names no object"},
        {6, "no visible button that takes a tap reads \"Nothing\""},
        {7, "\"Canvas/MainMenu/PlayBtn\" has no input field"},
        {8, "dump takes no arguments"},
        {9, "\"Canvas/\xEF\xBF\xBD\" names no object"},  // not UTF-8: echoed with U+FFFD, not a crash
        {10, "set: \"huge\" is not a value of TextSize (normal, large, largest)"},
        {11, "set: no reading setting \"Volume\" (TextSpeed, TextSize, HighContrast, SelfVoicing)"},
        {12, "set needs a key and a value"},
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

// The reading settings: `set` stores them as the reading panel does, the panel shows them in
// the player's language after a restart, and a press on the panel changes the stored value.
TEST(Drive, ReadingSettingsAreStoredAndShownOnTheReadingPanel) {
    TempFolder home;
    const std::string open =
        "press Canvas/MainMenu/OptionsBtn\nwait 1\npress Canvas/Options/Panel/ReadingButton\nwait 1\ndump\n";
    const std::string contrast = "Canvas/Options/Reading/Panel/HighContrast/Text";
    const std::string voicing = "Canvas/Options/Reading/Panel/SelfVoicing/Text";
    DriveRun first = Drive(home, "wait 3\npress-label \"English (US)\"\nwait 1\n"
                                 "type Canvas/InsertName/Panel/InputField Lena\npress Canvas/InsertName/Panel/ButtonOK\n"
                                 "wait 1\nset HighContrast on\nset TextSpeed instant\n" +
                                     open + "press Canvas/Options/Reading/Panel/SelfVoicing\nwait 0.2\ndump\n");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    auto dumps = first.Of("dump");
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(TextAt(dumps[0], contrast), "High contrast: on");
    EXPECT_EQ(TextAt(dumps[0], voicing), "Read aloud: off");
    EXPECT_EQ(TextAt(dumps[1], voicing), "Read aloud: on");
    EXPECT_EQ(TextAt(dumps[0], "Canvas/Options/Reading/Panel/Speed/Instant/Text"), "Instant");

    // After a restart, in Arabic: the same settings, in the panel's Arabic texts.
    DriveRun again = Drive(home, "wait 3\npress Canvas/MainMenu/OptionsBtn\nwait 1\n"
                                 "press Canvas/Options/Panel/LanguageHolder/_ar\nwait 1\n"
                                 "press Canvas/Options/Panel/ReadingButton\nwait 1\ndump\nback\nwait 1\ndump\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    dumps = again.Of("dump");
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(TextAt(dumps[0], contrast), ShapeArabic("تباين عالٍ: مفعّل", kShownTextShaping));
    EXPECT_EQ(TextAt(dumps[0], voicing), ShapeArabic("القراءة بصوت عالٍ: مفعّلة", kShownTextShaping));
    // The back key closes the reading panel only: the options stay open under it.
    EXPECT_EQ(TextAt(dumps[1], contrast), "");
    EXPECT_NE(TextAt(dumps[1], "Canvas/Options/Panel/Settings"), "");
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
    for (const char* usage : {"slide PATH VALUE", "screenshot FILE", "press-label TEXT", "type PATH TEXT", "tap X Y",
                              "drag X1 Y1 X2 Y2"})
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
