// Content and stored values made to hurt: nesting deep enough to exhaust the stack, files,
// texts and chapters past the readers' limits, control characters, links out of the content
// folder, and stored positions the story doesn't have. Each is one clear error line (or a
// checker message), and the story goes on with what could be read.
#include <gtest/gtest.h>

#include <unistd.h>

#include "../platform/run_dovra.h"
#include "platform/xmljson.h"
#include "story/content_check.h"
#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

namespace fs = std::filesystem;

std::string Nested(const std::string& open, const std::string& close, int depth, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

class HostileContent : public StoryWorld {
protected:
    // A copy of the fixture story the test may spoil.
    fs::path SpoiltCopy() {
        fs::path root = OwnContent();
        fs::copy(kStoryFixture / "Dovra", root / "Dovra",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return root;
    }
    static std::vector<std::string> CheckLines() {
        std::vector<std::string> lines;
        for (const auto& m : CheckContent().messages) lines.push_back(FormatCheckLine(m));
        return lines;
    }
    static bool AnyContains(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

// 20,000 nested elements (or arrays) used to overflow the checker's stack. Every parse now
// refuses nesting past the limit with one line naming the file; at the limit it reads.
TEST_F(HostileContent, NestingPastTheLimitIsOneErrorNamingTheFile) {
    struct Case {
        std::string text;
        bool ok;
    };
    const std::string deep = Nested("<b>", "</b>", 20000, "x");
    for (const auto& c :
         {Case{"<scene>" + deep + "</scene>", false}, Case{Nested("<b>", "</b>", kMaxNestingDepth), true},
          Case{Nested("<b>", "</b>", kMaxNestingDepth + 1), false}, Case{"<a><!-- <b><b><b> --></a>", true}}) {
        Log::ClearCapture();
        XmlDoc doc;
        ParseXml(doc, c.text, "Dovra/XML/1/_eng/scene_1");
        EXPECT_EQ(doc.ok, c.ok) << c.text.size();
        EXPECT_EQ(Log::CountErrors(), c.ok ? 0 : 1);
        if (!c.ok) {
            EXPECT_TRUE(doc.error.starts_with("Dovra/XML/1/_eng/scene_1: XML error at byte ")) << doc.error;
            EXPECT_FALSE(doc.doc.first_child()) << "nothing of a refused document is walked";
        }
    }
    struct JsonCase {
        std::string text;
        bool ok;
    };
    for (const auto& c : {JsonCase{Nested("[", "]", 20000), false}, JsonCase{Nested("[", "]", kMaxNestingDepth), true},
                          JsonCase{Nested("{\"a\":", "}", kMaxNestingDepth + 1, "1"), false},
                          JsonCase{"{\"s\": \"[[[[\\\"[[[[\"}", true}}) {
        Log::ClearCapture();
        EXPECT_EQ(ParseJson(c.text, "Dovra/Screens/scene_Template").has_value(), c.ok) << c.text.substr(0, 40);
        EXPECT_EQ(Log::CountErrors(), c.ok ? 0 : 1);
    }
}

TEST_F(HostileContent, DeepSceneIsReportedByCheckAndInspectWithoutACrash) {
    fs::path root = SpoiltCopy();
    Write("Dovra/XML/1/_eng/scene_2.xml", "<scene><storyItem type=\"Narator\">" +
                                              Nested("<storyItem type=\"Narator\">", "</storyItem>", 20000) +
                                              "</storyItem></scene>");
    TempFolder home;
    auto check = RunDovra(home.path, {"--content", root.string(), "check"});
    EXPECT_EQ(check.exitCode, 1) << check.err;
    EXPECT_NE(
        check.out.find(
            "Dovra/XML/1/_eng/scene_2.xml:1: error: XML is not well-formed: elements nested deeper than 100 levels"),
        std::string::npos)
        << check.out;
    auto inspect =
        RunDovra(home.path, {"--content", root.string(), "inspect", "scene", "1", "scene_2", "--lang", "_eng"});
    EXPECT_EQ(inspect.exitCode, 1);
    EXPECT_NE(
        inspect.err.find("Dovra/XML/1/_eng/scene_2: XML error at byte 2581: elements nested deeper than 100 levels"),
        std::string::npos)
        << inspect.err;
}

// The largest file, the longest text and the most scenes a chapter may have: past each, one
// error line; what is inside the limit is read as usual.
TEST_F(HostileContent, FileTextAndSceneLimits) {
    SpoiltCopy();
    // A text past the limit is cut at a character boundary ("é" is two bytes).
    std::string longText = "a";  // then one byte too many, and the limit falls inside an "é"
    for (size_t i = 0; i < Parser::kMaxTextBytes; i += 2) longText += "é";
    Write("Dovra/XML/1/_eng/scene_2.xml",
          "<scene><storyItem type=\"Narator\"><line actor=\"Narator\" emotion=\"Neutral\">" + longText +
              "</line></storyItem></scene>");
    StoryBook& book = BuildBook();
    StoryScene& scene = book.listChapter[0].listStoryScene[1];
    Log::ClearCapture();
    Parser::ReadXMLScene(scene);
    ASSERT_EQ(scene.listStoryItems.size(), 1u);
    const auto& text = static_cast<StoryLine&>(*scene.listStoryItems[0]).listLines[0].textLine;
    EXPECT_EQ(text.size(), Parser::kMaxTextBytes - 1);
    EXPECT_EQ(text, longText.substr(0, Parser::kMaxTextBytes - 1));
    ASSERT_EQ(Log::CountErrors(), 1);
    EXPECT_TRUE(Log::LastError().starts_with("Dovra/XML/1/_eng/scene_2: a text of 65537 bytes")) << Log::LastError();
    EXPECT_TRUE(AnyContains(CheckLines(), "scene_2.xml:1: error: a text of 65537 bytes; the story cuts it to 65536"));

    // A file past the size limit is not read at all.
    {
        std::ofstream big(Resources::ContentRoot() / "Dovra/XML/ActorNames.xml", std::ios::binary | std::ios::trunc);
        std::string chunk(1 << 20, ' ');
        for (uintmax_t i = 0; i <= kMaxReadFileBytes >> 20; ++i) big << chunk;
    }
    Log::ClearCapture();
    Parser::ReadActorNames();
    EXPECT_TRUE(Session::Current().globals.actorNamesByLang->empty());
    ASSERT_GE(Log::CountErrors(), 1);
    EXPECT_NE(Log::Captured()[0].message.find("more than the 16777216 a file may have"), std::string::npos)
        << Log::Captured()[0].message;
    EXPECT_TRUE(AnyContains(CheckLines(), "Dovra/XML/ActorNames.xml:0: error: file is not read: it has"));

    // A chapter keeps its first scenes up to the limit.
    std::string scenes;
    for (size_t i = 0; i <= Parser::kMaxScenesPerChapter; ++i)
        scenes += "<scene name=\"scene_" + std::to_string(i) +
                  "\" isAvatar=\"0\" background=\"Hall\" side=\"L\" sound=\"S\" isEditAvatar=\"0\"/>";
    Write("Dovra/XML/StoryBook.xml",
          "<story><chapter name=\"1\" state=\"Unlock\"><nameLanguages/>" + scenes + "</chapter></story>");
    Log::ClearCapture();
    StoryBook& many = BuildBook();
    EXPECT_EQ(many.listChapter[0].listStoryScene.size(), Parser::kMaxScenesPerChapter);
    EXPECT_TRUE(Log::HasError("Dovra/XML/StoryBook: chapter \"1\" has more than 10000 scenes; the rest are not read"));
}

// Escape sequences in a text would retitle or recolour the player's terminal; the checker
// points at each with its line.
TEST_F(HostileContent, CheckerWarnsAboutControlCharacters) {
    SpoiltCopy();
    Write(
        "Dovra/XML/1/_eng/scene_2.xml",
        "<scene>\n<storyItem type=\"Narator\">\n<line actor=\"Narator\" emotion=\"Neutral\">Calm\nthen "
        "&#27;]2;TITLE&#7;</line>\n"
        "<line actor=\"Narator\" emotion=\"Neutral\" action=\"Shake_&#27;[31m\">Tab\tand line feeds are fine\n</line>\n"
        "<line actor=\"Narator\" emotion=\"Neutral\">C1 \xC2\x9B"
        "31m</line>\n</storyItem>\n</scene>\n");
    auto lines = CheckLines();
    std::vector<std::string> control;
    for (const auto& l : lines)
        if (l.find("control character") != std::string::npos) control.push_back(l);
    EXPECT_EQ(control,
              (std::vector<std::string>{
                  "Dovra/XML/1/_eng/scene_2.xml:4: warning: the text of <line> contains the control character "
                  "U+001B; it is not shown, and never sent to a terminal",
                  "Dovra/XML/1/_eng/scene_2.xml:5: warning: attribute \"action\" of <line> contains the control "
                  "character U+001B; it is not shown, and never sent to a terminal",
                  "Dovra/XML/1/_eng/scene_2.xml:7: warning: the text of <line> contains the control character "
                  "U+009B; it is not shown, and never sent to a terminal"}));
}

// A link inside the content folder that leads out of it is refused like "..": the resolved
// path must stay inside too. Links that stay inside work.
TEST_F(HostileContent, LinksOutOfTheContentFolderAreRefused) {
    fs::path root = SpoiltCopy();
    TempFolder outside;
    std::ofstream(outside / "secret.xml")
        << "<actors><actors><actor name=\"Mira\"><lang langauge=\"_eng\">Leaked</lang></actor></actors></actors>";
    fs::remove(root / "Dovra/XML/ActorNames.xml");
    fs::create_symlink(outside / "secret.xml", root / "Dovra/XML/ActorNames.xml");
    fs::create_directory_symlink(outside.path, root / "Dovra/XML/Language");
    fs::create_symlink(root / "Dovra/XML/EditorCharacter.xml", root / "Dovra/XML/Inside.xml");

    Log::ClearCapture();
    EXPECT_FALSE(Resources::LoadText("Dovra/XML/ActorNames"));
    EXPECT_FALSE(Resources::Exists("Dovra/XML/ActorNames", ".xml"));
    EXPECT_TRUE(Resources::ListFolder("Dovra/XML/Language").empty());
    EXPECT_TRUE(Resources::LoadText("Dovra/XML/Inside")) << "a link that stays inside is followed";
    EXPECT_EQ(Log::CountErrors(), 2);
    EXPECT_TRUE(
        Log::Captured()[0].message.ends_with("ActorNames.xml: it is a link that leads outside the content folder"))
        << Log::Captured()[0].message;

    Parser::ReadActorNames();
    EXPECT_TRUE(Session::Current().globals.actorNamesByLang->empty());
    EXPECT_TRUE(AnyContains(CheckLines(),
                            "Dovra/XML/ActorNames.xml:0: error: file is not read: it is a link that leads "
                            "outside the content folder"));
}

// A stored position the story doesn't have starts its chapter again (one error line, the
// reset stored), instead of counting the chapter as finished or refusing to play.
TEST_F(HostileContent, StoredPositionOutsideTheStoryRestartsTheChapter) {
    struct Case {
        int chapter, scene, item, line, answer;
        int wantChapter;
        bool reset;
    };
    for (auto c : {Case{0, 99, 0, 0, -1, 0, true}, Case{1, -3, 0, 0, -1, 1, true}, Case{0, 1, 50, 0, -1, 0, true},
                   Case{0, 0, 2, 9, -1, 0, true}, Case{0, 0, 2, 0, 7, 0, true}, Case{0, 0, -1, 0, -1, 0, true},
                   Case{7, 0, 0, 0, -1, 0, true}, Case{0, 1, 0, 0, -1, 0, false}, Case{0, 0, 1, 1, -1, 0, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.chapter << "/" << c.scene << "/" << c.item << "/" << c.line << "/" << c.answer);
        Prefs::DeleteAll();
        Prefs::SetInt("currentChapter", c.chapter);
        Prefs::SetInt("currentScene", c.scene);
        Prefs::SetInt("currentStoryItem", c.item);
        Prefs::SetInt("currentLine", c.line);
        Prefs::SetInt("currentAnswer", c.answer);
        Log::ClearCapture();
        StoryBook& book = BuildBook();
        book.ReadCurrentScene();
        int resets = 0;
        for (const auto& m : Messages(LogLevel::Error)) resets += m.starts_with("The stored story position (");
        EXPECT_EQ(resets, c.reset ? 1 : 0);
        EXPECT_EQ(book.PeekCurrentChapter(), c.wantChapter);
        if (c.reset) {
            EXPECT_EQ(book.GetCurrentNumOfStoryItem(), 0);
            EXPECT_EQ(book.GetCurrentNumOfLine(), 0);
            EXPECT_EQ(Prefs::GetInt("currentScene", -1), 0) << "the reset is stored";
            EXPECT_EQ(Prefs::GetInt("currentChapter", -1), c.wantChapter);
        }
        EXPECT_NE(book.GetCurrentLine(), nullptr) << "the story goes on";
    }
}

}  // namespace
}  // namespace dovra::testing
