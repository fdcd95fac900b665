// A story offers the languages it has: the first screen and the options show buttons for
// those alone, and `dovra check` holds each offered language to its files and names.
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

void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

// The language buttons under `holder` in the last dump of a driver run.
std::vector<std::string> LanguageButtons(const ProgramRun& run, const std::string& holder) {
    std::vector<std::string> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        Json event = Json::parse(line, nullptr, false);
        if (!event.is_object() || event.value("event", "") != "dump") continue;
        out.clear();
        for (const auto& b : event["buttons"]) {
            std::string path = b.value("path", "");
            if (path.starts_with(holder + "/")) out.push_back(path.substr(holder.size() + 1));
        }
    }
    return out;
}

class StoryLanguages : public ::testing::Test {
protected:
    TempFolder home;
    fs::path story = home / "story";

    void SetUp() override {
        ProgramRun made = RunDovra(home.path, {"new", story.string(), "--title", "Two Tongues", "--lang", "_usa", "_ar"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }
    ProgramRun Drive(const std::string& data, const std::string& script) const {
        std::ofstream(home / "script.txt", std::ios::trunc) << script;
        return RunDovra(home.path, {"--content", story.string(), "--data-dir", (home / data).string(), "drive",
                                    "--script", (home / "script.txt").string()});
    }
    ProgramRun Check() const {
        return RunDovra(home.path, {"--content", story.string(), "check", "--no-layout", "--json"});
    }
};

TEST_F(StoryLanguages, TheScreensOfferOnlyTheLanguagesTheStoryHas) {
    const std::vector<std::string> two = {"_usa", "_ar"};
    // The default: the languages with a file for every scene, in the language list's order.
    auto Offered = [&] {
        ProgramRun book = RunDovra(home.path, {"--content", story.string(), "--data-dir", (home / "inspect").string(),
                                               "inspect", "book"});
        return Json::parse(book.out)["offeredLanguages"].get<std::vector<std::string>>();
    };
    EXPECT_EQ(Offered(), two);
    // The first run's language panel.
    ProgramRun first = Drive("first", "wait 3\ndump\n");
    EXPECT_EQ(LanguageButtons(first, "Canvas/StartLanguage/Panel/LanguageHolder"), two) << first.out;
    // The options, on a later run; a third language folder with every scene is offered too.
    fs::copy(story / "Dovra/XML/1/_usa", story / "Dovra/XML/1/_fr");
    ProgramRun options = Drive("first", "wait 3\npress Canvas/MainMenu/OptionsBtn\nwait 1.5\ndump\n");
    EXPECT_EQ(LanguageButtons(options, "Canvas/Options/Panel/LanguageHolder"),
              (std::vector<std::string>{"_usa", "_fr", "_ar"}))
        << options.out;
    // Named in the story book, the languages offered are those, whatever the folders hold.
    Replace(story / "Dovra/XML/StoryBook.xml", "<storyBook>", "<storyBook languages=\"_ar, _usa\">");
    EXPECT_EQ(Offered(), (std::vector<std::string>{"_ar", "_usa"}));
    options = Drive("first", "wait 3\npress Canvas/MainMenu/OptionsBtn\nwait 1.5\ndump\n");
    EXPECT_EQ(LanguageButtons(options, "Canvas/Options/Panel/LanguageHolder"), two) << options.out;
}

// A language stored for another story (or dropped from this one) gives way to the story's
// first language for the run; the story plays instead of stopping at a missing file, and the
// stored choice stays for when its files are there.
TEST_F(StoryLanguages, AStoredLanguageTheStoryDoesNotOfferGivesWayToItsFirst) {
    Replace(story / "Dovra/XML/StoryBook.xml", "<storyBook>", "<storyBook languages=\"_ar _usa\">");
    Replace(story / "Dovra/XML/1/_ar/scene_1.xml", "Rain taps", "The copy in _ar: rain taps");
    const std::string data = (home / "data").string();
    ASSERT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "set", "choosenLanguage", "_fr"}).exitCode, 0);
    std::string keys = "q\n";
    ProgramRun run = RunDovra(
        home.path, {"--content", story.string(), "--data-dir", data, "play", "--terminal", "--chapter", "1"}, &keys);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("The story does not offer the stored language \"_fr\"; it is played in \"_ar\""),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("The copy in _ar: rain taps"), std::string::npos) << run.out;
    EXPECT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "get", "choosenLanguage"}).out, "_fr\n");
    EXPECT_EQ(run.out.find("can't go on"), std::string::npos) << run.out;
    // From the main menu too, whose language start-up reads the stored choice again: the
    // options are in Arabic.
    ASSERT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "set", "isAppStarted", "1", "--int"}).exitCode, 0);
    ProgramRun menu = Drive("data", "wait 3\npress Canvas/MainMenu/OptionsBtn\nwait 1.5\ndump\n");
    std::string heading;
    std::istringstream events(menu.out);
    for (std::string line; std::getline(events, line);) {
        Json event = Json::parse(line, nullptr, false);
        if (event.is_object() && event.value("event", "") == "dump")
            for (const auto& t : event["texts"])
                if (t.value("path", "") == "Canvas/Options/Panel/Settings") heading = t.value("text", "");
    }
    EXPECT_FALSE(heading.empty()) << menu.out;
    EXPECT_NE(heading, "Settings");
    EXPECT_NE(heading.find("\xef\xba"), std::string::npos) << heading;  // Arabic presentation forms, as shaped
}

TEST_F(StoryLanguages, CheckHoldsEveryOfferedLanguageToItsTitleNamesAndScenes) {
    ProgramRun clean = Check();
    EXPECT_EQ(clean.exitCode, 0) << clean.out;

    const fs::path book = story / "Dovra/XML/StoryBook.xml", names = story / "Dovra/XML/ActorNames.xml";
    Replace(book, "<storyBook>", "<storyBook languages=\"_usa _ar _fr _xx\">");
    Replace(book, "      <lang langauge=\"_fr\">Two Tongues</lang>\n", "");
    Replace(names, "      <lang langauge=\"_fr\">Wren</lang>\n", "");
    // A folder of a language the book does not name is never offered.
    fs::copy(story / "Dovra/XML/1/_usa", story / "Dovra/XML/1/_de");
    ProgramRun run = Check();
    EXPECT_EQ(run.exitCode, 1);
    struct Want {
        const char* file;
        const char* severity;
        const char* message;
    };
    const Want wants[] = {
        {"Dovra/XML/StoryBook.xml", "error", "the story book offers \"_xx\", which is no language suffix"},
        {"Dovra/XML/StoryBook.xml", "error", "chapter \"1\" has no title for \"_fr\""},
        {"Dovra/XML/StoryBook.xml", "error", "scene \"scene_1\" has no file in Dovra/XML/1/_fr (_usa has one)"},
        {"Dovra/XML/StoryBook.xml", "error", "scene \"scene_2\" has no file in Dovra/XML/1/_fr"},
        {"Dovra/XML/ActorNames.xml", "error", "actor \"Wren\" has no display name for \"_fr\", which the first screen offers"},
        {"Dovra/XML/StoryBook.xml", "warning",
         "language folder \"_de\" is not among the languages the story book offers"},
    };
    Json messages = Json::parse(run.out);
    for (const auto& want : wants) {
        bool found = false;
        for (const auto& m : messages)
            found |= m["file"] == want.file && m["severity"] == want.severity &&
                     m["message"].get<std::string>().find(want.message) != std::string::npos;
        EXPECT_TRUE(found) << want.file << ": " << want.message << "\n" << run.out;
    }
    // Nothing is asked of the languages the story does not offer.
    for (const auto& m : messages)
        if (m["severity"] == "error") {
            EXPECT_EQ(m["message"].get<std::string>().find("\"_de\""), std::string::npos) << m;
        }
}

}  // namespace
}  // namespace dovra
