// `dovra check` on screen content: clean on the bundled story, and a broken reference in a
// screen, an animator or a missing stage asset is reported with its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

// Changes the first match only. The text is read in full before the file is reopened, because
// opening with trunc empties it. A missing match is a test failure, so a reworded screen file
// can't leave a test checking unbroken content. The unnamed stream closes at the end of its
// statement, so the change is on disk before the program runs.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

TEST(CheckScreens, BundledContentIsClean) {
    TempFolder home;
    auto run = RunDovra(home.path, {"check"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("0 errors"), std::string::npos);
}

// All the faults go into one copy and one run, so this also proves that the check carries on after
// the first fault it finds.
TEST(CheckScreens, ReportsBrokenReferencesWithTheirFile) {
    TempFolder home;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path dovra = content / "Dovra";
    // Only a letter inside the quotes goes, so the file is still valid JSON and the fault is the
    // unknown operation, not the syntax.
    Replace(dovra / "Screens/scene_Template.json", "\"op\": \"EndOfLine\"", "\"op\": \"EndOfLin\"");
    Replace(dovra / "Animators/ActorCamera.json", "\"CameraOutActor\"", "\"CameraOutActr\"");
    fs::remove(dovra / "Prefabs/Backgrounds/Attic_Decor.json");
    auto run = RunDovra(home.path, {"--content", content.string(), "check"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Dovra/Screens/scene_Template.json:"), std::string::npos);
    EXPECT_NE(run.out.find("Canvas/Panel/Talk/ButtonEOL: no operation TextBox.EndOfLin"), std::string::npos);
    EXPECT_NE(run.out.find("Dovra/Animators/ActorCamera.json:"), std::string::npos);
    EXPECT_NE(run.out.find("no operation AnimationEventController.CameraOutActr"), std::string::npos);
    EXPECT_NE(run.out.find("background Attic has no prefab Dovra/Prefabs/Backgrounds/Attic_Decor"), std::string::npos);
    EXPECT_EQ(run.out.find(":0: error: Canvas/Panel/Talk/ButtonEOL"), std::string::npos);  // the line is found
}

// A deleted story screen, or a screen list cut short or without the story screen, used to
// pass with "0 errors" while play could not show the story.
TEST(CheckScreens, MissingOrUnreadableScreensAreErrors) {
    // A null listText keeps the copied screen list as it is, so each case breaks one thing only.
    struct Case {
        const char* name;
        const char* listText;
        bool deleteStoryScreen;
        const char* want;
    };
    // The cut list is 18 characters long: the bracket, 9 for "Loading" with its quotes, a comma
    // and a space, then 6 for the open quote and MainM. Byte 18 is thus where the text runs out.
    for (auto c :
         {Case{"deleted story screen", nullptr, true,
               "Dovra/Screens/scene_Template.json:0: error: the story screen is missing: the story can't be shown"},
          Case{"list cut short", "[\"Loading\", \"MainM", false,
               "Dovra/Screens/ScreenList.json:0: error: JSON error at byte 18"},
          Case{"list without the story screen", "[\"Loading\", \"MainMenu\"]", false,
               "Dovra/Screens/ScreenList.json:0: error: the screen list does not name the story screen "
               "\"scene_Template\""}}) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        // A fresh copy for each case keeps one case's damage out of the next.
        fs::path content = home / "content";
        fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
        // The stream is a temporary, so the text is flushed and closed before the program starts.
        if (c.listText) std::ofstream(content / "Dovra/Screens/ScreenList.json", std::ios::trunc) << c.listText;
        if (c.deleteStoryScreen) fs::remove(content / "Dovra/Screens/scene_Template.json");
        auto run = RunDovra(home.path, {"--content", content.string(), "check"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find(c.want), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace dovra
