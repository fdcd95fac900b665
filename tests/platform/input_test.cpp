/*
 * Drives the back key, the pause state and the sleep timeout by hand and checks which components
 * notice. Probes on scene nodes append tagged entries to one shared list, so a single comparison
 * covers who heard an event, in which frame and in what order. Nodes must be woken with AwakeTree
 * before they take part, and Engine::Step then runs frames. Engine and AppInput hold static state,
 * so the fixture resets both around each test.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

using namespace dovra;

namespace {

// Shared by all probes and emptied in SetUp, so entries from one test don't reach the next.
std::vector<std::string> heard;

// Polls the back key every frame and hears pause changes.
struct BackAndPauseProbe : Component, AppPauseListener {
    std::string tag;
    void Update() override {
        // The frame number in the entry shows a key-down seen too late or in two frames.
        if (AppInput::GetKeyDownEscape()) heard.push_back(tag + ".back@" + std::to_string(Time::frameCount));
    }
    void OnApplicationPause(bool paused) override { heard.push_back(tag + (paused ? ".paused" : ".resumed")); }
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        AppInput::Reset();
        heard.clear();
        auto scene = std::make_unique<Scene>("Test");
        // The raw pointer is taken before the scene moves into the engine and is used by the tests
        // afterwards.
        canvas = scene->CreateRoot("Canvas");
        Engine::SetActiveScene(std::move(scene));
    }
    void TearDown() override {
        Engine::Reset();
        AppInput::Reset();
    }
    BackAndPauseProbe* Probe(Node* n, std::string tag) {
        auto* p = n->AddComponent<BackAndPauseProbe>();
        p->tag = std::move(tag);
        return p;
    }
    Node* canvas = nullptr;
};

TEST_F(InputTest, BackKeyIsDownForTheOneFrameAfterThePress) {
    Probe(canvas, "a");
    Probe(canvas->CreateChild("Child"), "b");
    AwakeTree(canvas);
    // Uses up frame 1, so the press falls between frames and is seen in frame 2. Frames 3 and 4 of
    // the next three must stay silent.
    Engine::Step();
    AppInput::PressBack();
    EXPECT_TRUE(AppInput::GetKeyDownEscape());
    Engine::StepFrames(3);
    EXPECT_EQ(heard, (std::vector<std::string>{"a.back@2", "b.back@2"}));
    EXPECT_FALSE(AppInput::GetKeyDownEscape());

    // Two presses before one frame are still one key-down frame.
    heard.clear();
    AppInput::PressBack();
    AppInput::PressBack();
    Engine::StepFrames(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"a.back@5", "b.back@5"}));
    // Counts presses, not key-down frames: 1 + 2 = 3, though only two frames saw the key.
    EXPECT_EQ(AppInput::BackPressCount(), 3);
}

TEST_F(InputTest, ResetAndEndFrameClearTheBackKey) {
    AppInput::PressBack();
    AppInput::EndFrame();
    EXPECT_FALSE(AppInput::GetKeyDownEscape());
    AppInput::PressBack();
    Engine::Reset();  // drops the engine's end-of-frame work
    AppInput::Reset();
    EXPECT_FALSE(AppInput::GetKeyDownEscape());
    // After both resets a new press must still be cleared by the end of one frame, so the clearing
    // has to be set up again.
    AppInput::PressBack();
    Engine::Step();
    EXPECT_FALSE(AppInput::GetKeyDownEscape());
}

TEST_F(InputTest, PauseReachesActiveEnabledComponentsOnTheScreenAndSurvivors) {
    Probe(canvas, "screen");
    Probe(canvas->CreateChild("Inactive"), "inactive");
    // Switched off before AwakeTree, so this probe is never active during the test.
    canvas->FindChild("Inactive")->SetActive(false);
    Probe(canvas->CreateChild("Disabled"), "disabled")->SetEnabled(false);
    // The persistent scene is separate from the active one, and its components are told after
    // those on the screen.
    Node* kept = Engine::Persistent().CreateRoot("SoundManager");
    Probe(kept, "kept");
    AwakeTree(canvas);
    AwakeTree(kept);

    AppInput::SetPaused(true);
    AppInput::SetPaused(true);  // no change: nobody told
    EXPECT_TRUE(AppInput::IsPaused());
    AppInput::SetPaused(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"screen.paused", "kept.paused", "screen.resumed", "kept.resumed"}));
}

TEST_F(InputTest, ComponentsNotYetCreatedHearNoPause) {
    Probe(canvas, "unborn");  // its screen was never woken
    AppInput::SetPaused(true);
    EXPECT_TRUE(heard.empty());
}

TEST_F(InputTest, ScreenSleepTimeoutStartsAtTheSystemSetting) {
    // Holds because SetUp resets AppInput; the value is static and would otherwise carry over from
    // an earlier test.
    EXPECT_EQ(Screen::sleepTimeout, Screen::SystemSetting);
    Screen::sleepTimeout = Screen::NeverSleep;
    AppInput::Reset();
    // The literals pin the numeric values, so renumbering the constants fails here even if the
    // names still agree.
    EXPECT_EQ(Screen::sleepTimeout, -2);
    EXPECT_EQ(Screen::NeverSleep, -1);
}

}  // namespace
