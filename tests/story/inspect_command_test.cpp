/*
 * Runs the built program with `inspect` and checks its exit code, its error output and the JSON it
 * prints for the book, one scene or the next scene. The fixture puts the same content folder, data
 * folder and log file in front of the arguments a test gives, so a `prefs set` run stores a value
 * that a later `inspect` run of the same test reads back. The exit codes fall into three groups: 0
 * for a good read, 1 when content errors were logged though JSON is still printed, and 2 with no
 * JSON for bad arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"

namespace dovra::testing {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

const std::string kContent = std::string(DOVRA_FIXTURES) + "/story/basic";

// GoogleTest builds a new fixture object for every test, so each starts with its own home folder
// and therefore as a first launch, with no stored progress or settings from another test.
class InspectCommand : public ::testing::Test {
protected:
    TempFolder home;
    ProgramRun Run(std::vector<std::string> args) {
        // The global options come before the command. The data folder and the log lie under home,
        // which keeps the runs away from the user's own settings.
        std::vector<std::string> all = {
            "--content", kContent, "--data-dir", (home / "data").string(), "--log-file", (home / "log.txt").string()};
        all.insert(all.end(), args.begin(), args.end());
        return RunDovra(home.path, all);
    }
};

TEST_F(InspectCommand, BookOfAFirstLaunch) {
    ProgramRun run = Run({"inspect", "book"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json book = Json::parse(run.out);
    // The fixture lists five chapters, of which three are playable. The entry at position 3 is a
    // promotion and isn't counted here.
    EXPECT_EQ(book["numberOfStoryChapter"], 3);
    ASSERT_EQ(book["listChapter"].size(), 5u);
    EXPECT_EQ(book["listChapter"][0]["state"], "Unlock");
    EXPECT_EQ(book["listChapter"][3]["state"], "Promotion");
    // ordered_json keeps the keys in printed order, so begin() is the first language printed, not
    // the alphabetically first one. With plain nlohmann::json this check would test something
    // else.
    EXPECT_EQ(book["listChapter"][0]["dicNameLanguages"].begin().key(), "_eng");
    const Json& scene = book["listChapter"][0]["listStoryScene"][3];
    EXPECT_EQ(scene["nameScene"], "scene_3b");
    EXPECT_EQ(scene["isLast"], true);
    // The book view leaves out what a scene contains; its items are printed by `inspect scene`.
    EXPECT_FALSE(scene.contains("listStoryItems"));
    EXPECT_EQ(book["dicActorsData"]["Me"]["dicEmoParameter"]["Joy"][1], "Eyes_Happy");
    EXPECT_EQ(book["dicColorSkin"]["0"]["col"][0], 1.0);
    EXPECT_EQ(book["dicClothesType"]["1"]["isOndrael"], "Ondrael");
    EXPECT_EQ(book["backgroundTexturesAll"]["listBackgroundTexture"][1]["prefabName"], "Hall_Decor");
    EXPECT_EQ(book["myAvatarParameterMe"]["hairTypeColor"]["y"], 0.6);
    // -1 means that no answer is chosen; 0 would already be the first answer.
    EXPECT_EQ(book["cursor"]["currentAnswerIndex"], -1);
    EXPECT_EQ(book["player"]["strMyName"], "Player");
    EXPECT_EQ(book["player"]["strMyLanguage"], "_usa");
    EXPECT_THAT(ReadAll(home / "log.txt"), HasSubstr("INFO + Number of Story chapter + 3"));
}

TEST_F(InspectCommand, BookWithSavedProgress) {
    // The number in the key is a 0-based position: ChapterStatus_1 changes listChapter[1], the
    // second chapter, and the stored 0 reads back as Unlock.
    ASSERT_EQ(Run({"prefs", "set", "--int", "ChapterStatus_1", "0"}).exitCode, 0);
    ASSERT_EQ(Run({"prefs", "set", "myname", "Zora"}).exitCode, 0);
    ASSERT_EQ(Run({"prefs", "set", "--int", "currentScene", "2"}).exitCode, 0);
    Json book = Json::parse(Run({"inspect", "book"}).out);
    EXPECT_EQ(book["listChapter"][1]["state"], "Unlock");
    EXPECT_EQ(book["player"]["strMyName"], "Zora");
    EXPECT_EQ(book["cursor"]["currentScene"], 2);
}

TEST_F(InspectCommand, Scene) {
    ProgramRun run = Run({"inspect", "scene", "1", "scene_1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ERROR Resource not found: Dovra/XML/1/_usa/scene_1\n")
        << "the stored language of a first launch is _usa, which the fixture lacks";
    // A scene file that can't be found still gives valid JSON, with the scene's name and an empty
    // item list, so a caller has to look at the exit code too.
    Json scene = Json::parse(run.out);
    EXPECT_EQ(scene["nameScene"], "scene_1");
    ASSERT_EQ(scene["listStoryItems"].size(), 0u);

    run = Run({"inspect", "scene", "1", "1", "--lang", "_eng"});
    EXPECT_EQ(run.exitCode, 1) << "the fixture scene has content errors, logged on stderr";
    EXPECT_THAT(run.err, HasSubstr("GetEnumType :joy_"));
    scene = Json::parse(run.out);
    const Json& items = scene["listStoryItems"];
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["type"], "Narator");
    EXPECT_EQ(items[0]["listLines"][1]["actions"][0]["function"], "NoteAdd");
    // An emotion name that isn't known becomes the number of emotions, 9, one past the last valid
    // value. The error line checked above comes from the same lookup.
    EXPECT_EQ(items[1]["listLines"][1]["emotion"], 9);
    // An action without a function prints as null, which differs from an empty name.
    EXPECT_EQ(items[1]["listLines"][1]["actions"][1]["function"], nullptr);
    EXPECT_EQ(items[2]["question"]["textLine"], "Tea or coffee?");
    EXPECT_EQ(items[2]["listAnswers"][1]["idResponse"], 0);
    EXPECT_EQ(items[2]["listResponses"][0]["index"], 7);
    EXPECT_EQ(items[3]["type"], "ChoicesQuest");

    run = Run({"inspect", "scene", "1", "scene_3b", "--lang", "_eng"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Json::parse(run.out)["listStoryItems"][0]["listLines"][0]["actions"][2]["listParameter"][0], "1");
}

// Chapters and scenes are counted from 1 as `play --chapter` counts them; --positions takes
// the 0-based list positions the story's records use.
TEST_F(InspectCommand, ScenesAreCountedFromOneOrByPositionOnRequest) {
    struct Case {
        std::vector<std::string> args;
        const char* scene;
    };
    // The first two cases reach the same scene: chapter 1, scene 4 counted from one is position 0,
    // 3. The last case shows that a scene name is still accepted beside --positions.
    for (const auto& c : {Case{{"1", "4"}, "scene_3b"}, Case{{"--positions", "0", "3"}, "scene_3b"},
                          Case{{"1", "1"}, "scene_1"}, Case{{"--positions", "0", "scene_2"}, "scene_2"}}) {
        std::vector<std::string> args = {"inspect", "scene", "--lang", "_eng"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun run = Run(args);
        SCOPED_TRACE(c.scene);
        // Parsing empty output would throw, so this stops first and shows the error text. The exit
        // code isn't checked because scene_1 logs content errors and ends with 1.
        ASSERT_FALSE(run.out.empty()) << run.err;
        EXPECT_EQ(Json::parse(run.out)["nameScene"], c.scene);
    }
}

// The language becomes part of a resource path, so it is refused when the file is loaded, not as a
// bad argument: the exit code is 1 and an empty scene is still printed.
TEST_F(InspectCommand, LanguageThatLeavesTheContentRootIsRefused) {
    ProgramRun run = Run({"inspect", "scene", "1", "scene_1", "--lang", "../../../../tmp"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Refused resource path outside the content root"));
    EXPECT_EQ(Json::parse(run.out)["listStoryItems"].size(), 0u);
}

TEST_F(InspectCommand, Next) {
    ProgramRun run = Run({"inspect", "next"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json next = Json::parse(run.out);
    EXPECT_EQ(next["GetStartScene"], 0);
    EXPECT_EQ(next["GetNextScene"], 1);
    // The stored value is the end of a scene name, not a position: "3b" leads to scene_3b, which
    // stands at position 3. Without it the answer is the following scene, 1.
    Run({"prefs", "set", "NextScene_scene_1", "3b"});
    EXPECT_EQ(Json::parse(Run({"inspect", "next"}).out)["GetNextScene"], 3);
}

TEST_F(InspectCommand, BytesThatAreNotUtf8PrintReplaced) {
    namespace fs = std::filesystem;
    // The shared fixture must stay as it is, so the damaged book is written into a copy, and the
    // program is started without Run, which would pass the fixture's folder.
    fs::path content = home / "content";
    fs::copy(kContent, content, fs::copy_options::recursive);
    auto book = content / "Dovra" / "XML" / "StoryBook.xml";
    std::string text = ReadAll(book);
    // 11 is the length of "The Harbour". The bytes FF and FE can't occur in UTF-8, and each
    // becomes one replacement character in the output. If the title were missing, replace would
    // throw and fail the test.
    text.replace(text.find("The Harbour"), 11, "The Harb\xFF\xFEur");
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before the program starts.
    std::ofstream(book, std::ios::binary | std::ios::trunc) << text;
    ProgramRun run =
        RunDovra(home.path, {"--content", content.string(), "--data-dir", (home / "data").string(), "inspect", "book"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Json::parse(run.out)["listChapter"][0]["dicNameLanguages"]["_eng"], "The Harb\uFFFD\uFFFDur");
}

TEST_F(InspectCommand, BadArgumentsAreOneLineAndExitTwo) {
    // The numbers sit at the edges: 0 is too low when counting from one, and position 5 is the
    // first past the five chapters, 0 to 4.
    for (std::vector<std::string> args : {std::vector<std::string>{"inspect", "scene", "x", "1"},
                                          {"inspect", "scene", "9", "1"},
                                          {"inspect", "scene", "0", "1"},
                                          {"inspect", "scene", "1", "0"},
                                          {"inspect", "scene", "--positions", "5", "0"},
                                          {"inspect", "scene", "1", "scene_404"},
                                          {"inspect", "scene", "1", "../../etc/passwd"},
                                          {"inspect", "scene", "1"},
                                          {"inspect", "chapters"},
                                          {"inspect"}}) {
        ProgramRun run = Run(args);
        SCOPED_TRACE(args.back());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.empty());
        EXPECT_THAT(run.err, ::testing::StartsWith("dovra: "));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // 80 characters and the line feed, so the message fits one line of a usual terminal.
        EXPECT_LE(run.err.size(), 81u) << run.err;
    }
    // A chapter number out of range names the chapters there are, as `inspect book` counts them.
    EXPECT_EQ(Run({"inspect", "scene", "9", "1"}).err,
              "dovra: there is no chapter 9: the story has 5 chapters, 1 to 3 playable\n");
}

}  // namespace
}  // namespace dovra::testing
