// Prefabs that copy one another: the input is up to 64 prefab files, split at lines
// "---", written as Dovra/Prefabs/Chain/P0 .. P63; P0 is copied under a node of the current
// screen, every prefab it names expanded, with the nesting bounded across the files.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/screen_loader.h"

using namespace dovra;

constexpr int kFiles = 64;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    std::string_view text = fuzz::AsText(data, size);
    for (int i = 0; i < kFiles; ++i) {
        size_t cut = text.find("\n---\n");
        std::string_view part = i + 1 < kFiles ? text.substr(0, cut) : text;
        fuzz::WriteContent("Dovra/Prefabs/Chain/P" + std::to_string(i) + ".json", part);
        text = cut == std::string_view::npos || i + 1 == kFiles ? std::string_view() : text.substr(cut + 5);
    }
    auto scene = std::make_unique<Scene>("Fuzz");
    Node* holder = scene->CreateRoot("Holder");
    Engine::SetActiveScene(std::move(scene));
    ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Chain/P0", holder);
    ScreenLoader::Reset();
    Engine::Reset();
    return 0;
}
