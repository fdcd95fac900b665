// A finger through `dovra drive` (taps and drags at screen pixels, the window's and the web
// page's gesture): sliders follow it, the editor's rows scroll under it without a pick, and
// the back key leaves the panels and screens a player opened.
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

DriveRun Drive(const TempFolder& home, const std::string& script, std::vector<std::string> args = {}) {
    auto file = home / "script.txt";
    std::ofstream(file) << script;
    for (std::string a : {std::string("--data-dir"), (home / "data").string(), std::string("drive"),
                          std::string("--script"), file.string()})
        args.push_back(a);
    auto run = RunDovra(home.path, args);
    DriveRun out{run.exitCode, {}, run.err};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) out.events.push_back(Json::parse(line));
    return out;
}

const std::string kToTheStory =
    "wait 3\npress-label English (US)\nwait 1\n"
    "type Canvas/InsertName/Panel/InputField Petra\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
    "press Canvas/MainMenu/PlayBtn\nwait 1\npress Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\n"
    "wait 3\n";

// The part meshes and tints of the editor's "Me" in a dump.
std::map<std::string, std::string> Look(const Json& dump) {
    std::map<std::string, std::string> look;
    for (const auto& rig : dump["rigs"])
        if (rig["path"] == "EditorStage/ActorView/Me/Me")
            for (const auto& p : rig["parts"]) look[p["part"]] = std::string(p["mesh"]) + " " + std::string(p["tint"]);
    return look;
}

// The hue slider's track runs from x 300 to 1000 at y 1170 of the 1080×1920 screen.
TEST(FingerDrive, TheColourSliderGoesWhereTheTrackIsTappedAndFollowsADrag) {
    TempFolder home;
    DriveRun run = Drive(home, kToTheStory +
                              "press Canvas/Panel/ButtonEditor\nwait 2\n"
                              "press \"Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_2\"\n"
                              "wait 1\n"
                              "tap 475 1170\n"             // a quarter along the track
                              "drag 475 1170 860 1170\n"   // to 0.8
                              "drag 860 1170 1075 1250\n"  // past the end and off the track sideways
                              "dump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << (run.Of("error").empty() ? "" : run.Of("error")[0].dump());
    const std::string hue = "Canvas/MainMenu/ColorPicker/SliderHue";
    auto taps = run.Of("tap");
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]["path"], hue);
    EXPECT_NEAR(taps[0]["value"].get<double>(), 0.25, 0.01);
    auto drags = run.Of("drag");
    ASSERT_EQ(drags.size(), 2u);
    for (const auto& d : drags) {
        EXPECT_FALSE(d["dragged"]) << "a slider's drag scrolls no list";
        EXPECT_EQ(d["slider"]["path"], hue);
    }
    EXPECT_NEAR(drags[0]["slider"]["value"].get<double>(), 0.8, 0.01);
    EXPECT_EQ(drags[1]["slider"]["value"].get<double>(), 1.0);
    // The picked colour is the slider's: the dump's slider shows where the finger left it.
    const auto dumps = run.Of("dump");  // held: the loop reads into it
    for (const auto& s : dumps.back()["sliders"]) {
        if (s["path"] == hue) {
            EXPECT_EQ(s["value"].get<double>(), 1.0);
        }
    }
    EXPECT_EQ(run.Of("dump").back()["screen"], "EditorCharacter");
}

// The rows' strip (at y 1520) scrolls under a sideways swipe that starts on a row, which
// picks nothing; a tap at the same place afterwards picks a row further along.
TEST(FingerDrive, ASwipeOnTheEditorRowsScrollsThemAndPicksNothing) {
    TempFolder home;
    DriveRun run = Drive(home, kToTheStory +
                              "press Canvas/Panel/ButtonEditor\nwait 2\n"
                              "tap 540 1520\nwait 0.5\ndump\n"
                              "drag 900 1520 150 1520\nwait 0.5\ndump\n"
                              "tap 540 1520\nwait 0.5\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << (run.Of("error").empty() ? "" : run.Of("error")[0].dump());
    auto taps = run.Of("tap"), dumps = run.Of("dump");
    ASSERT_EQ(taps.size(), 2u);
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_TRUE(run.Of("drag")[0]["dragged"]);
    EXPECT_EQ(Look(dumps[1]), Look(dumps[0])) << "the swipe picked a row";
    auto index = [](const Json& tap) {
        std::string path = tap["path"];
        return std::stoi(path.substr(path.rfind('_') + 1));
    };
    EXPECT_GT(index(taps[1]), index(taps[0]) + 1) << taps[0]["path"] << " then " << taps[1]["path"];
}

// Back closes the heart's panel (and then stays on the menu); on the sound editor it closes
// the volumes (open for the story's place on arrival) first, then goes back to the story.
TEST(FingerDrive, BackClosesTheHeartPanelAndLeavesTheSoundEditor) {
    TempFolder home;
    DriveRun run = Drive(home,
                    "wait 3\npress-label English (US)\nwait 1\n"
                    "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
                    "back\nwait 1\ndump\n"  // nothing open: the heart's panel doesn't open
                    "press Canvas/MainMenu/LikeUsBtn\nwait 1\ndump\nback\nwait 1\ndump\n"
                    "press Canvas/MainMenu/PlayBtn\nwait 1\n"
                    "press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\nwait 3\n"
                    "press Canvas/Panel/ButtonSoundEditor\nwait 2\n"
                    "dump\nback\nwait 1\ndump\nback\nwait 3\ndump\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << (run.Of("error").empty() ? "" : run.Of("error")[0].dump());
    auto dumps = run.Of("dump");
    ASSERT_EQ(dumps.size(), 6u);
    auto heart = [](const Json& dump) {
        for (const auto& t : dump["texts"])
            if (t["path"] == "Canvas/LikeUs/Panel/Web/Text") return std::string(t["text"]);
        return std::string();
    };
    EXPECT_EQ(heart(dumps[0]), "");
    EXPECT_EQ(heart(dumps[1]), "dovra.org");
    EXPECT_EQ(heart(dumps[2]), "") << "back left the heart's panel open";
    EXPECT_EQ(dumps[2]["screen"], "MainMenu");
    auto volumes = [](const Json& dump) { return !dump["sliders"].empty(); };
    EXPECT_EQ(dumps[3]["screen"], "SoundEditor");
    EXPECT_TRUE(volumes(dumps[3]));
    EXPECT_EQ(dumps[4]["screen"], "SoundEditor");
    EXPECT_FALSE(volumes(dumps[4])) << "back left the volumes open";
    EXPECT_EQ(dumps[5]["screen"], "scene_Template");
}

// A screen fading in from its cover takes taps as soon as it shows: a tap on the story
// screen's Menu button (at 115, 92) the moment the screen has loaded goes home; a second
// tap while the cover closes again over the screen that leaves is not taken.
TEST(FingerDrive, AScreenTakesTapsWhileItsCoverFadesAway) {
    TempFolder home;
    DriveRun run = Drive(home,
                         "wait 3\npress-label English (US)\nwait 1\n"
                         "type Canvas/InsertName/Panel/InputField Ana\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n"
                         "press Canvas/MainMenu/PlayBtn\nwait 1\n"
                         "press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\nwait 0.45\n"
                         "tap 115 92\nwait 0.1\ntap 115 92\nwait 2\n");
    auto screens = run.Of("screen");
    ASSERT_GE(screens.size(), 2u);
    EXPECT_EQ(screens[screens.size() - 2]["name"], "scene_Template");
    EXPECT_EQ(screens.back()["name"], "MainMenu") << "the first tap on Menu was lost";
    auto taps = run.Of("tap");
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0]["path"], "Canvas/Panel/ButtonMainMenu");
    EXPECT_EQ(run.Of("error").size(), 1u) << "the closing cover let the second tap through";
}

// Closing the name panel with nothing typed is a player's choice, not a fault.
TEST(FingerDrive, AnEmptyNameLogsNoError) {
    TempFolder home;
    auto log = home / "log.txt";
    DriveRun run = Drive(home,
                    "wait 3\npress-label English (US)\nwait 1\n"
                    "type Canvas/InsertName/Panel/InputField \"\"\npress Canvas/InsertName/Panel/ButtonOK\nwait 1\n",
                    {"--log-file", log.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

}  // namespace
}  // namespace dovra
