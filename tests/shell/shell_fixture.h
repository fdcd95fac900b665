#pragma once
// A clean world for the screen-flow tests: the story world's statics, preference store and
// data folder, plus a fresh engine, screen list, device and input, on the small shell
// fixture screens.
#include "../story/story_fixture.h"
#include "i18n/language_manager.h"
#include "platform/animator.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/screens.h"

namespace dovra::testing {

inline const std::filesystem::path kShellFixture = std::filesystem::path(DOVRA_FIXTURES) / "shell";

class ShellWorld : public StoryWorld {
protected:
    void SetUp() override {
        StoryWorld::SetUp();
        Resources::SetContentRoot(kShellFixture);
    }

    // Loads a screen and runs its first frame (set-up at the load, start in the frame after).
    void Open(const std::string& screen) {
        ScreenManager::LoadScreen(screen);
        Engine::Step();
        Engine::Step();
    }
    static Node* At(const std::string& path) { return Engine::Find(path); }
    static Animator* AnimatorAt(const std::string& path) {
        Node* node = At(path);
        return node ? node->GetComponent<Animator>() : nullptr;
    }
    static bool IsOpen(const std::string& path) {
        Animator* animator = AnimatorAt(path);
        return animator && animator->GetBool("IsOpen");
    }
    // A book of chapters "1".."n", each of two scenes, cursor at chapter 0 scene 0.
    StoryBook& SmallBook(int chapters = 3) {
        std::vector<std::pair<std::string, std::vector<std::string>>> list;
        for (int i = 1; i <= chapters; ++i) list.push_back({std::to_string(i), {"scene_a", "scene_b"}});
        return MakeBook(list);
    }
};

}  // namespace dovra::testing
