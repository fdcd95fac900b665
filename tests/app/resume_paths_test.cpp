// A save made before an edit of its scene resumes at the same line on each way a player
// goes back into the story: `play --chapter`, the main menu's chapter row, and the same row
// for a tester (the test panel on the menu).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

using testing::ProgramRun;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;
namespace fs = std::filesystem;

constexpr const char* kSavedLine = "He looks like he promised nothing of the sort.";

// A data folder and a copy of the bundled content, for one way back into the story.
struct Player {
    TempFolder home;
    fs::path content = home / "content";
    fs::path log = home / "log.txt";

    ProgramRun Dovra(std::vector<std::string> args, const std::string* input = nullptr) const {
        args.insert(args.begin(), {"--content", content.string(), "--data-dir", (home / "data").string(), "--log-file",
                                   log.string()});
        return RunDovra(home.path, args, input);
    }

    // Plays chapter 1 as `name` to Mira's second line and quits there; then inserts two
    // lines before it in the same block of scene_1.
    void SaveThenEdit(const std::string& name) {
        fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
        ASSERT_EQ(Dovra({"prefs", "set", "isAppStarted", "1", "--int"}).exitCode, 0);
        std::string keys = "\n\n\n\n\nq\n";
        ProgramRun played = Dovra({"play", "--terminal", "--chapter", "1", "--name", name}, &keys);
        ASSERT_EQ(played.exitCode, 0) << played.err;
        ASSERT_NE(played.out.find(kSavedLine), std::string::npos) << played.out;
        fs::path scene = content / "Dovra/XML/1/_usa/scene_1.xml";
        std::string text = ReadAll(scene);
        size_t at = text.find("<line actor=\"Me\" emotion=\"Joy\">Smell that");
        ASSERT_NE(at, std::string::npos);
        text.insert(at, "<line actor=\"Me\" emotion=\"Joy\">A line put in.</line>"
                        "<line actor=\"Me\" emotion=\"Joy\">Another one.</line>");
        std::ofstream(scene, std::ios::trunc) << text;
        fs::remove(log);
    }
};

// The text box's text in the driver's dump.
std::string ShownLine(const ProgramRun& run) {
    std::string shown;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        Json event = Json::parse(line, nullptr, false);
        if (!event.is_object() || event.value("event", "") != "dump") continue;
        for (const auto& t : event["texts"])
            if (t.value("path", "").ends_with("/TextBox/Text")) shown = t.value("text", "");
    }
    return shown;
}

TEST(ResumePaths, EveryWayBackIntoTheStoryFindsTheSavedLineAgain) {
    struct Case {
        const char* way;
        const char* name;
        bool throughMenu;  // false: `play --chapter 1` in line mode
    };
    const Case cases[] = {
        {"play --chapter", "Tess", false},
        {"the main menu's chapter row", "Tess", true},
        {"the chapter row with the test panel on the menu", "Probator", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        Player p;
        p.SaveThenEdit(c.name);
        if (::testing::Test::HasFatalFailure()) return;
        std::string shown;
        if (c.throughMenu) {
            std::ofstream(p.home / "script.txt")
                << "wait 3\npress Canvas/MainMenu/PlayBtn\nwait 1\n"
                   "press Canvas/Chapters/Holder_Chapters/ChapterScroll/Scroll/ButtonEmpty_0\nwait 4\ndump\n";
            ProgramRun run = p.Dovra({"drive", "--script", (p.home / "script.txt").string()});
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            shown = ShownLine(run);
        } else {
            std::string keys = "q\n";
            ProgramRun run = p.Dovra({"play", "--terminal", "--chapter", "1"}, &keys);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            size_t at = run.out.find("Aunt Mira: ");
            shown = at == std::string::npos ? "" : run.out.substr(at, run.out.find('\n', at) - at);
        }
        EXPECT_NE(shown.find("He looks like"), std::string::npos) << shown;
        EXPECT_NE(ReadAll(p.log).find("Saved line: found again in 1/_usa/scene_1 at item 1, line 5 (saved at item 1, "
                                      "line 3); the scene was edited"),
                  std::string::npos)
            << ReadAll(p.log);
    }
}

}  // namespace
}  // namespace dovra
