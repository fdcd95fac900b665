/*
 * Drives screen changes frame by frame and checks when the new screen takes over, what is
 * destroyed or kept, and how failures are reported. A load request does not change the screen by
 * itself; Engine::Step carries it out, so the tests request, step and then read the current screen
 * name. The fixture stores load results as text in loaded, while probes record their calls in a
 * shared list. StartOnLoading puts a known screen in place and clears both records, so later
 * checks see just the change under test.
 */
#include <gtest/gtest.h>

#include "content_probes.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screens.h"

using namespace dovra;
using dovra::testing::Probe;
using dovra::testing::ProbeCalls;

namespace {

// Records the screen each LateUpdate sees, to tell when in the frame a screen changes.
struct FrameWatcher : Component {
    // Borrowed from the test. It must be set before the first LateUpdate, which uses it without a
    // check.
    std::vector<std::string>* seen = nullptr;
    void LateUpdate() override { seen->push_back(ScreenManager::CurrentScreenName()); }
};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::Reset();
        ScreenManager::Reset();
        Resources::SetContentRoot(DOVRA_FIXTURES "/platform/screens");
        ProbeCalls().clear();
        // The callback captures this, so it may run only while the fixture is alive.
        ScreenManager::OnScreenLoaded(
            [this](const std::string& name, bool ok) { loaded.push_back(name + (ok ? " loaded" : " failed")); });
    }
    void TearDown() override {
        Engine::Reset();
        ScreenManager::Reset();
        Resources::Reset();
    }
    // Starts the run on "Loading".
    void StartOnLoading() {
        ScreenManager::LoadScreen("Loading");
        Engine::Step();
        // A failing ASSERT leaves only this helper, not the test that called it, and the two
        // records are then not cleared.
        ASSERT_EQ(ScreenManager::CurrentScreenName(), "Loading");
        loaded.clear();
        ProbeCalls().clear();
    }
    std::vector<std::string> loaded;
};

TEST_F(ScreensTest, RegistrationListKeepsItsOrder) {
    const auto& names = ScreenManager::ScreenNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Loading");
    EXPECT_EQ(names[1], "MainMenu");
    // Positions are zero-based indexes into the same list, with -1 for a name that is not in it.
    EXPECT_EQ(ScreenManager::PositionOf("scene_Template"), 2);
    EXPECT_EQ(ScreenManager::PositionOf("Nowhere"), -1);
}

TEST_F(ScreensTest, LoadScreenReplacesTheCurrentScreenAtTheEndOfTheFrame) {
    StartOnLoading();
    std::vector<std::string> seen;
    // The watcher sits on the old screen and goes away with it, so seen gets one entry for the
    // frame in which the change happens.
    Engine::Find("Canvas")->AddComponent<FrameWatcher>()->seen = &seen;

    ScreenManager::LoadScreen("MainMenu");
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "Loading");
    Engine::Step();
    EXPECT_EQ(seen, std::vector<std::string>{"Loading"});  // the whole frame ran on the old screen
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
    // The old screen is destroyed before the new one wakes.
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"loading.OnDestroy", "menu.Awake"}));
    EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu loaded"});
    EXPECT_NE(Engine::Find("Canvas/TransitionCover"), nullptr);
}

TEST_F(ScreensTest, PersistentObjectsSurviveTheChange) {
    StartOnLoading();
    Node* keeper = Engine::ActiveScene()->CreateRoot("Sound");
    keeper->AddComponent<Probe>()->label = "sound";
    // This root was created by hand after its screen had loaded, so the test wakes it itself.
    AwakeTree(keeper);
    Engine::DontDestroyOnLoad(keeper);

    ScreenManager::LoadScreen("MainMenu");
    Engine::Step();
    // Comparing with the pointer, and not just with null, shows that the same object is still
    // there and not a copy.
    EXPECT_EQ(Engine::Find("Sound"), keeper);
    EXPECT_EQ(std::count(ProbeCalls().begin(), ProbeCalls().end(), "sound.OnDestroy"), 0);
    ScreenManager::LoadScreen("Loading");
    Engine::Step();
    EXPECT_EQ(Engine::Find("Sound"), keeper);
}

TEST_F(ScreensTest, AsyncLoadIsHeldBackUntilActivationIsAllowed) {
    StartOnLoading();
    auto op = ScreenManager::LoadScreenAsync(1);
    ASSERT_NE(op, nullptr);
    // Set before the first Step, so that the new screen cannot take over during the loop below.
    op->allowSceneActivation = false;
    EXPECT_EQ(op->name, "MainMenu");

    float last = op->progress;
    // Progress has to rise in each of these frames and reach 0.9 with the last one. The 20 further
    // frames then show that it waits there.
    for (int frame = 0; frame < ScreenManager::loadingFrames; ++frame) {
        Engine::Step();
        EXPECT_GT(op->progress, last);
        EXPECT_LE(op->progress, 0.9f);
        last = op->progress;
    }
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    Engine::StepFrames(20);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "Loading");
    EXPECT_TRUE(loaded.empty());

    op->allowSceneActivation = true;
    // With the loading already done, a single frame is enough to finish the change once activation
    // is allowed.
    Engine::Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed);
    EXPECT_FLOAT_EQ(op->progress, 1);
    EXPECT_EQ(ScreenManager::CurrentScreenName(), "MainMenu");
    EXPECT_EQ(loaded, std::vector<std::string>{"MainMenu loaded"});
}

TEST_F(ScreensTest, FailedLoadKeepsTheScreenAndReportsWhy) {
    StartOnLoading();
    struct Case {
        const char* name;
        const char* errorStart;
    };
    // Broken and Missing fail at their own files, Unlisted already at the screen list. In the
    // three cases the old screen stays, the callback reports a failure and one error is logged.
    for (auto c : {Case{"Broken", "Dovra/Screens/Broken: JSON error at byte "},
                   Case{"Missing", "Dovra/Screens/Missing: no such screen"},
                   Case{"Unlisted", "Screen \"Unlisted\" is not in Dovra/Screens/ScreenList"}}) {
        SCOPED_TRACE(c.name);
        Log::ClearCapture();
        loaded.clear();
        ScreenManager::LoadScreen(c.name);
        Engine::Step();
        EXPECT_EQ(ScreenManager::CurrentScreenName(), "Loading");
        EXPECT_EQ(loaded, std::vector<std::string>{std::string(c.name) + " failed"});
        EXPECT_TRUE(ScreenManager::LastLoadError().starts_with(c.errorStart)) << ScreenManager::LastLoadError();
        EXPECT_EQ(Log::CountErrors(), 1);
    }
    // An index outside the list gives no operation object at all, so callers have to check for
    // null.
    EXPECT_EQ(ScreenManager::LoadScreenAsync(99), nullptr);
}

TEST_F(ScreensTest, CoverFromContentEndsItsClosingWithItsEvent) {
    ScreenManager::LoadScreen("MainMenu");
    Engine::Step();
    auto* cover = Engine::Find("Canvas/TransitionCover")->GetComponent<Animator>();
    ASSERT_NE(cover, nullptr);
    cover->SetBool("IsOpen", false);
    // The two checks enclose the moment of the event: it has not fired after about 0.49 seconds
    // and has fired exactly once by about 0.54.
    Engine::StepSeconds(0.49);
    EXPECT_EQ(std::count(ProbeCalls().begin(), ProbeCalls().end(), "menu.Say(covered)"), 0);
    Engine::StepSeconds(0.05);
    EXPECT_EQ(std::count(ProbeCalls().begin(), ProbeCalls().end(), "menu.Say(covered)"), 1);
    EXPECT_TRUE(cover->IsInState(0, "Closed"));
    EXPECT_EQ(Log::CountErrors(), 0);
}

}  // namespace
