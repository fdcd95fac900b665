// The story book file: the reader the main menu runs, then the cursor walked over every
// chapter and scene it produced, then the checker over the same file.
#include "fuzz_support.h"
#include "story/content_check.h"
#include "story/global_variables.h"
#include "story/parser.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/StoryBook.xml", fuzz::AsText(data, size));
    GlobalVariables::ResetForTests();
    GlobalVariables::storyBook = std::make_unique<StoryBook>();
    Parser::ReadXMLBook();
    StoryBook& book = *GlobalVariables::storyBook;
    for (size_t c = 0; c < book.listChapter.size() && c < 64; ++c) {
        book.SetCurrentChapter(static_cast<int32_t>(c));
        for (size_t s = 0; s < book.listChapter[c].listStoryScene.size() && s < 64; ++s) {
            book.SetCurrentScene(static_cast<int32_t>(s));
            book.GetCurrentScene();
            GlobalVariables::GetNextScene();
            GlobalVariables::GetStartScene();
        }
    }
    CheckContent();
    GlobalVariables::ResetForTests();
    return 0;
}
