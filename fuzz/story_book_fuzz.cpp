// The story book file: the reader the main menu runs, then the cursor walked over every
// chapter and scene it produced, then the checker over the same file.
#include "fuzz_support.h"
#include "story/content_check.h"
#include "story/parser.h"
#include "story/session.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/StoryBook.xml", fuzz::AsText(data, size));
    Session::StartNew();
    Session::Current().globals.storyBook = std::make_unique<StoryBook>();
    Parser::ReadXMLBook();
    StoryBook& book = *Session::Current().globals.storyBook;
    for (size_t c = 0; c < book.listChapter.size() && c < 64; ++c) {
        book.SetCurrentChapter(static_cast<int32_t>(c));
        for (size_t s = 0; s < book.listChapter[c].listStoryScene.size() && s < 64; ++s) {
            book.SetCurrentScene(static_cast<int32_t>(s));
            book.GetCurrentScene();
            Session::Current().globals.GetNextScene();
            Session::Current().globals.GetStartScene();
        }
    }
    CheckContent();
    Session::StartNew();
    return 0;
}
