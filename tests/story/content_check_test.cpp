/*
 * Checks the content checker against a small good content folder and many damaged copies of it.
 * Each test works on its own temporary folder: the good files are copied in, a broken case may be
 * laid over them, and CheckContent then reads the folder through the global Resources root. Most
 * tests look for a message by file, line, severity and text, and a few run the built program to
 * check its output and exit status. The content root is process-wide, so it has to be set before a
 * check and reset afterwards.
 */
#include "story/content_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/resources.h"
#include "platform/xmljson.h"
#include "playback/action_manager.h"

namespace dovra {
namespace {
namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(DOVRA_FIXTURES) / "check";

// A fresh content folder per test: the good fixture, with one case's files laid over it.
class ContentCheck : public ::testing::Test {
protected:
    // This test's own copy of the content, which it may change freely. The files under kFixtures
    // are only copied from.
    fs::path dir;

    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("dovra_check_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        fs::copy(kFixtures / "good", dir, fs::copy_options::recursive);
        Resources::SetContentRoot(dir);
    }
    void TearDown() override {
        // The root is reset before the folder goes away, so Resources is not left pointing at a
        // deleted path.
        Resources::Reset();
        std::error_code ec;
        // The error_code overload reports a failure instead of throwing, so a file that can't be
        // deleted doesn't fail the test.
        fs::remove_all(dir, ec);
    }
    // Lays one broken case over the good content. A case folder needs only the files that differ,
    // and overwrite_existing is required because a plain copy reports an error when the target
    // file exists. Files that the case does not contain stay as they were.
    void Overlay(const std::string& brokenCase) {
        fs::copy(kFixtures / "broken" / brokenCase, dir,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // Joins all messages, one per line, for the text of a failed expectation.
    static std::string Dump(const CheckReport& report) {
        std::string all;
        for (const auto& m : report.messages) all += FormatCheckLine(m) + "\n";
        return all;
    }
};

TEST_F(ContentCheck, GoodContentHasNoMessages) {
    auto report = CheckContent();
    EXPECT_TRUE(report.messages.empty()) << Dump(report);
    EXPECT_EQ(FormatCheckSummary(report), "0 errors, 0 warnings");
}

TEST_F(ContentCheck, BrokenCases) {
    struct Case {
        const char* name;
        const char* file;
        int line;  // 0: any line
        // A part of the message is enough, so the wording around it may change without touching
        // the table.
        const char* text;
    };
    const char* book = "Dovra/XML/StoryBook.xml";
    const char* scene1 = "Dovra/XML/1/_usa/scene_1.xml";
    const char* scene2 = "Dovra/XML/1/_usa/scene_2.xml";
    const char* catalogue = "Dovra/XML/EditorCharacter.xml";
    const char* names = "Dovra/XML/ActorNames.xml";
    const char* ambience = "Dovra/XML/BackgroundSound.json";
    // To add a case, make a folder of this name under broken/ and give the line number as it
    // stands in the overlaid file. Rows that share a name repeat the whole check, once for each
    // expected message.
    const Case cases[] = {
        {"book_not_xml", book, 11, "XML is not well-formed"},
        {"scene_unknown_sound", scene1, 20, "unknown sound effect \"Fanfare\": no clip Audio/Effects/Fanfare"},
        {"scene_unknown_sound", scene1, 4, "unknown music \"Fog\": no clip Audio/Fog"},
        {"ambience_unknown_entries", ambience, 5, "unknown background \"Moon\" (not in XML/backgroundAll)"},
        {"ambience_unknown_entries", ambience, 8, "unknown ambience clip \"Gulls\": no AudioEffect/Gulls"},
        {"ambience_unknown_entries", ambience, 0, "volume 2.000000 is outside 0..1; clamped"},
        {"book_missing_attribute", book, 10, "<scene> has no \"sound\" attribute"},
        {"book_unknown_state", book, 3, "unknown chapter state \"Opened\""},
        {"book_name_not_number", book, 3, "chapter name \"one\" is not a number"},
        {"book_short_scene_name", book, 10, "scene name \"sc_2\" is shorter than six characters"},
        {"book_repeated_actor", book, 25, "a second actor named \"Narator\""},
        {"book_repeated_actor", scene1, 9, "actor \"Note\" is not in the actor table"},
        {"book_flag_not_number", book, 21, "\"isAnima2D\" of <actor> is not a number: \"yes\""},
        {"book_scene_leaves_root", book, 10, "would leave the content folder"},
        {"book_chapter_leaves_root", book, 12, "chapter name \"../2\" would leave the content folder"},
        {"book_promotion_without_links", book, 17, "promotion entry has no <linkgp>"},
        {"book_promotion_without_links", book, 17, "promotion entry has no <linkios>"},
        {"book_chapter_without_scenes", book, 12, "chapter \"2\" has no <scene>"},
        {"book_repeated_emotion", book, 19, "a second emotion \"Neutral\""},
        {"book_repeated_title", book, 15, "a second title for \"_usa\""},
        {"names_without_actors", names, 2, "has no <actors>"},
        {"names_repeated_language", names, 4, "a second display name for \"_usa\""},
        {"catalogue_repeated_id", catalogue, 6, "a second <clothes> with id \"0\""},
        {"catalogue_not_a_number", catalogue, 3, "\"red\" of <color> is not a number: \"ff\""},
        {"catalogue_missing_attribute", catalogue, 5, "<hair> has no \"isCrown\" attribute"},
        {"catalogue_unknown_body", catalogue, 6, "\"isAvatar\" must be 0 (Human), 1 (Ondrael) or 2 (Both)"},
        {"backgrounds_not_json", "Dovra/XML/backgroundAll.json", 0, "JSON is not well-formed"},
        {"language_table_short", "Dovra/XML/Language/Language_usa.xml", 0, "the table has 20 texts"},
        {"scene_not_xml", scene1, 5, "XML is not well-formed"},
        {"scene_unknown_item_type", scene1, 6, "unknown item type \"Response\""},
        {"scene_unknown_emotion", scene1, 8, "unknown emotion \"joy\""},
        {"scene_missing_response", scene1, 20, "answer names response 2, but the choice has 2 responses"},
        {"scene_response_not_a_number", scene1, 20, "\"idResponse\" of <answer> is not a number: \"one\""},
        {"scene_unknown_action", scene1, 4, "unknown action \"ShowChapterTitle\""},
        {"scene_actor_animation", scene1, 4, "unknown actor animation \"Dance\""},
        {"scene_actor_animation", scene1, 7, "the actor animation \"SMSopen\" doesn't play on \"Mira\""},
        {"scene_actor_not_in_table", scene1, 7, "actor \"Tobin\" is not in the actor table"},
        {"scene_rig_not_on_stage", scene2, 4, "actor \"Mira\" is not on stage"},
        {"scene_jump_nowhere", scene1, 20, "\"NextScene_3\" names no scene of chapter \"1\""},
        {"scene_empty_action", scene1, 20, "empty action in \"NextScene_2#\""},
        {"scene_missing_action_parameter", scene1, 20, "action \"SoundOn\" needs 1 parameter"},
        {"scene_missing_question", scene1, 11, "<storyItem type=\"Choices\"> has no <question>"},
        {"scene_missing_attribute", scene1, 8, "<line> has no \"actor\" attribute"},
        {"scene_final_begins_with_quest", scene2, 3, "a final scene must not begin with a ChoicesQuest"},
        {"scene_missing_in_language", book, 10, "scene \"scene_2\" has no file in Dovra/XML/1/_ar (_usa has one)"},
        {"scene_missing_in_language", book, 3, "chapter \"1\" has no title for \"_ar\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp and TearDown once for the whole test, not once per row, so they
        // are called by hand here. Without this the overlays would pile up and errors of earlier
        // rows would hide what the current one gives. The folder of the last row is removed by
        // GoogleTest's own TearDown.
        TearDown();
        SetUp();
        Overlay(c.name);
        auto report = CheckContent();
        bool found = false;
        for (const auto& m : report.messages)
            if (m.file == c.file && m.severity == CheckSeverity::Error && m.message.find(c.text) != std::string::npos &&
                (c.line == 0 || m.line == c.line))
                found = true;
        EXPECT_TRUE(found) << "want " << c.file << ":" << c.line << ": error: ..." << c.text << "\ngot:\n"
                           << Dump(report);
    }
}

// Marks an action as not played, for the length of one check, to get the warning.
TEST_F(ContentCheck, AnActionNotPlayedYetIsAWarning) {
    Overlay("scene_actor_animation");
    ActionManager::SetPlayedForTests("ChangeClothes", false);
    auto report = CheckContent();
    // The mark is process-wide, so it is put back straight after the check and before any
    // expectation. Tests that run later in the same process then see the action as played again.
    ActionManager::SetPlayedForTests("ChangeClothes", true);
    bool warned = false;
    for (const auto& m : report.messages)
        warned |= m.severity == CheckSeverity::Warning && m.line == 8 &&
                  m.message == "action \"ChangeClothes\" is not played yet";
    EXPECT_TRUE(warned) << Dump(report);
}

// Leftover content is reported as a warning, not an error. The test first looks for each expected
// message and then goes over all messages about these leftovers, so that a second one with a
// higher severity would fail too.
TEST_F(ContentCheck, UnusedContentIsAWarning) {
    Overlay("scene_missing_in_language");
    // A second language folder that the player can never choose, and a file no header names.
    fs::create_directories(dir / "Dovra/XML/1/_xx");
    // The copy is a readable scene file under a name the book does not list, so what is wrong with
    // it is only that nothing refers to it.
    fs::copy_file(dir / "Dovra/XML/1/_usa/scene_1.xml", dir / "Dovra/XML/1/_usa/scene_9.xml");
    auto report = CheckContent();
    EXPECT_TRUE(report.Has("Dovra/XML", "language folder \"_xx\" is not a language the player can choose"))
        << Dump(report);
    EXPECT_TRUE(report.Has("Dovra/XML/1/_usa/scene_9.xml", "has no scene \"scene_9\"")) << Dump(report);
    EXPECT_TRUE(report.Has("Dovra/XML/ActorNames.xml", "actor \"Mira\" has no display name for \"_ar\""))
        << Dump(report);
    // The overlay brings errors of its own, so the severity is checked only for messages about
    // _xx, scene_9 and the actor names.
    for (const auto& m : report.messages) {
        if (m.message.find("_xx") != std::string::npos || m.file.find("scene_9") != std::string::npos ||
            m.file == "Dovra/XML/ActorNames.xml") {
            EXPECT_EQ(m.severity, CheckSeverity::Warning) << FormatCheckLine(m);
        }
    }
}

// The _ar scene is compared with the _usa one by structure. The message quotes the first answer of
// both: it stores AnswerB in one, and jumps to scene 2 with a sound in the other.
TEST_F(ContentCheck, TranslationWithAnotherStructureIsAWarning) {
    Overlay("translation_differs");
    auto report = CheckContent();
    ASSERT_TRUE(report.Has("Dovra/XML/1/_ar/scene_1.xml",
                           "differs from the _usa version: \"answer 1 NextScene_AnswerB\" where it has \"answer 1 "
                           "NextScene_2#SoundOn_Gulls\""))
        << Dump(report);
    // A scene whose structure agrees must give no message, even though another scene of the same
    // language does.
    EXPECT_FALSE(report.Has("Dovra/XML/1/_ar/scene_2.xml", "differs")) << Dump(report);
    for (const auto& m : report.messages) {
        if (m.message.find("differs") != std::string::npos) {
            EXPECT_EQ(m.line, 20);
        }
    }
}

// Works in two passes, because a missing book hides its scenes. The first pass reports the four
// table files, the second the scene file.
TEST_F(ContentCheck, MissingFilesAreErrors) {
    for (const char* file : {"Dovra/XML/StoryBook.xml", "Dovra/XML/ActorNames.xml", "Dovra/XML/EditorCharacter.xml",
                             "Dovra/XML/backgroundAll.json", "Dovra/XML/1/_usa/scene_2.xml"})
        fs::remove(dir / file);
    auto report = CheckContent();
    for (const char* file : {"Dovra/XML/StoryBook.xml", "Dovra/XML/ActorNames.xml", "Dovra/XML/EditorCharacter.xml",
                             "Dovra/XML/backgroundAll.json"})
        EXPECT_TRUE(report.Has(file, "missing")) << file << "\n" << Dump(report);
    // The book was removed too, so no scene is known; with the book back, the scene file is missed.
    fs::copy_file(kFixtures / "good/Dovra/XML/StoryBook.xml", dir / "Dovra/XML/StoryBook.xml");
    // The second check reads the folder again and sees the restored book, while scene_2.xml is
    // still gone. The message is placed on the book, at the file that names the scene.
    report = CheckContent();
    EXPECT_TRUE(report.Has("Dovra/XML/StoryBook.xml", "scene \"scene_2\" of chapter \"1\" has no scene file"))
        << Dump(report);
}

TEST_F(ContentCheck, JumpThatALaterChapterStartsFromIsAccepted) {
    // "8b" stored in "scene_7" names no scene of its chapter: it ends the chapter on purpose,
    // and chapter "3" then begins at its second scene.
    Overlay("start_rule_jump");
    auto report = CheckContent();
    // Warnings are allowed here; only the error count must be zero. The next expectation then
    // makes sure that the jump itself gets no message of either kind.
    EXPECT_EQ(report.ErrorCount(), 0u) << Dump(report);
    EXPECT_FALSE(report.Has("Dovra/XML/1/_usa/scene_7.xml", "NextScene_8b")) << Dump(report);
}

// Fixes the exact text that people and tools read: file, line, severity and message, separated by
// colons. The summary uses the singular for one, "1 error", and the plural for zero, "0 warnings".
TEST_F(ContentCheck, FormatsLinesAndJson) {
    Overlay("scene_unknown_emotion");
    auto report = CheckContent();
    // An ASSERT, because the next lines read messages[0], which does not exist in an empty report.
    ASSERT_EQ(report.ErrorCount(), 1u) << Dump(report);
    EXPECT_EQ(FormatCheckLine(report.messages[0]),
              "Dovra/XML/1/_usa/scene_1.xml:8: error: unknown emotion \"joy\" (Neutral, Joy, Sad, Angry, Surprise, "
              "Contempt, Laugh, Fear or Cry)");
    EXPECT_EQ(FormatCheckSummary(report), "1 error, 0 warnings");
    auto json = ParseJson(FormatCheckJson(report), "check", true);
    // The JSON form is an array with one object per message. Its line is a number, while the
    // severity is a word.
    ASSERT_TRUE(json && json->is_array() && json->size() == 1);
    EXPECT_EQ((*json)[0]["file"], "Dovra/XML/1/_usa/scene_1.xml");
    EXPECT_EQ((*json)[0]["line"], 8);
    EXPECT_EQ((*json)[0]["severity"], "error");
}

// Runs the program and returns its exit status and standard output.
std::pair<int, std::string> RunDovra(const std::string& args) {
    // The binary's path is quoted here, but args goes to the shell as it is, so callers must quote
    // their own paths. Standard error is dropped, which leaves only the report in the result.
    std::string command = std::string("\"") + DOVRA_BINARY + "\" " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that can't be opened gives status -1, which no normal exit can give, so the caller's
    // check of the status fails.
    if (!pipe) return {-1, ""};
    std::string out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // pclose waits for the program and returns a wait status, not the exit code. An exit with 1
    // has to be unpacked with WEXITSTATUS, and a program ended by a signal has no exit code and
    // becomes -1.
    int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs the real program on the content it ships with, so a fault in that content fails the test
// run. Warnings don't matter: only the status 0 and "0 errors" are checked. The data folder lies
// inside the temporary one and is deleted with it.
TEST_F(ContentCheck, BundledContentPasses) {
    auto data = dir / "data";
    auto [status, out] =
        RunDovra("--content \"" + std::string(DOVRA_DEFAULT_CONTENT) + "\" --data-dir \"" + data.string() + "\" check");
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("0 errors"), std::string::npos) << out;
}

// One error must give exit status 1 in both the text form and the JSON form, so that scripts can
// rely on the status whichever output they ask for.
TEST_F(ContentCheck, ProgramReportsErrorsWithExitStatusOne) {
    Overlay("scene_unknown_action");
    auto data = dir / "data";
    auto base = "--content \"" + dir.string() + "\" --data-dir \"" + data.string() + "\" check";
    auto [status, out] = RunDovra(base);
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("Dovra/XML/1/_usa/scene_1.xml:4: error: unknown action \"ShowChapterTitle\"\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("1 error, 0 warnings\n"), std::string::npos) << out;

    auto [jsonStatus, jsonOut] = RunDovra(base + " --json");
    EXPECT_EQ(jsonStatus, 1);
    // All of standard output is handed to the parser, so with --json the program must not print
    // its summary line there.
    auto json = ParseJson(jsonOut, "output", true);
    ASSERT_TRUE(json && json->is_array()) << jsonOut;
    ASSERT_EQ(json->size(), 1u);
    EXPECT_EQ((*json)[0]["line"], 4);
}

}  // namespace
}  // namespace dovra
