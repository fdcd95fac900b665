// The background catalogue (JSON) and its lookup by name.
#include "fuzz_support.h"
#include "story/parser.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/XML/backgroundAll.json", fuzz::AsText(data, size));
    if (auto all = Parser::ReadBackgroundsTexture())
        for (const auto& entry : all->listBackgroundTexture) all->GetBackgroundTextures(entry.backgroundName);
    return 0;
}
