// `dovra check` on screen content: clean on the bundled story, and a broken reference in a
// screen, an animator or a missing stage asset is reported with its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../platform/run_dovra.h"
#include "platform/xmljson.h"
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

// The 1-based line of the first `needle` in `file`.
int LineOf(const fs::path& file, const std::string& needle) {
    std::string text = ReadAll(file);
    auto at = text.find(needle);
    return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
}

// What the story needs and the content lacks stopped play silently (a speaker without a
// panel hangs at its first line) while check said 0 errors. Each is an error at the line
// that needs it, saying what to add.
TEST(CheckScreens, WhatTheStoryNeedsAndTheContentLacksIsAnError) {
    TempFolder home;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path xml = content / "Dovra/XML";
    // A panel actor in the cast as the story book describes it, with names, but no panel.
    Replace(xml / "StoryBook.xml", "  <actor name=\"Narator\"",
            "  <actor name=\"Oren\" texture=\"actor_tobin\" isAnima2D=\"0\" isTextOnMe=\"1\"/>\n  <actor name=\"Narator\"");
    Replace(xml / "ActorNames.xml", "    <actor name=\"Narator\">",
            "    <actor name=\"Oren\"><lang langauge=\"_usa\">Oren</lang></actor>\n    <actor name=\"Narator\">");
    Replace(xml / "1/_usa/scene_1.xml", "    <line actor=\"Me\" emotion=\"Joy\">Smell",
            "    <line actor=\"Oren\" emotion=\"Neutral\">Ahoy.</line>\n    <line actor=\"Oren\" emotion=\"Neutral\">Ahoy "
            "again.</line>\n    <line actor=\"Me\" emotion=\"Joy\">Smell");
    Replace(xml / "StoryBook.xml", "sound=\"Sea_Calm\" isEditAvatar=\"1\"", "sound=\"Sea_Clam\" isEditAvatar=\"1\"");
    Replace(xml / "StoryBook.xml", "background=\"LighthouseHall\"", "background=\"LighthouseHal\"");
    Replace(xml / "2/_usa/scene_4.xml", "SMSConversation_Tobin_Me", "SMSConversation_Tobni_Me");
    Replace(xml / "ActorNames.xml", "      <lang langauge=\"_fr\">Tobin</lang>\n", "");

    struct Want {
        std::string file;
        int line;
        std::string message;
    };
    const std::string book = "Dovra/XML/StoryBook.xml", names = "Dovra/XML/ActorNames.xml";
    const std::vector<Want> wants = {
        {"Dovra/XML/1/_usa/scene_1.xml", LineOf(xml / "1/_usa/scene_1.xml", "\"Oren\""),
         "actor \"Oren\" has no panel on the story screen: add an object \"Actor_Oren\" under \"Canvas/Panel/Talk\" "
         "in Dovra/Screens/scene_Template.json"},
        {names, LineOf(xml / "ActorNames.xml", "<actor name=\"Oren\">"),
         "actor \"Oren\" has no display name for \"_ar\", "},
        {book, LineOf(xml / "StoryBook.xml", "Sea_Clam"),
         "the music \"Sea_Clam\" of scene \"scene_1\" does not exist: add Audio/Sea_Clam.ogg"},
        {book, LineOf(xml / "StoryBook.xml", "LighthouseHal\""),
         "background \"LighthouseHal\" is not in the background catalogue: add it to XML/backgroundAll.json"},
        {"Dovra/XML/2/_usa/scene_4.xml", LineOf(xml / "2/_usa/scene_4.xml", "Tobni"),
         "the phone conversation \"Tobni\" names no phone: the story screen has no \"Actor_Tobni\" or "
         "\"Actor_Tobni_Phone\" panel holding a PhoneSMSConversation (its phones: \"Tobin\")"},
        {names, LineOf(xml / "ActorNames.xml", "<actor name=\"Tobin\">"),
         "actor \"Tobin\" has no display name for \"_fr\", which the first screen offers"},
    };
    auto run = RunDovra(home.path, {"--content", content.string(), "check", "--no-layout", "--json"});
    EXPECT_EQ(run.exitCode, 1);
    Json messages = Json::parse(run.out);
    for (const auto& want : wants) {
        bool found = false;
        for (const auto& m : messages)
            found |= m["file"] == want.file && m["line"] == want.line && m["severity"] == "error" &&
                     m["message"].get<std::string>().find(want.message) != std::string::npos;
        EXPECT_TRUE(found) << want.file << ":" << want.line << ": " << want.message << "\n" << run.out;
    }
    // Once an actor, at its first line: a second line of the same speaker adds nothing.
    size_t panelErrors = 0;
    for (const auto& m : messages) panelErrors += m["message"].get<std::string>().find("Actor_Oren") != std::string::npos;
    EXPECT_EQ(panelErrors, 1u);
}

}  // namespace
}  // namespace dovra
