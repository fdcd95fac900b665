// Damaged content: each file of the fixture story cut short gives its own error line and
// keeps what was read before the damage; and no reader crashes when every file is cut and
// has bytes changed at random, the book built and every scene read each time.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "story/session.h"
#include "story_fixture.h"

namespace dovra::testing {
namespace {

namespace fs = std::filesystem;

class DamagedContent : public StoryWorld {};

TEST_F(DamagedContent, EachCutFileGivesItsErrorLineAndKeepsWhatCameBefore) {
    struct Case {
        // Copied and damaged afresh for each case; the same file may appear in more than one case,
        // cut at another place.
        const char* file;   // under Dovra/XML/
        const char* cutAt;  // the file ends a few bytes after this text
        const char* error;  // the start of its error line
        // Runs last, after the error line is checked. It gets the rebuilt book, but some cases
        // ignore it and look at Session globals, where those readers leave their result.
        std::function<void(const StoryBook&)> kept;
    };
    // Looks at the session at the moment of the call and dereferences the table unchecked, so a
    // case must assert that the table exists first.
    auto names = [] {
        std::vector<std::string> out;
        for (const auto& [actor, byLanguage] : *Session::Current().globals.actorNamesByLang) out.push_back(actor);
        return out;
    };
    const Case cases[] = {
        {"StoryBook.xml", "<chapter name=\"2\"", "Dovra/XML/StoryBook: XML error at byte",
         [](const StoryBook& book) {
             // The cut falls inside the opening tag of chapter 2, so chapter 1 is the last
             // complete one. A failed ASSERT here leaves only this lambda, not the test.
             ASSERT_EQ(book.listChapter.size(), 1u);
             EXPECT_EQ(book.listChapter[0].listStoryScene.size(), 4u);
             EXPECT_EQ(book.listChapter[0].listStoryScene.back().nameScene, "scene_3b");
         }},
        {"StoryBook.xml", "<actor name=\"Mira\" texture", "Dovra/XML/StoryBook: XML error at byte",
         [](const StoryBook& book) {
             EXPECT_EQ(book.listChapter.size(), 5u);
             ASSERT_EQ(book.dicActorsData.size(), 1u);
             EXPECT_TRUE(book.dicActorsData.get("Me"));
         }},
        {"ActorNames.xml", "</actor>", "Dovra/XML/ActorNames: XML error at byte",
         [&](const StoryBook&) {
             ASSERT_TRUE(Session::Current().globals.actorNamesByLang);
             EXPECT_EQ(names(), std::vector<std::string>{"Mira"});
             EXPECT_EQ(*Session::Current().globals.actorNamesByLang->get("Mira")->get("_eng"), "Aunt Mira");
         }},
        {"EditorCharacter.xml", "<hair id=\"1\"", "Dovra/XML/EditorCharacter: XML error at byte",
         [](const StoryBook& book) {
             EXPECT_EQ(book.dicColorSkin.size(), 2u);
             EXPECT_EQ(book.dicColorHair.size(), 1u);
             EXPECT_EQ(book.dicHairType.size(), 1u);
             EXPECT_EQ(book.dicClothesType.size(), 0u);
         }},
        {"backgroundAll.json", "\"extra\": 1},", "Dovra/XML/backgroundAll: JSON error at byte",
         [](const StoryBook&) {
             ASSERT_TRUE(Session::Current().globals.backgroundTexturesAll);
             // The first object is closed before the cut, so it is kept although the array around
             // it never ends.
             ASSERT_EQ(Session::Current().globals.backgroundTexturesAll->listBackgroundTexture.size(), 1u);
             EXPECT_EQ(Session::Current().globals.backgroundTexturesAll->listBackgroundTexture[0].prefabName,
                       "Harbour_Decor");
         }},
        {"1/_eng/scene_1.xml", "welcome, ++++.</line>\n  </storyItem>", "Dovra/XML/1/_eng/scene_1: XML error at byte",
         [](const StoryBook& book) {
             const auto& items = book.listChapter[0].listStoryScene[0].listStoryItems;
             ASSERT_EQ(items.size(), 2u);
             // The cast to a reference throws std::bad_cast if the item is of another type, which
             // gtest reports as a failure.
             const auto& lines = dynamic_cast<const StoryLine&>(*items[1]).listLines;
             ASSERT_EQ(lines.size(), 2u);
             EXPECT_EQ(lines[1].textLine, "Hi & welcome, ++++.");
         }},
    };
    // The fixture has content errors of its own; the damage adds its one line to them.
    auto readFirstScene = [this] {
        Log::ClearCapture();
        Prefs::DeleteAll();
        StoryBook& book = BuildBook();
        // A cut story book may leave no chapter or no scene to read.
        if (!book.listChapter.empty() && !book.listChapter[0].listStoryScene.empty())
            Parser::ReadXMLScene(book.listChapter[0].listStoryScene[0]);
        // A plain return would make the lambda's auto type a copy of the book; the reference
        // wrapper hands back the book itself.
        return std::ref(book);
    };
    readFirstScene();
    // The baseline must be taken before the loop damages a file. Errors are compared with it by
    // their whole text.
    const auto undamaged = Errors();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut after " + c.cutAt);
        fs::path root = OwnContent();
        // Removing the folder first keeps the damage of one case out of the next.
        fs::remove_all(root / "Dovra");
        fs::copy(kStoryFixture / "Dovra", root / "Dovra", fs::copy_options::recursive);
        const fs::path file = root / "Dovra" / "XML" / c.file;
        std::string text = *ReadWholeFile(file);
        const size_t at = text.find(c.cutAt);
        ASSERT_NE(at, std::string::npos);
        // The first match counts. Four more bytes push the cut into what follows: for "</actor>",
        // 8 characters long, the file ends 12 bytes after the match begins.
        text.resize(at + std::string(c.cutAt).size() + 4);
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the story is read.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

        StoryBook& book = readFirstScene();
        std::vector<std::string> added;
        for (const auto& e : Errors())
            if (std::find(undamaged.begin(), undamaged.end(), e) == undamaged.end()) added.push_back(e);
        ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(Errors());
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(added[0].rfind(c.error, 0), 0u) << added[0];
        c.kept(book);
    }
}

TEST_F(DamagedContent, ReadersSurviveCutsAndChangedBytes) {
    fs::path root = OwnContent();
    fs::copy(kStoryFixture / "Dovra", root / "Dovra",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The original bytes stay in memory, so each round damages fresh text and changes don't pile
    // up over the rounds.
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / "Dovra"))
        if (entry.is_regular_file()) files.push_back({entry.path(), *ReadWholeFile(entry.path())});

    // The fixed seed repeats the same numbers on each run; which file gets which number also
    // depends on the order the directory iterator gives.
    std::mt19937 random(2024);
    // The NUL in the middle is part of the noise, so the length comes from sizeof, less the
    // terminator. Bytes are picked singly, so half of the "é" can land alone.
    const char noise[] = "<>/\"'=&;#_ \n\0xé";
    for (int round = 0; round < 300; ++round) {
        for (const auto& [file, original] : files) {
            std::string text = original;
            switch (random() % 3) {
                // The new length runs from 0 to the full size; the + 1 also avoids a modulo by
                // zero for an empty file.
                case 0: text.resize(random() % (text.size() + 1)); break;
                case 1:
                    for (int i = 0; i < 4 && !text.empty(); ++i)
                        text[random() % text.size()] = noise[random() % (sizeof noise - 1)];
                    break;
                // About a third of the files stay whole, so damaged files are also read beside
                // intact ones.
                default: break;
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        }
        Prefs::DeleteAll();
        Session::Current().general.strMyLanguage = round % 2 ? "_eng" : "_ar";
        StoryBook& book = BuildBook();
        for (auto& chapter : book.listChapter)
            for (auto& scene : chapter.listStoryScene) Parser::ReadXMLScene(scene);
        // Positions 0 to 4 are set without regard to how many items the damaged scene kept.
        book.SetCurrentStoryItem(static_cast<int>(random() % 5));
        // Gives -1 to 2. The cast comes before the subtraction because the generator's numbers are
        // unsigned and 0 - 1 would wrap.
        book.SetCurrentAnswerIndex(static_cast<int>(random() % 4) - 1);
        // The results are dropped on purpose: the calls only have to return, whatever the position
        // set above.
        book.GetCurrentType();
        book.GetCurrentLine();
        Log::ClearCapture();
    }
}

}  // namespace
}  // namespace dovra::testing
