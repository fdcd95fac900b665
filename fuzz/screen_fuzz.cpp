// A screen file: built with every reference resolved, as a screen load does, and the
// screen list beside it.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    std::string_view text = fuzz::AsText(data, size);
    fuzz::WriteContent("Dovra/Screens/Fuzz.json", text);
    fuzz::WriteContent("Dovra/Screens/ScreenList.json", text);
    ScreenManager::Reset();
    ScreenManager::ScreenNames();
    ScreenLoader::BuildScreen("Fuzz");
    ScreenLoader::Reset();
    return 0;
}
