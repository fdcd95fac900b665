/*
 * Keeps the application's input and pause state in file-level variables that the static methods
 * read and change. A back press or swipe raises its flag at once and queues EndFrame with the
 * engine, which lowers both flags. A pause change is passed to listeners found by walking the
 * active scene and the persistent one.
 */
#include "platform/input.h"

#include <vector>

#include "platform/engine.h"

namespace dovra {
namespace {
bool backDown = false;
bool swipeDown = false;
bool inButtonPress = false;
int backPresses = 0;
bool paused = false;

void CollectListeners(Node* node, std::vector<AppPauseListener*>& out) {
    // Returning here skips the whole subtree, so nothing below a hidden or dying node is told.
    if (!node->ActiveSelf() || node->IsMarkedForDestroy()) return;
    for (const auto& c : node->Components())
        if (c->IsEnabled() && c->awakeCalled)
            if (auto* l = dynamic_cast<AppPauseListener*>(c.get())) out.push_back(l);
    for (size_t i = 0; i < node->ChildCount(); ++i) CollectListeners(node->Child(i), out);
}
}  // namespace

void AppInput::PressBack() {
    backDown = true;
    ++backPresses;
    Engine::OnEndOfFrame([] { EndFrame(); });
}

bool AppInput::GetKeyDownEscape() { return backDown; }

void AppInput::SwipeDown() {
    swipeDown = true;
    Engine::OnEndOfFrame([] { EndFrame(); });
}

bool AppInput::GetSwipeDown() { return swipeDown; }

bool AppInput::InButtonPress() { return inButtonPress; }

void AppInput::SetInButtonPress(bool on) { inButtonPress = on; }

// Several presses in one frame queue several calls; the repeats change nothing.
void AppInput::EndFrame() { backDown = swipeDown = false; }

int AppInput::BackPressCount() { return backPresses; }

void AppInput::SetPaused(bool value) {
    if (paused == value) return;
    // Stored before the listeners run, so IsPaused already gives the new value inside their
    // callbacks.
    paused = value;
    // Listeners are gathered first so that what they do to the tree can't upset the walk.
    std::vector<AppPauseListener*> listeners;
    for (Scene* scene : {Engine::ActiveScene(), &Engine::Persistent()}) {
        if (!scene) continue;
        for (const auto& root : scene->Roots()) CollectListeners(root.get(), listeners);
    }
    for (auto* l : listeners) l->OnApplicationPause(value);
}

bool AppInput::IsPaused() { return paused; }

void AppInput::Reset() {
    backDown = swipeDown = false;
    backPresses = 0;
    paused = false;
    Screen::sleepTimeout = Screen::SystemSetting;
    Screen::width = 1080;
    Screen::height = 1920;
}

}  // namespace dovra
