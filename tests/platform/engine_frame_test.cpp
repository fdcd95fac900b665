/*
 * Checks when the engine calls Start relative to waking, activation, spawning and destruction.
 * Each Starter appends its calls to one list, which SetUp empties, and the tests step frames and
 * compare the list exactly. Components have to be woken through AwakeTree before stepping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/log.h"

using namespace dovra;

namespace {

std::vector<std::string> calls;

struct Starter : Component {
    std::string tag;
    Node* spawnUnder = nullptr;  // Start adds another Starter there
    void Start() override {
        calls.push_back(tag + ".Start");
        if (spawnUnder) {
            auto* child = spawnUnder->CreateChild("Spawned")->AddComponent<Starter>();
            // The tag is set after AddComponent returns, which is early enough because the new
            // component's Start comes later.
            child->tag = "spawned";
        }
    }
    void Update() override { calls.push_back(tag + ".Update"); }
};

class EngineFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        calls.clear();
        auto scene = std::make_unique<Scene>("Test");
        root = scene->CreateRoot("Canvas");
        Engine::SetActiveScene(std::move(scene));
    }
    void TearDown() override { Engine::Reset(); }
    Starter* Add(Node* n, const char* tag) {
        auto* s = n->AddComponent<Starter>();
        s->tag = tag;
        return s;
    }
    Node* root = nullptr;
};

TEST_F(EngineFrameTest, StartWaitsForActiveAndEnabledThenRunsOnce) {
    Starter* disabled = Add(root->CreateChild("A"), "a");
    disabled->SetEnabled(false);
    Node* hidden = root->CreateChild("B");
    Add(hidden, "b");
    AwakeTree(root);
    // This node was awake before it was hidden, so being awake isn't enough for Start.
    hidden->SetActive(false);
    Engine::StepFrames(2);
    EXPECT_TRUE(calls.empty());

    disabled->SetEnabled(true);
    hidden->SetActive(true);
    Engine::StepFrames(2);
    // Both Starts come before any Update, and the second frame has Updates only.
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "b.Start", "a.Update", "b.Update", "a.Update", "b.Update"}));
}

// The spawned component is started after its creator but before the frame's first Update, so it
// gets a full Update in the same frame.
TEST_F(EngineFrameTest, ComponentsWokenByAStartStartInTheSameFrame) {
    Add(root, "first")->spawnUnder = root;
    AwakeTree(root);
    Engine::Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"first.Start", "spawned.Start", "first.Update", "spawned.Update"}));
}

TEST_F(EngineFrameTest, DestroyedBeforeItsStartIsNeverStarted) {
    Node* gone = root->CreateChild("Gone");
    Add(gone, "gone");
    Node* later = root->CreateChild("Later");
    Add(later, "later");
    AwakeTree(root);
    DestroyNodeImmediate(gone);
    DestroyNode(later);  // at the end of the frame: it isn't reached in its last frame either
    Engine::Step();
    EXPECT_TRUE(calls.empty());
    Engine::Step();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
