// A PNG picture, through the loader the program draws with: the declared size is held to
// the picture limits before anything is decoded.
#include "fuzz_support.h"
#include "platform/picture.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/Texture/Fuzz.png", fuzz::AsText(data, size));
    const auto file = fuzz::Root() / "Dovra/Texture/Fuzz.png";
    int width = 0, height = 0;
    ReadPngSize(file, width, height);
    if (auto picture = LoadPng(file)) {
        if (!PictureSizeAllowed(picture->width, picture->height)) abort();
        picture->GetPixel(picture->width - 1, picture->height - 1);
    }
    return 0;
}
