// The layout check of `dovra check` and `dovra tour`'s contact sheet, through the program: each
// fault planted in a copy of the bundled content is reported at the file and line it comes
// from, and the tour of a one-scene story draws one picture per state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "platform/xmljson.h"
#include "story_copy.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::CopyWithFirstScene;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

void Replace(const fs::path& file, const std::string& from, const std::string& to, const std::string& after = "") {
    std::string text = ReadAll(file);
    size_t start = after.empty() ? 0 : text.find(after);
    ASSERT_NE(start, std::string::npos) << after;
    auto at = text.find(from, start);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

// The 1-based line of `file` holding `needle` (after `after`, when given).
int LineOf(const fs::path& file, const std::string& needle, const std::string& after = "") {
    std::string text = ReadAll(file);
    size_t at = text.find(needle, after.empty() ? 0 : text.find(after));
    return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + long(at), '\n'));
}

TEST(LayoutCheck, ReportsEachPlantedFaultAtItsSource) {
    TempFolder home;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path dovra = content / "Dovra";
    const fs::path french = dovra / "XML/Language/Language_fr.xml";
    const fs::path book = dovra / "XML/StoryBook.xml";
    const fs::path menu = dovra / "Screens/MainMenu.json";
    const fs::path end = dovra / "Screens/EndMenu.json";
    // A translation too long for its label; a button shrunk below a finger; a label moved
    // onto another; an emotion without its face, one without a mouth layer, one whose eyes
    // layer animates nothing.
    Replace(french, ">Choisir un nom<", ">Choisirunnomdejoueuseoudejoueurpourlhistoire<");
    Replace(menu, "\"rect\": {\"size\": [200, 200]}", "\"rect\": {\"size\": [90, 90]}", "\"name\": \"OptionsBtn\"");
    Replace(end, "\"position\": [0, 740]", "\"position\": [0, -580]", "\"name\": \"TextChapterFinished\"");
    const std::string mira = "<actor name=\"Mira\" ";
    Replace(book,
            "<emotion name=\"Joy\">\n      <layer name=\"Eyes_Open\"/>\n      <layer name=\"Brows_Up\"/>\n      "
            "<layer name=\"Mouth_Smile\"/>\n    </emotion>\n    ",
            "", mira);
    Replace(book, "<layer name=\"Mouth_Frown\"/>", "", mira);
    // And a layer that animates an object the rig lacks: Mira's narrowed eyes show nothing.
    const fs::path rig = dovra / "Animators/Rig_Mira.json";
    std::string rigText = ReadAll(rig);
    rigText = std::regex_replace(rigText, std::regex("\"Head/Eyes_Narrow\""), "\"Head/Eyes_Nowhere\"");
    std::ofstream(rig, std::ios::trunc) << rigText;

    auto run = RunDovra(home.path, {"--content", content.string(), "check"});
    EXPECT_EQ(run.exitCode, 1);
    struct Case {
        const char* fault;
        std::string where;  // FILE:LINE
        std::string what;
    };
    const std::string frenchFile = "Dovra/XML/Language/Language_fr.xml:";
    for (const Case& c : {
             Case{"overflowing translation", frenchFile + std::to_string(LineOf(french, "name=\"setName\"")),
                  "Canvas/Options/Panel/SetName/Text: the text \"Choisirunnomdejoueuseoudejoueurpourlhist…\" is cut"},
             Case{"too small button",
                  "Dovra/Screens/MainMenu.json:" + std::to_string(LineOf(menu, "\"name\": \"OptionsBtn\"")),
                  "Canvas/MainMenu/OptionsBtn: the tap target is 90×90 px, smaller than 132 px"},
             Case{"emotion without its face",
                  "Dovra/XML/StoryBook.xml:" + std::to_string(LineOf(book, mira)),
                  "the face of Mira has no layers for the emotion Joy"},
             Case{"emotion whose eyes draw nothing",
                  "Dovra/XML/StoryBook.xml:" + std::to_string(LineOf(book, "<emotion name=\"Angry\">", mira)),
                  "the face of Mira in Angry draws no Eyes on the story screen"},
             Case{"emotion without a mouth",
                  "Dovra/XML/StoryBook.xml:" + std::to_string(LineOf(book, "<emotion name=\"Sad\">", mira)),
                  "the face of Mira in Sad has no Mouth layer"},
         }) {
        SCOPED_TRACE(c.fault);
        EXPECT_NE(run.out.find(c.where + ": error: layout: "), std::string::npos) << c.where << '\n' << run.out;
        std::regex line(std::regex_replace(c.where, std::regex(R"([.*+?()\[\]])"), R"(\$&)") +
                        ": error: layout: [^\n]*" +
                        std::regex_replace(c.what, std::regex(R"([.*+?()\[\]])"), R"(\$&)"));
        EXPECT_TRUE(std::regex_search(run.out, line)) << c.what << '\n' << run.out;
    }
    // The moved label runs into "more games": reported at a line of the file its text comes from.
    std::smatch overlap;
    EXPECT_TRUE(std::regex_search(
        run.out, overlap,
        std::regex(R"((Dovra/[^\n:]+):([0-9]+): error: layout: Canvas/MainMenu/TextMoreGames[^\n]* overlaps the text "Chapter complete!")")))
        << run.out;
    if (!overlap.empty()) {
        EXPECT_NE(overlap[2], "0");
    }

    // --json marks each of them as a layout fault.
    auto json = RunDovra(home.path, {"--content", content.string(), "check", "--json"});
    auto list = Json::parse(json.out);
    size_t layout = 0;
    for (const auto& m : list)
        if (m.value("kind", "") == "layout") ++layout;
    EXPECT_GE(layout, 5u);

    // Without the layout check the same content reports only the rest: the face faults the
    // story book's reader finds, none of the drawn ones.
    auto quick = RunDovra(home.path, {"--content", content.string(), "check", "--no-layout"});
    EXPECT_EQ(quick.out.find(": error: layout: "), std::string::npos) << quick.out;
    EXPECT_NE(quick.out.find("actor \"Mira\" has no layers for the emotion \"Joy\""), std::string::npos)
        << quick.out;
}

TEST(Tour, WritesOnePictureAndOneSheetEntryPerState) {
    TempFolder home;
    fs::path content = CopyWithFirstScene(home, testing::kAppFixtures / "tour_scene.xml");
    // One chapter only: the others are cut from the book.
    fs::path book = content / "Dovra/XML/StoryBook.xml";
    std::string text = ReadAll(book);
    size_t from = text.find("<chapter name=\"2\"");
    const std::string last = "</chapter>";
    text.erase(from, text.rfind(last) + last.size() - from);
    std::ofstream(book, std::ios::trunc) << text;

    fs::path out = home / "tour";
    auto run = RunDovra(home.path, {"--content", content.string(), "tour", "--out", out.string(), "--lang", "_usa",
                                    "--size", "108x192"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string sheet = ReadAll(out / "index.html");
    std::regex entry(R"re(<figure><a href="([^"]+)"><img loading="lazy" src="[^"]+" alt="[^"]*"></a><figcaption>([^<]+)</figcaption>)re");
    std::set<std::string> names, files;
    size_t entries = 0;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), entry); it != std::sregex_iterator(); ++it) {
        ++entries;
        files.insert((*it)[1]);
        names.insert((*it)[2]);
        EXPECT_TRUE(fs::exists(out / (*it)[1].str())) << (*it)[1];
    }
    EXPECT_EQ(names.size(), entries) << "a state twice";
    EXPECT_EQ(files.size(), entries);
    size_t pictures = 0;
    for (const auto& f : fs::directory_iterator(out)) pictures += f.path().extension() == ".png";
    EXPECT_EQ(pictures, entries);
    // The story's states, counted as `dovra shot --line` counts them: the narration, the
    // question, the choice with its answers up, each answer's line.
    for (const char* state : {"chapter 1 · scene_1 · line 1 · _usa", "chapter 1 · scene_1 · line 2 · _usa",
                              "chapter 1 · scene_1 · line 3 · choice · _usa", "chapter 1 · scene_1 · line 4 · _usa",
                              "chapter 1 · scene_1 · line 4 (answer 2) · _usa",
                              "MainMenu · _usa", "MainMenu · first run · _usa", "EndMenu · _usa"})
        EXPECT_TRUE(names.count(state)) << state << '\n' << sheet;
    EXPECT_NE(run.out.find(std::to_string(entries) + " states drawn"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace dovra
