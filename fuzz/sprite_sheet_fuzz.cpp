// A sprite sheet: read as the program reads it (every rectangle held to its picture's
// declared size), then every sprite drawn from it as the gallery's download copies one.
#include "fuzz_support.h"
#include "platform/picture.h"
#include "shell/moments_gallery.h"
#include "platform/xmljson.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    std::string_view text = fuzz::AsText(data, size);
    fuzz::WriteContent("Dovra/Texture/Fuzz.json", text);
    // The picture the sheet names, when it is a plain file name: a small one of its own.
    static const std::string picture = EncodePng(Picture(64, 48));
    if (auto json = ParseJson(text, "Fuzz", true); json && json->is_object())
        if (auto name = json->find("picture"); name != json->end() && name->is_string()) {
            std::string file = name->get<std::string>();
            if (!file.empty() && file.size() < 100 && file.find_first_of("/\\") == std::string::npos &&
                file != "." && file != ".." && file.find('\0') == std::string::npos)
                fuzz::WriteContent("Dovra/Texture/" + file, picture);
        }
    if (const SpriteSheet* sheet = Resources::LoadSpriteSheet("Dovra/Texture/Fuzz"))
        for (const auto& sprite : sheet->sprites) SpritePicture(sprite);
    return 0;
}
