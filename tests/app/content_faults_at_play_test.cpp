// What the story needs and the content lacks, met while it plays: the line is shown (or
// the effect left out) and the story goes on, with one English line naming the file and line
// that needs it and what to add, beside the log line the code always wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra {
namespace {

using testing::ProgramRun;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;
namespace fs = std::filesystem;

// Each test copies the bundled content into a temporary folder, edits the copy so that one thing
// the story needs is missing, and runs the real program on chapter one with that copy and a data
// folder of its own. The edits must come before the run, since the program is a separate process
// that sees only what is on disk. Results are read from outside: the exit code, the story text on
// standard output, the error lines on standard error and, for auto-play, the transcript file. The
// edits are plain text replacements, so they depend on the exact wording and indentation of the
// bundled XML.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    size_t at = text.find(from);
    // A failed ASSERT returns from this helper only, leaving the file as it was; the calling test
    // carries on and its later checks fail as well.
    ASSERT_NE(at, std::string::npos) << file << ": " << from;
    text.replace(at, from.size(), to);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(file, std::ios::trunc) << text;
}

// Replaces the value of `attribute` in scene_1's header of the story book.
void SetSceneOneHeader(const fs::path& book, const std::string& attribute, const std::string& value) {
    std::string text = ReadAll(book);
    size_t header = text.find("<scene name=\"scene_1\"");
    // Searching from the header skips the same attribute on earlier elements. The 2 steps over the
    // equals sign and the opening quote: for "sound" the value starts 5 + 2 = 7 characters after
    // the match.
    size_t from = text.find(attribute + "=\"", header) + attribute.size() + 2;
    text.replace(from, text.find('"', from) - from, value);
    std::ofstream(book, std::ios::trunc) << text;
}

// The start of a line in scene_1.xml, cut off in mid-sentence. Whatever replaces it must end in
// "Smell that" too, so that the rest of the line still follows and "Smell that, Pip!" can be found
// in the output.
constexpr const char* kSmell = "<line actor=\"Me\" emotion=\"Joy\">Smell that";

TEST(ContentFaultsAtPlay, TheStoryGoesOnAndTheLogSaysWhereAndWhatToAdd) {
    struct Case {
        const char* what;
        // Gets the Dovra/XML folder of the case's own copy.
        std::function<void(const fs::path& xml)> edit;
        const char* place;  // the FILE:LINE the English line starts with
        const char* says;
        const char* fixedLine;  // the log line kept beside it
        // Must be large enough to get past the faulty line and on to "There you are!"; a fault
        // further into the scene needs more.
        int lines = 5;          // the lines played
    };
    const Case cases[] = {
        {"a speaker without a panel on the story screen",
         [](const fs::path& xml) {
             // Oren gets an actor entry with an existing texture here and a display name below, so
             // the missing panel is the only thing left to report.
             Replace(xml / "StoryBook.xml", "  <actor name=\"Narator\"",
                     "  <actor name=\"Oren\" texture=\"actor_tobin\" isAnima2D=\"0\" isTextOnMe=\"1\"/>\n  <actor "
                     "name=\"Narator\"");
             Replace(xml / "ActorNames.xml", "    <actor name=\"Narator\">",
                     "    <actor name=\"Oren\"><lang langauge=\"_usa\">Oren</lang></actor>\n    <actor name=\"Narator\">");
             Replace(xml / "1/_usa/scene_1.xml", kSmell,
                     "<line actor=\"Oren\" emotion=\"Neutral\">Ahoy.</line>\n    " + std::string(kSmell));
         },
         "Dovra/XML/1/_usa/scene_1.xml:8",
         "actor \"Oren\" has no panel on the story screen: add an object \"Actor_Oren\" under \"Canvas/Panel/Talk\" in "
         "Dovra/Screens/scene_Template.json",
         "Ne postoji actor : -Oren-"},
        {"a phone conversation that names no phone",
         [](const fs::path& xml) {
             // The message quotes only the first name after the action, "Tobni".
             Replace(xml / "1/_usa/scene_1.xml", kSmell,
                     "<line actor=\"Me\" emotion=\"Joy\" action=\"SMSConversation_Tobni_Tobin\">Smell that");
         },
         "Dovra/XML/1/_usa/scene_1.xml:8", "the phone conversation \"Tobni\" names no phone",
         "Nema PhoneSMSConversation u Canvas/Panel/Talk/Actor_Tobni"},
        {"an unknown sound effect",
         [](const fs::path& xml) {
             Replace(xml / "1/_usa/scene_1.xml", kSmell,
                     "<line actor=\"Me\" emotion=\"Joy\" action=\"SoundOn_Nope\">Smell that");
         },
         "Dovra/XML/1/_usa/scene_1.xml:8", "unknown sound effect \"Nope\": add Audio/Effects/Nope.ogg",
         "Ne postoji akcija za SoundAction_Nope"},
        {"a moment that is no number",
         [](const fs::path& xml) {
             Replace(xml / "1/_usa/scene_1.xml", kSmell,
                     "<line actor=\"Me\" emotion=\"Joy\" action=\"Moment_Nope\">Smell that");
         },
         "Dovra/XML/1/_usa/scene_1.xml:8", "\"Moment_Nope\" names no moment",
         "Input string was not in a correct format: \"Nope\""},
        {"a scene's music that does not exist",
         [](const fs::path& xml) { SetSceneOneHeader(xml / "StoryBook.xml", "sound", "Nope"); },
         "Dovra/XML/StoryBook.xml:26", "the music \"Nope\" of scene \"scene_1\" does not exist: add Audio/Nope.ogg",
         "Canvas: no audio clip \"Dovra/Audio/Nope\""},
        {"a background the catalogue lacks",
         [](const fs::path& xml) { SetSceneOneHeader(xml / "StoryBook.xml", "background", "Nope"); },
         "Dovra/XML/StoryBook.xml:26",
         "background \"Nope\" is not in the background catalogue: add it to Dovra/XML/backgroundAll.json",
         "LoadBackground: \"Nope\" is not in the background table"},
        {"an actor animation the speaker doesn't hold",
         [](const fs::path& xml) {
             Replace(xml / "1/_usa/scene_1.xml", kSmell,
                     "<line actor=\"Me\" emotion=\"Joy\" action=\"AnimationActor_Money\">Smell that");
         },
         "Dovra/XML/1/_usa/scene_1.xml:8", "the actor animation \"Money\" doesn't play on \"Me\"",
         "Neodgovarajuci format funkcije : Money - za Glumca: Me"},
        {"a speaker without a name in the language played",
         [](const fs::path& xml) {
             // The search text spans a line break, so the indentation has to match exactly. The
             // actor itself stays listed; only its "_usa" name goes.
             Replace(xml / "ActorNames.xml", "<actor name=\"Note\">\n      <lang langauge=\"_usa\">Note</lang>",
                     "<actor name=\"Note\">");
         },
         "Dovra/XML/1/_usa/scene_1.xml:21",
         "actor \"Note\" has no display name for \"_usa\": add <lang langauge=\"_usa\">NAME</lang> to its entry in "
         "Dovra/XML/ActorNames.xml",
         "GLUMAC GRESAN: Note! With emotion: Neutral", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps one case's edits and saved data out of the next.
        TempFolder home;
        fs::path content = home / "content";
        fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
        c.edit(content / "Dovra/XML");
        // One Enter for each line played, then q to leave: with 5 lines the input is five empty
        // lines followed by "q".
        std::string keys = std::string(size_t(c.lines), '\n') + "q\n";
        ProgramRun run = RunDovra(home.path,
                                  {"--content", content.string(), "--data-dir", (home / "data").string(), "play",
                                   "--terminal", "--chapter", "1"},
                                  &keys);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The story went on past the line to the ones after it.
        EXPECT_NE(run.out.find("Smell that, Pip!"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("There you are!"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("can't go on"), std::string::npos) << run.out;
        // Place and message are joined as the program prints them, for example "ERROR
        // Dovra/XML/1/_usa/scene_1.xml:8: unknown sound effect "Nope": add
        // Audio/Effects/Nope.ogg".
        EXPECT_NE(run.err.find("ERROR " + std::string(c.place) + ": " + c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.fixedLine), std::string::npos) << run.err;
    }
}

// The speaker without a panel is read under its name plate, on the screen and in the
// auto-play transcript, by the testers as by a player.
TEST(ContentFaultsAtPlay, ASpeakerWithoutAPanelIsShownInTheCommonTextPanel) {
    TempFolder home;
    fs::path content = home / "content";
    fs::copy(DOVRA_DEFAULT_CONTENT, content, fs::copy_options::recursive);
    fs::path xml = content / "Dovra/XML";
    Replace(xml / "StoryBook.xml", "  <actor name=\"Narator\"",
            "  <actor name=\"Oren\" texture=\"actor_tobin\" isAnima2D=\"0\" isTextOnMe=\"1\"/>\n  <actor name=\"Narator\"");
    Replace(xml / "ActorNames.xml", "    <actor name=\"Narator\">",
            "    <actor name=\"Oren\"><lang langauge=\"_usa\">Oren</lang></actor>\n    <actor name=\"Narator\">");
    // Ahoy comes just before the first "Smell that" line, so a few Enters are enough to reach it.
    Replace(xml / "1/_usa/scene_1.xml", kSmell, "<line actor=\"Oren\" emotion=\"Neutral\">Ahoy.</line>\n    " + std::string(kSmell));
    std::string keys = "\n\n\nq\n";
    ProgramRun play = RunDovra(home.path,
                               {"--content", content.string(), "--data-dir", (home / "play").string(), "play",
                                "--terminal", "--chapter", "1"},
                               &keys);
    // On the terminal, the name plate and the text appear as one string.
    EXPECT_NE(play.out.find("Oren: Ahoy."), std::string::npos) << play.out;
    for (const char* tester : {"SelfDrive1", "SelfDrive2"}) {
        SCOPED_TRACE(tester);
        // Each tester has its own transcript and data folder, so the second starts without the
        // first one's progress.
        fs::path transcript = home / (std::string(tester) + ".jsonl");
        ProgramRun run = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / tester).string(),
                                              "autoplay", "--name", tester, "--chapter", "1", "--transcript",
                                              transcript.string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::string lines = ReadAll(transcript);
        // Name and text are looked for separately, anywhere in the transcript.
        EXPECT_NE(lines.find("\"name\":\"Oren\""), std::string::npos);
        EXPECT_NE(lines.find("\"text\":\"Ahoy.\""), std::string::npos);
    }
    // This run is given no transcript, so the exit code alone tells whether it got through.
    ProgramRun random = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "random").string(),
                                             "autoplay", "--random", "3", "--chapter", "1"});
    EXPECT_EQ(random.exitCode, 0) << random.out << random.err;
}

}  // namespace
}  // namespace dovra
