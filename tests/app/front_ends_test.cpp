// The front ends read the story runner: the auto-play transcript and line-mode play on small
// stories of our own, where speakers alternate, a response starts with the one who asked and
// goes on with a panel actor, a quest choice follows, a line takes a detour, and a choice
// has a single answer.
#include <gtest/gtest.h>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/arabic_shaper.h"
#include "platform/xmljson.h"
#include "story_copy.h"

namespace dovra {
namespace {

using testing::CopyWithFirstScene;
using testing::ErrorLines;
using testing::kAppFixtures;
using testing::ReadAll;
using testing::ReadTranscript;
using testing::RunDovra;
using testing::TempFolder;

struct Said {
    const char* actor;
    const char* text;
};

std::vector<Said> PathOf(int answer) {
    std::vector<Said> path = {
        {"Narator", "The quay is wet with rain, and the lamps along the harbour wall are lit one by one."},
        {"Mira", "Mira speaks first."},
        {"Me", "Then I answer."},
        {"Mira", "Mira speaks again."},
        {"Narator", "The narrator comes between."},
        {"Me", "I speak after the narrator."},
        {"Tobin", "Tobin asks: bread or buns?"},  // the question is read as a line first
    };
    if (answer == 0)
        path.insert(path.end(), {{"Tobin", "Tobin answers his own question."},
                                 {"Note", "A note on the counter."},
                                 {"Me", "I read the note."}});
    else
        path.insert(
            path.end(),
            {{"Tobin", "Tobin likes buns too."}, {"Note", "A second note."}, {"Me", "I read the second note."}});
    path.push_back({"Mira", "Mira asks: which door?"});
    if (answer == 0) path.insert(path.end(), {{"Narator", "The red door opens."}, {"Me", "Red it was."}});
    else path.insert(path.end(), {{"Narator", "The blue door opens."}, {"Me", "Blue it was."}});
    path.push_back({"Mira", "The last line."});
    return path;
}

// The transcript's texts are as the phone's box shows them: wrapped at its width.
std::string Unwrapped(std::string text) {
    for (auto& c : text)
        if (c == '\n') c = ' ';
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

TEST(Transcript, EveryLineOfThePathOnceWithItsOwnSpeaker) {
    struct Case {
        const char* name;
        int answer;
    };
    for (auto c : {Case{"SelfDrive1", 0}, Case{"SelfDrive2", 1}}) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        auto content = CopyWithFirstScene(home, kAppFixtures / "alternating_scene.xml");
        auto file = home / "transcript.jsonl";
        auto run = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "data").string(),
                                        "autoplay", "--name", c.name, "--transcript", file.string()});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
        std::vector<Json> lines, answers, chosen;
        for (const auto& e : ReadTranscript(file)) {
            if (e["event"] == "line") lines.push_back(e);
            if (e["event"] == "answers") answers.push_back(e);
            if (e["event"] == "chosen") chosen.push_back(e);
        }
        auto path = PathOf(c.answer);
        ASSERT_EQ(lines.size(), path.size());
        for (size_t i = 0; i < path.size(); ++i) {
            SCOPED_TRACE(path[i].text);
            EXPECT_EQ(lines[i]["actor"], path[i].actor);
            EXPECT_EQ(Unwrapped(lines[i]["text"]), path[i].text);
        }
        EXPECT_EQ(lines[1]["display"], "Aunt Mira");
        EXPECT_EQ(lines[2]["display"], c.name);

        ASSERT_EQ(answers.size(), 2u);
        EXPECT_EQ(answers[0]["actor"], "Tobin");
        EXPECT_EQ(answers[0]["answers"], Json({"Bread.", "Buns."}));
        EXPECT_EQ(answers[1]["actor"], "Mira");
        ASSERT_EQ(chosen.size(), 2u);
        EXPECT_EQ(chosen[0]["index"], c.answer);
        EXPECT_EQ(chosen[1]["index"], c.answer);
    }
}

TEST(Transcript, SelfDrive2TakesTheOnlyAnswerOfAChoiceAndSaysSo) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "one_answer_scene.xml");
    auto file = home / "transcript.jsonl";
    auto run = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "data").string(), "autoplay",
                                    "--name", "SelfDrive2", "--transcript", file.string()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("SelfDrive2 took the first answer in scene_1, item 1"), std::string::npos) << run.out;
    auto events = ReadTranscript(file);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["screen"], "EndMenu");
    EXPECT_NE(ReadAll(file).find("We go."), std::string::npos);
}

TEST(Play, LineModeReadsEveryLineWithItsSpeakerAtTheReadersWidth) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "alternating_scene.xml");
    // Seven lines up to the first choice, answer 1, three lines of the response, the quest's
    // question, answer 1, three lines to the end.
    std::string input = "\n\n\n\n\n\n\n1\n\n\n\n\n1\n\n\n\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    EXPECT_EQ(run.exitCode, 0);
    for (const char* shown :
         {"Narrator: The quay is wet with rain, and the lamps along the harbour wall", "Aunt Mira: Mira speaks first.",
          "Lena: Then I answer.", "Tobin: Tobin answers his own question.", "Note: A note on the counter.",
          "Lena: I read the note.", "Narrator: The red door opens.", "Aunt Mira: The last line.",
          "The chapter is over"})
        EXPECT_NE(run.out.find(shown), std::string::npos) << shown << "\n" << run.out;
    EXPECT_EQ(run.out.find("nothing more happens"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

// The terminal shows Arabic as the story keeps it (shaped, in display order) with every mark
// put back after its letter: the shadda of "العبّارة" in the first line, the fatha and
// shadda of "شمَّ", the shadda of the speaker "العمّة ميرا".
TEST(Play, LineModeKeepsTheArabicMarks) {
    TempFolder home;
    std::string data = (home / "data").string();
    ASSERT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "set", "choosenLanguage", "_ar"}).exitCode, 0);
    std::string input = "\n\n\n\nq\n";
    auto run = RunDovra(home.path, {"--data-dir", data, "play", "--chapter", "1", "--name", "Lena"}, &input);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const ArabicShapeOptions withMarks{.removeDiacritics = false};
    for (const char* written : {"العبّارة", "شمَّ", "العمّة ميرا"})
        EXPECT_NE(run.out.find(ShapeArabic(written, withMarks)), std::string::npos) << written << "\n" << run.out;
}

// The bundled phone exchange: each message is said by its sender and becomes a "[phone]"
// bubble line when the next one comes; the call after it is spoken plainly.
TEST(Play, LineModeReadsAPhoneExchangeAsItsSendersBubbles) {
    TempFolder home;
    auto content =
        CopyWithFirstScene(home, std::filesystem::path(DOVRA_DEFAULT_CONTENT) / "Dovra/XML/2/_usa/scene_4.xml");
    std::string input(25, '\n');
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    EXPECT_EQ(run.exitCode, 0);
    size_t at = 0;
    for (const char* shown :
         {"Tobin: Morning! Mira says", "[phone] Tobin: Morning! Mira says", "Lena: News travels fast in Saltreed.",
          "[phone] Lena: News travels fast in Saltreed.", "Tobin: Faster than my buns",
          "[phone] Tobin: Faster than my buns sell. Try the cliffs.", "Lena: Why the cliffs?",
          "[phone] Lena: Why the cliffs?", "[phone] Tobin: The old keepers hid things up high.",
          "Lena: Deal. We're going now!", "Tobin: Take Pip with you!"}) {
        size_t found = run.out.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

// A line that can never show (a content fault) ends the run saying where and why, with
// status 1, never a loop waiting for it.
// A speaker no object of the stage can show used to leave its line unshown and the story
// stuck; the line is read under the speaker's name and the story goes on to its end.
TEST(Play, LineModeShowsALineNoStageObjectCanSay) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "stuck_scene.xml");
    std::string input = "\n\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    EXPECT_NE(run.out.find("Aunt Mira: A line that shows."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ghost: A line no actor on this stage can say."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("can't go on"), std::string::npos) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.err.find("Ne postoji actor : -Ghost-"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Dovra/XML/1/_usa/scene_1.xml:5: actor \"Ghost\" is not in the cast: add <actor "
                           "name=\"Ghost\"> to Dovra/XML/StoryBook.xml"),
              std::string::npos)
        << run.err;
}

TEST(Play, ADetourLineLeavesForItsScreenAndTheReturnGoesOn) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "detour_scene.xml");
    std::string data = (home / "data").string();
    std::string input = "\n\n\n";
    auto first = RunDovra(
        home.path, {"--content", content.string(), "--data-dir", data, "play", "--chapter", "1", "--name", "Lena"},
        &input);
    // The detour line is read before the story leaves.
    EXPECT_LT(first.out.find("Aunt Mira: Let us see how you look."),
              first.out.find("The story went to the avatar editor"))
        << first.out;
    EXPECT_NE(first.out.find("The story went to the avatar editor"), std::string::npos) << first.out;
    EXPECT_EQ(first.out.find("After the detour."), std::string::npos) << first.out;
    EXPECT_EQ(first.err.find("ERROR"), std::string::npos) << first.err;
    EXPECT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "get", "ShowEditAvatar"}).out, "1\n");

    // Back at the same line: it moves on by itself and the marker is gone.
    auto second =
        RunDovra(home.path, {"--content", content.string(), "--data-dir", data, "play", "--chapter", "1"}, &input);
    EXPECT_NE(second.out.find("Lena: After the detour."), std::string::npos) << second.out;
    EXPECT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "get", "ShowEditAvatar"}).exitCode, 1);
}

// A flyby plays by itself: line mode reads the line that took it, says where the story went
// and that it is back, and the story goes on with the next line in the same run.
TEST(Play, AFlybyDetourIsAnnouncedAndTheStoryComesBackInTheSameRun) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "flyby_scene.xml");
    std::string input = "\n\n\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    size_t at = 0;
    for (const char* shown : {"Aunt Mira: Before the flight.", "Narrator: An owl lifts off the lighthouse rail.",
                              "The story went to the lighthouse flyby (scene_CastleFlyby). It comes back by itself.",
                              "(back in the story)", "Lena: After the flight."}) {
        size_t found = run.out.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

// The sound editor from the story screen's "Sounds" button: volumes typed and stepped, a
// mute, bad commands answered without harm, the save written whole into the data folder,
// and back in the story the line waiting is read again.
TEST(Play, TheSoundEditorChangesVolumesFromTheKeyboardAndSavesThem) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "flyby_scene.xml");
    std::string input = "s\n1 0.3\n1+\n9 0.5\n2 loud\nm 2\nsave\nb\nq\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    size_t at = 0;
    for (const char* shown :
         {"The story went to the sound editor (SoundEditor).", "Sound editor · Harbor", "[Harbor]  Harbor at dusk   Lighthouse hall",
          "> 1 Gulls: 0.60", "1 Gulls: 0.30", "1 Gulls: 0.40", "can't: there are effects 1 to 2",
          "a volume is a number from 0 to 1", "2 Waves: 0.00 (off)", "saved to ", "(back in the story)",
          "Aunt Mira: Before the flight."}) {
        size_t found = run.out.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    auto saved = Json::parse(ReadAll(home / "data" / "BackgroundSound.json"));
    EXPECT_EQ(saved["desc"], "Data for sound effects");
    const Json& harbour = saved["sounds"][0];
    EXPECT_EQ(harbour["name"], "Harbour");
    EXPECT_EQ(harbour["effects"][0]["volume"], 0.4);
    EXPECT_EQ(harbour["effects"][1]["volume"], 0.0);
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
}

// The avatar editor in line mode, in the player's language: tabs and cards named as the
// screen names them, and an eye-colour card picked on the Eyes tab is saved as the eyes'
// colour with the hair untouched.
TEST(Play, TheAvatarEditorInLineModeNamesItsCardsInThePlayersLanguage) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "flyby_scene.xml");
    std::string data = (home / "data").string();
    ASSERT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "set", "choosenLanguage", "_de"}).exitCode, 0);
    std::string input = "e\n3\n>\np\nok\nq\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", data, "play", "--chapter", "1", "--name", "Lena"},
                        &input);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    size_t at = 0;
    for (const char* shown : {"[1 Outfits]  2 Haare   3 Augen", "[ Schuluniform ]", "Name des Freundes: Avatar",
                              "[3 Augen]", "[ Braun ]", "[ Haselnuss ]", "Farbe 0.11  Ton 0.62"}) {
        size_t found = run.out.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    auto saved = Json::parse(ReadAll(home / "data" / "DovraAvatarParameter_Me.json"));
    EXPECT_NEAR(saved["eyeColor"]["x"].get<double>(), 0.11, 1e-4);
    EXPECT_NEAR(saved["eyeColor"]["y"].get<double>(), 0.62, 1e-4);
    EXPECT_EQ(saved["hairTypeID"], "0");
}

// The avatar editor in line mode: a move right after a category tap (its list filled the
// frame before) moves, and says the card it moved to.
TEST(Play, TheAvatarEditorMovesRightAfterACategoryTap) {
    TempFolder home;
    auto content = CopyWithFirstScene(home, kAppFixtures / "detour_scene.xml");
    std::string input = "\n\n\n2\n>\nb\nq\n";
    auto run = RunDovra(home.path,
                        {"--content", content.string(), "--data-dir", (home / "data").string(), "play", "--chapter",
                         "1", "--name", "Lena"},
                        &input);
    size_t at = run.out.find("category 2");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("> Style 2\nAvatar editor:  1 Outfits  [2 Hair]  3 Eyes \n< Style 1   [ Style 2 ]   Style 3 >   (2 of 8)", at),
              std::string::npos)
        << run.out.substr(at);
}

TEST(Play, WithoutAChapterTheAppStartsAtTheLoadingScreenAndAsksLanguageAndName) {
    TempFolder home;
    // English, the name panel's field and "Ana", confirm, play, the first chapter row, two
    // lines of the story, back home, quit.
    std::string input = "1\n1\nAna\n2\n1\n1\n\n\nb\nq\n";
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "play"}, &input);
    EXPECT_EQ(run.exitCode, 0);
    size_t at = 0;
    for (const char* shown : {"Choose story language:", "1) English (US)",
                              "g) \uFE94\uFEF4\uFE91\uFEAE\uFECC\uFEDF\uFE8D", "Insert name:", "[Ana_]", "1) \u25B6",
                              "Choose Episode", "(locked)", "Narrator: The ferry bumps softly", "Saved."}) {
        size_t found = run.out.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << run.out;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(ErrorLines(run.err), std::vector<std::string>{});
    EXPECT_EQ(RunDovra(home.path, {"--data-dir", (home / "data").string(), "prefs", "get", "myname"}).out, "Ana\n");
}

// A screen that never offers anything to press (here the loading screen without its
// loader) ends the run naming the screen, with status 1, after saving.
TEST(Play, AScreenWithNothingToPressEndsTheRunNamingIt) {
    TempFolder home;
    std::filesystem::path content = home / "content";
    std::filesystem::copy(DOVRA_DEFAULT_CONTENT, content, std::filesystem::copy_options::recursive);
    std::filesystem::path loading = content / "Dovra/Screens/Loading.json";
    Json screen = Json::parse(ReadAll(loading));
    Json& components = screen["roots"][0]["components"];
    for (size_t i = 0; i < components.size(); ++i)
        if (components[i]["kind"] == "StartLoading") components.erase(i--);
    std::ofstream(loading, std::ios::trunc) << screen.dump();
    std::string input = "\n";
    auto run = RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "data").string(), "play"},
                        &input);
    EXPECT_NE(run.out.find("(nothing more happens on the screen \"Loading\": nothing to press)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Saved."), std::string::npos) << run.out;
    EXPECT_EQ(run.exitCode, 1);
}

}  // namespace
}  // namespace dovra
