// An animator controller: loaded, then run for a few seconds with every parameter set.
#include "fuzz_support.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/scene.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    fuzz::WriteContent("Dovra/Animators/Fuzz.json", fuzz::AsText(data, size));
    if (auto controller = LoadAnimatorController("Dovra/Animators/Fuzz")) {
        auto scene = std::make_unique<Scene>("Fuzz");
        Node* node = scene->CreateRoot("Animated");
        auto* animator = node->AddComponent<Animator>();
        animator->SetController(controller);
        // Each parameter is set in all three ways, whatever type the controller gives it, so the
        // setters also meet names of another type.
        for (const auto& p : controller->parameters) {
            animator->SetBool(p.name, true);
            animator->SetTrigger(p.name);
            animator->SetInteger(p.name, 1);
        }
        // Thirty steps of 0.1 add up to three seconds of animation time.
        for (int i = 0; i < 30; ++i) animator->Advance(0.1f);
    }
    // The scene, its animator and the local controller handle have gone out of scope by now.
    ReleaseAnimatorControllers();
    return 0;
}
