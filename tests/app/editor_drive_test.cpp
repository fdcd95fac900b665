// `dovra drive` dresses "Me" in the editor, confirms, and finds the look on the story
// screen's rig, also after a restart.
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

// Writes the script to a file, runs the program on it and parses each line of its output as one
// JSON event. The data folder sits under the given home, so two calls with the same home act as a
// restart that keeps its saves. The exit code goes back to the caller unchecked, because one test
// expects a failure.
std::vector<Json> DriveEvents(const TempFolder& home, const std::string& script, int& exitCode) {
    auto file = home / "script.txt";
    // The unnamed stream closes at the end of this statement, so the script is fully on disk
    // before the program opens it.
    std::ofstream(file) << script;
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "drive", "--script", file.string()});
    exitCode = run.exitCode;
    std::vector<Json> events;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) events.push_back(Json::parse(line));
    return events;
}

// The part meshes and tints of a "Me" rig (the story screen's by default) in the last dump.
std::map<std::string, std::pair<std::string, std::string>> MeLook(const std::vector<Json>& events,
                                                                  const std::string& rigPath = "Actors/Me/Me") {
    std::map<std::string, std::pair<std::string, std::string>> look;
    // Searching from the back makes the newest dump win. With no dump, or no rig at that path, the
    // map stays empty and a lookup yields empty strings, so the comparison fails instead of
    // crashing.
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if ((*it)["event"] != "dump") continue;
        for (const auto& rig : (*it)["rigs"])
            if (rig["path"] == rigPath)
                for (const auto& p : rig["parts"]) look[p["part"]] = {p["mesh"], p["tint"]};
        // Stops even if this dump lacks the rig, so an older dump can't stand in for it.
        break;
    }
    return look;
}

// Ends with a newline, so each test can append its own commands directly.
const char* kToTheStory = R"drive(wait 3
press-label "English (US)"
wait 1
type Canvas/InsertName/Panel/InputField Petra
press Canvas/InsertName/Panel/ButtonOK
wait 1
press Canvas/MainMenu/PlayBtn
wait 1
press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0
wait 3
)drive";

TEST(EditorDrive, ConfirmedLookShowsInTheStoryAndSurvivesARestart) {
    TempFolder home;
    int exitCode = -1;
    auto events = DriveEvents(home, std::string(kToTheStory) + R"drive(press Canvas/Panel/ButtonEditor
wait 2
press "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_2"
wait 0.5
slide Canvas/MainMenu/ColorPicker/SliderHue 0.6667
slide Canvas/MainMenu/ColorPicker/SliderSaturation 1
slide Canvas/MainMenu/ColorPicker/SliderSaturation 7
press Canvas/MainMenu/Panel_Category_Girl/Button_Hair
wait 1
press "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_3"
wait 0.5
press Canvas/MainMenu/ButtonConfirm
wait 2
press Canvas/Panel/Talk/ButtonEOL
wait 1
dump
)drive",
                              exitCode);
    EXPECT_EQ(exitCode, 0);
    auto look = MeLook(events);
    // Hue 0.6667 is two thirds round the colour circle, 240 degrees, which at full saturation is
    // pure blue. The slide to 7 must count as 1 for this to hold, and the later hair pick must
    // leave the dress alone.
    EXPECT_EQ(look["Me_Dress"],
              (std::pair<std::string, std::string>{"Dovra/Outfits/Dresses/Dress_Sailor/Me_Sailor_Dress", "#0000ff"}));
    EXPECT_EQ(look["Head/HairBack"].first, "Dovra/Outfits/HairTypes/HairMe_Back4");
    // A drag past the end of the range is held at its end.
    bool heldAtOne = false;
    // Each saturation event overwrites the flag, so the last one decides: a reported 7 would turn
    // the earlier true back to false.
    for (const auto& e : events)
        if (e["event"] == "slide" && e["path"] == "Canvas/MainMenu/ColorPicker/SliderSaturation")
            heldAtOne = e["value"] == 1.0;
    EXPECT_TRUE(heldAtOne);

    // A new run of the program: the story screen dresses "Me" from the saved file.
    auto again = DriveEvents(home, R"drive(wait 3
press Canvas/MainMenu/PlayBtn
wait 1
press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0
wait 3
dump
)drive",
                             exitCode);
    // Compares the whole map, so every part's mesh and tint must survive, not just the two checked
    // above.
    EXPECT_EQ(MeLook(again), look);
}

TEST(EditorDrive, BackWithoutConfirmKeepsTheSavedLookAndHiddenSlidersRefuse) {
    TempFolder home;
    int exitCode = -1;
    // The slide comes before any pick, while the starting outfit is still worn. Its refusal
    // doesn't end the script: the later commands run and the dump still arrives.
    auto events = DriveEvents(home, std::string(kToTheStory) + R"drive(press Canvas/Panel/ButtonEditor
wait 2
slide Canvas/MainMenu/ColorPicker/SliderHue 0.5
press "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_1"
press Canvas/MainMenu/ButtonBack
wait 3
dump
)drive",
                              exitCode);
    EXPECT_EQ(exitCode, 1) << "the slide on the hidden picker is refused";
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "DovraAvatarParameter_Me.json"));
    // ButtonEmpty_1 is the blue dress, as the next test shows, so the school uniform here means
    // the unconfirmed pick was dropped.
    EXPECT_EQ(MeLook(events)["Me_Dress"].first, "Dovra/Outfits/Dresses/Dress_SchoolUniform/Me_SchoolUniform_Dress");
}

// A tintable outfit picked before any slide wears the colour the sliders show, and the story
// shows the same look after the confirm (not white in the editor and black in the story).
TEST(EditorDrive, ATintablePickWithoutASlideLooksTheSameInTheStory) {
    TempFolder home;
    int exitCode = -1;
    auto events = DriveEvents(home, std::string(kToTheStory) + R"drive(press Canvas/Panel/ButtonEditor
wait 2
dump
press "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_1"
wait 0.5
dump
)drive",
                              exitCode);
    ASSERT_EQ(exitCode, 0);
    std::vector<Json> dumps;
    for (const auto& e : events)
        if (e["event"] == "dump") dumps.push_back(e);
    // Must stop the test on a mismatch, since both dumps are indexed below.
    ASSERT_EQ(dumps.size(), 2u);
    // Passing one dump alone keeps MeLook from choosing the newest, and the path names the
    // editor's rig instead of the story's.
    auto entry = MeLook({dumps[0]}, "EditorStage/ActorView/Me/Me");
    EXPECT_EQ(entry["Me_Dress"], (std::pair<std::string, std::string>{
                                     "Dovra/Outfits/Dresses/Dress_SchoolUniform/Me_SchoolUniform_Dress", "#ffffff"}))
        << "the starting outfit is drawn in its own colours, as its card shows it";
    auto picked = MeLook({dumps[1]}, "EditorStage/ActorView/Me/Me");
    EXPECT_EQ(picked["Me_Dress"].first, "Dovra/Outfits/Dresses/Dress_Blue/Me_Blue_Dress");
    // The exact colour is left open here; the last check compares it with the story's.
    EXPECT_NE(picked["Me_Dress"].second, "#ffffff") << "a tintable outfit takes the picker's colour";

    // The first run never confirmed its pick, so this one repeats it with the confirm.
    auto story = DriveEvents(home, std::string(kToTheStory) + R"drive(press Canvas/Panel/ButtonEditor
wait 2
press "Canvas/MainMenu/Panel_Elements_Ondrael/Scroll View/Content/ButtonEmpty_1"
wait 0.5
press Canvas/MainMenu/ButtonConfirm
wait 2
press Canvas/Panel/Talk/ButtonEOL
wait 1
dump
)drive",
                             exitCode);
    EXPECT_EQ(MeLook(story)["Me_Dress"], picked["Me_Dress"]);
}

}  // namespace
}  // namespace dovra
