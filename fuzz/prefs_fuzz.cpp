// The stored preference values as the story reads them: the input is the store, one
// "key=value" a line (a decimal value is stored as an integer, "f:" before a number as a
// float, anything else as text); then the main menu builds the story book from a small
// story and applies them, and the story screen starts and plays on from the cursor.
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/text.h"
#include "story/general_global_variables.h"
#include "story/session.h"

using namespace dovra;

namespace {
void StoreLine(std::string_view line) {
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return;
    std::string key(line.substr(0, eq));
    std::string_view value = line.substr(eq + 1);
    int number = 0;
    float real = 0;
    if (ParseInt(value, number)) Prefs::SetInt(key, number);
    else if (value.starts_with("f:") && ParseFloat(value.substr(2), real)) Prefs::SetFloat(key, real);
    else Prefs::SetString(key, value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    Resources::SetContentRoot(DOVRA_FUZZ_STORY);
    Session::StartNew();
    std::string_view text = fuzz::AsText(data, size);
    for (const auto& line : Split(text, '\n')) StoreLine(line);
    Prefs::Save();
    Session::Current().general.SetStoryShop();
    Session::Current().globals.SetStoryBook();
    StoryBook& book = *Session::Current().globals.storyBook;
    for (int scene = 0; scene < 8 && book.GetCurrentScene(); ++scene) {
        book.ReadCurrentScene();
        for (int i = 0; i < 200 && book.GetCurrentStoryItem(); ++i) {
            book.GetCurrentType();
            if (!book.GetCurrentLine() && !book.GetNextLine()) book.GetNextStoryItem();
        }
        Session::Current().globals.SaveCurrentProgress();
        Session::Current().globals.GetStartScene();
        book.GetNextScene();
    }
    Session::StartNew();
    Prefs::OpenInMemory();
    return 0;
}
