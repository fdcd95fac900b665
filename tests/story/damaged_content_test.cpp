// Damaged content never crashes a reader: every file of the fixture story is cut and has
// bytes changed at random, and the book is built and every scene read each time.
#include <gtest/gtest.h>

#include <random>

#include "story_fixture.h"

namespace dovra::testing {
namespace {

namespace fs = std::filesystem;

class DamagedContent : public StoryWorld {};

TEST_F(DamagedContent, ReadersSurviveCutsAndChangedBytes) {
    fs::path root = OwnContent();
    fs::copy(kStoryFixture / "Dovra", root / "Dovra", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / "Dovra"))
        if (entry.is_regular_file()) files.push_back({entry.path(), *ReadWholeFile(entry.path())});

    std::mt19937 random(2024);
    const char noise[] = "<>/\"'=&;#_ \n\0xé";
    for (int round = 0; round < 300; ++round) {
        for (const auto& [file, original] : files) {
            std::string text = original;
            switch (random() % 3) {
                case 0: text.resize(random() % (text.size() + 1)); break;
                case 1:
                    for (int i = 0; i < 4 && !text.empty(); ++i) text[random() % text.size()] = noise[random() % (sizeof noise - 1)];
                    break;
                default: break;
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        }
        Prefs::DeleteAll();
        GeneralGlobalVariables::strMyLanguage = round % 2 ? "_eng" : "_ar";
        StoryBook& book = BuildBook();
        for (auto& chapter : book.listChapter)
            for (auto& scene : chapter.listStoryScene) Parser::ReadXMLScene(scene);
        book.SetCurrentStoryItem(static_cast<int>(random() % 5));
        book.SetCurrentAnswerIndex(static_cast<int>(random() % 4) - 1);
        book.GetCurrentType();
        book.GetCurrentLine();
        Log::ClearCapture();
    }
}

}  // namespace
}  // namespace dovra::testing
