// A prefab: copied under a node of the current screen, references resolved, woken.
#include "fuzz_support.h"
#include "platform/engine.h"
#include "platform/scene.h"
#include "platform/screen_loader.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/Prefabs/Fuzz.json", fuzz::AsText(data, size));
    auto scene = std::make_unique<Scene>("Fuzz");
    Node* holder = scene->CreateRoot("Holder");
    Engine::SetActiveScene(std::move(scene));
    ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Fuzz", holder);
    ScreenLoader::Reset();
    Engine::Reset();
    return 0;
}
