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

TEST(CheckScreens, ReportsBrokenReferencesWithTheirFile) {
    TempFolder home;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path dovra = content / "Dovra";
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

}  // namespace
}  // namespace dovra
