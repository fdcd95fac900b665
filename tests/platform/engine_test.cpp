/*
 * Checks the order of lifecycle calls within a frame, routines that wait across frames, and the
 * node tree with its paths, sibling order and transforms. Recorder writes its lifecycle calls and
 * routine steps into one list, which the tests compare or count after stepping the engine.
 * Routines are C++ coroutines started under a name, and that name is used to stop or query them.
 * The engine tests share global engine state that the fixture resets, while the SceneGraph tests
 * build a local Scene and need no stepping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

using namespace dovra;

namespace {

// Records what the engine calls, in order, into one shared list.
std::vector<std::string> calls;

struct Recorder : Component {
    std::string tag;
    void Awake() override { calls.push_back(tag + ".Awake"); }
    void OnEnable() override { calls.push_back(tag + ".OnEnable"); }
    void OnDisable() override { calls.push_back(tag + ".OnDisable"); }
    void Start() override { calls.push_back(tag + ".Start"); }
    void Update() override { calls.push_back(tag + ".Update"); }
    void LateUpdate() override { calls.push_back(tag + ".LateUpdate"); }
    void OnDestroy() override { calls.push_back(tag + ".OnDestroy"); }

    // Logs a numbered call before each wait and ".done" after the last: two steps of "t" give t0,
    // t1, t.done with a wait after each number. The name is taken by value because the coroutine
    // outlives the call, and a reference to a temporary would dangle after the first wait.
    Routine Ticker(std::string name, int steps, float wait) {
        for (int i = 0; i < steps; ++i) {
            calls.push_back(name + std::to_string(i));
            co_await WaitSeconds(wait);
        }
        calls.push_back(name + ".done");
    }
    Routine AtEndOfFrame() {
        co_await EndOfFrame();
        calls.push_back("endOfFrame");
    }
    Routine Inner() {
        calls.push_back("inner.begin");
        co_await NextFrame();
        calls.push_back("inner.end");
    }
    // Awaits another routine directly, so "outer.end" can't be logged before Inner has finished.
    Routine Outer() {
        calls.push_back("outer.begin");
        co_await Inner();
        calls.push_back("outer.end");
    }
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        calls.clear();
        auto scene = std::make_unique<Scene>("Test");
        root = scene->CreateRoot("Canvas");
        Engine::SetActiveScene(std::move(scene));
    }
    void TearDown() override { Engine::Reset(); }

    // The tag is set after AddComponent returns, so anything recorded during that call carries an
    // empty tag.
    Recorder* AddRecorder(Node* n, std::string tag) {
        auto* r = n->AddComponent<Recorder>();
        r->tag = std::move(tag);
        return r;
    }
    // Matches whole entries, so "t1" doesn't count "t.done" or "r.Update".
    size_t CountOf(const std::string& call) { return std::count(calls.begin(), calls.end(), call); }

    Node* root = nullptr;
};

TEST_F(EngineTest, LifecycleRunsCreatedBeforeStartedAndUpdatesInFrameOrder) {
    Node* a = root->CreateChild("A");
    Node* b = root->CreateChild("B");
    AddRecorder(a, "a");
    AddRecorder(b, "b");
    AwakeTree(root);
    // Each component is enabled right after its own Awake, before the next one wakes.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    calls.clear();
    Engine::Step();
    // Every phase finishes for both components before the next phase begins.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(EngineTest, InactiveNodesWakeWhenFirstActivated) {
    Node* a = root->CreateChild("A");
    a->SetActive(false);
    AddRecorder(a, "a");
    AwakeTree(root);
    Engine::Step();
    EXPECT_TRUE(calls.empty());
    a->SetActive(true);
    // Activation wakes the component at once, without a frame step; Start is not among the calls
    // yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
}

TEST_F(EngineTest, RoutineRunsAtOnceThenWaitsUnderTheTimeScale) {
    AwakeTree(root);
    auto* r = AddRecorder(root, "r");
    calls.clear();
    Time::timeScale = 2.f;  // 0.5 s of story time pass in 0.25 s of frames
    r->StartRoutine("Tick", r->Ticker("t", 2, 0.5f));
    EXPECT_EQ(CountOf("t0"), 1u);  // ran up to its first wait immediately
    Engine::StepFrames(14);        // 14 frames * 1/60 * 2 = 0.4667 s
    EXPECT_EQ(CountOf("t1"), 0u);
    Engine::StepFrames(1);  // 0.5 s
    EXPECT_EQ(CountOf("t1"), 1u);
    // Another 15 frames add 15 / 60 * 2 = 0.5 s, which ends the second wait.
    Engine::StepFrames(15);
    EXPECT_EQ(CountOf("t.done"), 1u);
    EXPECT_FALSE(r->IsRoutineRunning("Tick"));
}

TEST_F(EngineTest, StoppingByNameAndStartingAgainRestarts) {
    AwakeTree(root);
    auto* r = AddRecorder(root, "r");
    calls.clear();
    r->StartRoutine("Tick", r->Ticker("t", 3, 0.1f));
    // 0.11 s is enough for one wait of 0.1 s but not for two, so the routine is stopped between t1
    // and t2.
    Engine::StepSeconds(0.11);
    EXPECT_EQ(CountOf("t1"), 1u);
    r->StopRoutine("Tick");
    EXPECT_FALSE(r->IsRoutineRunning("Tick"));
    r->StartRoutine("Tick", r->Ticker("t", 3, 0.1f));
    EXPECT_EQ(CountOf("t0"), 2u);  // from the beginning again
    Engine::StepSeconds(1.0);
    // One second covers all three waits of the new run. Counts of 1 show that the stopped run
    // never went on beside it.
    EXPECT_EQ(CountOf("t2"), 1u);
    EXPECT_EQ(CountOf("t.done"), 1u);
}

TEST_F(EngineTest, EndOfFrameRoutinesResumeAfterLateUpdate) {
    AwakeTree(root);
    auto* r = AddRecorder(root, "r");
    // Gets Start out of the way, so the list below holds one ordinary frame.
    Engine::Step();
    calls.clear();
    // Runs up to its EndOfFrame wait at once and logs nothing yet.
    r->StartRoutine("End", r->AtEndOfFrame());
    Engine::Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.Update", "r.LateUpdate", "endOfFrame"}));
}

TEST_F(EngineTest, AwaitedRoutineRunsInsideTheAwaitingOne) {
    AwakeTree(root);
    auto* r = AddRecorder(root, "r");
    r->StartRoutine("Outer", r->Outer());
    // One step is enough: the inner routine resumes and ends, and the outer one goes on in the
    // same frame.
    Engine::Step();
    std::vector<std::string> routineCalls;
    for (auto& c : calls)
        if (c.find("outer") == 0 || c.find("inner") == 0) routineCalls.push_back(c);
    EXPECT_EQ(routineCalls, (std::vector<std::string>{"outer.begin", "inner.begin", "inner.end", "outer.end"}));
}

TEST_F(EngineTest, RoutinesStopWithTheirOwnerOrItsDeactivation) {
    Node* a = root->CreateChild("A");
    AwakeTree(root);
    auto* r = AddRecorder(a, "r");
    // A hundred steps can't finish within this test, so when the routine is no longer running,
    // something stopped it.
    r->StartRoutine("Tick", r->Ticker("t", 100, 0.f));
    a->SetActive(false);
    EXPECT_FALSE(r->IsRoutineRunning("Tick"));
    a->SetActive(true);
    // Activating the node again doesn't matter to the old routine, so a new one is started to be
    // running when its owner is destroyed.
    r->StartRoutine("Tick", r->Ticker("u", 100, 0.f));
    DestroyNode(a);
    // DestroyNode only marks the node; the step carries out the removal and calls OnDestroy.
    Engine::Step();
    EXPECT_EQ(root->FindChild("A"), nullptr);
    EXPECT_EQ(CountOf("r.OnDestroy"), 1u);
    Engine::StepFrames(3);  // nothing left to resume, nothing dangling
}

TEST_F(EngineTest, StartingARoutineOnAnInactiveObjectIsAnError) {
    Node* a = root->CreateChild("A");
    a->SetActive(false);
    AwakeTree(root);
    auto* r = a->AddComponent<Recorder>();
    // Calling Ticker creates the routine without running its body. StartRoutine refuses it on an
    // inactive node and logs one error, so "t0" never appears.
    r->StartRoutine("Tick", r->Ticker("t", 1, 0.f));
    EXPECT_EQ(CountOf("t0"), 0u);
    EXPECT_EQ(Log::CountErrors(), 1);
}

TEST(SceneGraph, PathLookupsAndActivityInHierarchy) {
    Scene scene("S");
    Node* canvas = scene.CreateRoot("Canvas");
    Node* talk = canvas->CreateChild("Panel")->CreateChild("Talk");
    Node* fade = talk->CreateChild("FadeIn");
    EXPECT_EQ(scene.Find("Canvas/Panel/Talk/FadeIn"), fade);
    // A scene path starts with the root's name, while a node's path starts below the node itself.
    // FindDeep takes a bare name and searches further down than the direct children.
    EXPECT_EQ(canvas->Find("Panel/Talk"), talk);
    EXPECT_EQ(scene.Find("Canvas/Panel/Nope"), nullptr);
    EXPECT_EQ(scene.Find("Nope"), nullptr);
    EXPECT_EQ(canvas->FindDeep("FadeIn"), fade);
    EXPECT_EQ(fade->Path(), "Canvas/Panel/Talk/FadeIn");
    canvas->Find("Panel")->SetActive(false);
    // Deactivating an ancestor leaves a node's own flag alone and changes only its activity in the
    // hierarchy.
    EXPECT_TRUE(fade->ActiveSelf());
    EXPECT_FALSE(fade->ActiveInHierarchy());
    EXPECT_EQ(scene.Find("Canvas/Panel/Talk/FadeIn"), fade);  // inactive objects are still found
}

TEST(SceneGraph, SiblingOrder) {
    Scene scene("S");
    Node* p = scene.CreateRoot("P");
    Node* a = p->CreateChild("a");
    Node* b = p->CreateChild("b");
    Node* c = p->CreateChild("c");
    // The order goes from a, b, c to c, a, b, and then to c, b, a once a is moved last.
    c->SetAsFirstSibling();
    EXPECT_EQ(p->Child(0), c);
    a->SetAsLastSibling();
    EXPECT_EQ(p->Child(2), a);
    EXPECT_EQ(b->SiblingIndex(), 1);
}

TEST(SceneGraph, WorldPositionsAfterReparenting) {
    Scene scene("S");
    Node* left = scene.CreateRoot("Left");
    left->localPosition = {10, 0, 0};
    Node* right = scene.CreateRoot("Right");
    right->localPosition = {100, 50, 0};
    right->localScale = {2, 2, 1};
    right->localRotationZ = 90;
    Node* child = left->CreateChild("Child");
    child->localPosition = {5, 0, 0};
    EXPECT_EQ(child->WorldPosition(), (Vec3{15, 0, 0}));

    child->SetParent(right);  // keeps where it is in the world
    Vec3 w = child->WorldPosition();
    EXPECT_NEAR(w.x, 15, 1e-3);
    EXPECT_NEAR(w.y, 0, 1e-3);
    // (15,0) relative to (100,50), rotated back by 90 degrees and halved.
    EXPECT_NEAR(child->localPosition.x, -25, 1e-3);
    // The offset is (15 - 100, 0 - 50) = (-85, -50). Turned back by 90 degrees it is (-50, 85),
    // and halved (-25, 42.5).
    EXPECT_NEAR(child->localPosition.y, 42.5, 1e-3);

    child->SetParent(left, false);  // keeps its local position instead
    // The local x of -25 is kept and left adds its 10, which gives -15.
    EXPECT_NEAR(child->WorldPosition().x, -15, 1e-3);
}

}  // namespace
