// `dovra new DIR`: a story folder of one's own that check passes and the testers play to its
// end, and a folder that is not new is refused with nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"
#include "story_copy.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::ReadTranscript;
using testing::RunDovra;
using testing::TempFolder;

TEST(NewStory, PassesCheckAndPlaysToItsEndInEachLanguage) {
    TempFolder home;
    const fs::path story = home / "my story";
    auto made = RunDovra(home.path, {"new", story.string(), "--title", "Harbour Lights", "--lang", "_ar", "_fr"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_NE(made.out.find("dovra --content " + story.string() + " check"), std::string::npos) << made.out;

    auto check = RunDovra(home.path, {"--content", story.string(), "check", "--json"});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(Json::parse(check.out), Json::array()) << check.out;  // no warning either

    for (const char* lang : {"_usa", "_ar", "_fr"})
        EXPECT_TRUE(fs::exists(story / "Dovra/XML/1" / lang / "scene_2.xml")) << lang;
    const std::string book = ReadAll(story / "Dovra/XML/StoryBook.xml");
    EXPECT_NE(book.find("<lang langauge=\"_ar\">Harbour Lights</lang>"), std::string::npos);
    EXPECT_EQ(book.find("The Blue Book"), std::string::npos);
    // The empty branching rules keep the comment that says where they are described.
    EXPECT_NE(book.find("\"Branching rules\" in docs/writing-content.md"), std::string::npos);
    // Nothing of the bundled story's cast or places is left where an author reads and edits.
    for (const fs::path& file : {story / "Dovra/XML/StoryBook.xml", story / "Dovra/XML/ActorNames.xml",
                                story / "Dovra/XML/1/_usa/scene_1.xml", story / "Dovra/Screens/scene_Template.json",
                                story / "Dovra/Screens/EditorCharacter.json"})
        for (const char* bundled : {"Tobin", "Mira", "Saltreed", "Attic", "Harbour_Decor"})
            EXPECT_EQ(ReadAll(file).find(bundled), std::string::npos) << file << " names " << bundled;

    // Both testers, each on its own answer, play from the first line to the end menu.
    for (const char* tester : {"SelfDrive1", "SelfDrive2"}) {
        SCOPED_TRACE(tester);
        const std::string data = (home / (std::string("data-") + tester)).string();
        const std::string transcript = (home / (std::string(tester) + ".jsonl")).string();
        auto run = RunDovra(home.path, {"--data-dir", data, "--content", story.string(), "autoplay", "--name", tester,
                                        "--chapter", "1", "--transcript", transcript});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << run.err;
        std::set<std::string> speakers;
        std::string lastScene, ending;
        for (const auto& e : ReadTranscript(transcript)) {
            if (e["event"] == "line") speakers.insert(e["actor"].get<std::string>()), lastScene = e["scene"];
            if (e["event"] == "end") ending = e.value("screen", "");
        }
        EXPECT_EQ(speakers, (std::set<std::string>{"Me", "Narator", "Wren"}));
        EXPECT_EQ(lastScene, "scene_2");
        EXPECT_EQ(ending, "EndMenu");
    }
}

TEST(NewStory, RefusesAFolderThatIsNotNewAndWritesNothing) {
    struct Case {
        const char* name;
        bool folderWithAFile;
        std::vector<std::string> extra;
        const char* want;
    };
    for (const auto& c : {Case{"a folder with a file in it", true, {}, "already exists and is not empty"},
                          Case{"an unknown language", false, {"--lang", "_xx"}, "--lang _xx is not a language suffix"},
                          Case{"a language without its underscore", false, {"--lang", "ar"},
                               "--lang ar is not a language suffix"}}) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const fs::path story = home / "story";
        if (c.folderWithAFile) {
            fs::create_directories(story);
            std::ofstream(story / "notes.txt") << "mine";
        }
        std::vector<std::string> args{"new", story.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto run = RunDovra(home.path, args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.want), std::string::npos) << run.err;
        if (c.folderWithAFile) {
            EXPECT_EQ(std::distance(fs::directory_iterator(story), fs::directory_iterator()), 1);
            EXPECT_EQ(ReadAll(story / "notes.txt"), "mine");
        } else {
            EXPECT_FALSE(fs::exists(story));
        }
    }
    // An empty folder is as good as a new one.
    TempFolder home;
    fs::create_directories(home / "empty");
    EXPECT_EQ(RunDovra(home.path, {"new", (home / "empty").string()}).exitCode, 0);
    EXPECT_TRUE(fs::exists(home / "empty/Dovra/XML/StoryBook.xml"));
}

}  // namespace
}  // namespace dovra
