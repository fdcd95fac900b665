/*
 * Builds animators from JSON controllers, steps the engine by frames or seconds, and checks the
 * state reached, the values written to the node, the events fired and the errors logged. Tests
 * usually go through Make, then set parameters or call Play, then step. Controller events call
 * Probe components, which add a line to one shared list that Count searches. The engine, the log,
 * the resources, the screens and that list outlive a single test, so the fixture resets them
 * before it builds its scene.
 */
#include <gtest/gtest.h>

#include "content_probes.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screens.h"

using namespace dovra;
using dovra::testing::AlphaProbe;
using dovra::testing::Probe;
using dovra::testing::ProbeCalls;

namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::Reset();
        ScreenManager::Reset();
        ProbeCalls().clear();
        auto scene = std::make_unique<Scene>("Test");
        panel = scene->CreateRoot("Panel");
        probe = panel->AddComponent<Probe>();
        // The label is the prefix of each recorded call, so an event with op Say and arg "half"
        // shows up as "panel.Say(half)".
        probe->label = "panel";
        alpha = panel->AddComponent<AlphaProbe>();
        // Moving the unique_ptr hands the scene to the engine without moving the Scene object, so
        // panel, probe and alpha still point at live objects afterwards.
        Engine::SetActiveScene(std::move(scene));
    }
    void TearDown() override {
        Engine::Reset();
        ScreenManager::Reset();
    }

    // An animator on "Panel" with the controller written as JSON.
    Animator* Make(const char* json, Node* on = nullptr) {
        auto controller = ReadAnimatorController(Json::parse(json), "Dovra/Animators/Test");
        EXPECT_NE(controller, nullptr);
        // Without a node the animator lands on Panel. Tests that need several animators pass a
        // child each, so their states, parameters and tracks don't mix.
        auto* a = (on ? on : panel)->AddComponent<Animator>();
        a->SetController(controller);
        // Waking starts at Panel even when the animator sits on a child, so a node passed as "on"
        // has to be below Panel. The controller is set first, so it is already there when the
        // animator wakes.
        AwakeTree(panel);
        return a;
    }
    // Compares whole strings, arguments included: "panel.Say(half)" doesn't count
    // "panel.Say(mid)".
    int Count(const std::string& call) {
        return static_cast<int>(std::count(ProbeCalls().begin(), ProbeCalls().end(), call));
    }

    // None of these three own anything: the scene does, so they are good only until the engine
    // lets go of it.
    Node* panel = nullptr;
    Probe* probe = nullptr;
    AlphaProbe* alpha = nullptr;
};

// The JSON lists no states or parameters: Closed, Opening, Open, Closing and the bool IsOpen come
// from the "Panel" template. Opening lasts 0.5 s, so its event at 0.25 falls halfway; "end" stands
// for the end of Closing, 0.25 s in.
const char* kPanel = R"({
  "template": "Panel", "openDuration": 0.5, "closeDuration": 0.25,
  "tracks": [
    {"property": "anchoredPosition", "closed": [0, -1000], "open": [0, 0]},
    {"property": "alpha", "closed": 0, "open": 1}
  ],
  "events": [
    {"state": "Opening", "time": 0.25, "kind": "Probe", "op": "Say", "arg": "half"},
    {"state": "Closing", "time": "end", "kind": "Probe", "op": "Hit"}
  ]
})";

TEST_F(AnimatorTest, PanelOpensAndClosesOnIsOpenMovingItsTracks) {
    Animator* a = Make(kPanel);
    EXPECT_EQ(a->GetCurrentStateName(0), "Closed");
    EXPECT_FALSE(a->GetBool("IsOpen"));

    a->SetBool("IsOpen", true);
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Opening");
    Engine::StepSeconds(0.25);
    // Halfway through 0.5 s, y is midway between -1000 and 0 and alpha midway between 0 and 1. The
    // margins are 4% of each range, room for the extra frame already stepped.
    EXPECT_NEAR(panel->AnchoredPosition().y, -500, 40);
    EXPECT_NEAR(alpha->alpha, 0.5f, 0.04f);
    EXPECT_EQ(Count("panel.Say(half)"), 1);

    // 0.25 + 0.3 s is past the 0.5 s of Opening, so the values must now be exactly the open ones,
    // and the event must not fire a second time.
    Engine::StepSeconds(0.3);
    EXPECT_TRUE(a->IsInState(0, "Open"));
    EXPECT_EQ(panel->AnchoredPosition(), (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(alpha->alpha, 1);
    EXPECT_EQ(Count("panel.Say(half)"), 1);

    a->SetBool("IsOpen", false);
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Closing");
    Engine::StepSeconds(0.3);
    EXPECT_EQ(a->GetCurrentStateName(0), "Closed");
    EXPECT_EQ(panel->AnchoredPosition(), (Vec2{0, -1000}));
    EXPECT_FLOAT_EQ(alpha->alpha, 0);
    EXPECT_EQ(Count("panel.Hit()"), 1);  // the event at the very end of Closing
    // More frames in Closed must not repeat the event that fired as Closing ended.
    Engine::StepFrames(30);
    EXPECT_EQ(Count("panel.Hit()"), 1);
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(AnimatorTest, PanelTurnsRoundWhenTheFlagChangesHalfway) {
    Animator* a = Make(kPanel);
    a->SetBool("IsOpen", true);
    // 0.1 s is well short of the 0.5 s opening, so the flag flips while Opening is still running.
    // Both turns must happen on the next frame, without waiting for the running state to end.
    Engine::StepSeconds(0.1);
    a->SetBool("IsOpen", false);
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Closing");
    a->SetBool("IsOpen", true);
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Opening");
    EXPECT_EQ(Count("panel.Hit()"), 0);  // Closing never reached its end
}

TEST_F(AnimatorTest, StartOpenPanelBeginsInOpen) {
    // Nothing is stepped here: the start state and the matching value of IsOpen must be in place
    // as soon as Make returns.
    Animator* a = Make(R"({"template": "Panel", "startOpen": true})");
    EXPECT_TRUE(a->IsInState(0, "Open"));
    EXPECT_TRUE(a->GetBool("IsOpen"));
    EXPECT_TRUE(a->HasParameter("IsOpenTrigger"));
}

// Idle lists its event at 0.5 before the one at 0, so firing can't rely on the order in the file.
// An exitTime of 1 means one whole duration, 0.5 s for Wait. Low needs a Level below 2 and High
// one above 4, so 2, 3 and 4 leave Wait with no way out. Go leads to Jump from any state.
const char* kMachine = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Level", "type": "int"},
                 {"name": "Ready", "type": "bool"}],
  "layers": [
    {"name": "Base Layer", "defaultState": "Idle",
     "states": [
       {"name": "Idle", "duration": 1, "events": [{"time": 0.5, "kind": "Probe", "op": "Say", "arg": "mid"},
                                                   {"time": 0, "kind": "Probe", "op": "Say", "arg": "start"}]},
       {"name": "Wait", "duration": 0.5},
       {"name": "Low"}, {"name": "High"}, {"name": "Jump", "duration": 0.2},
       {"name": "Spin", "duration": 0.25, "loop": true, "events": [{"time": 0.1, "kind": "Probe", "op": "Hit"}]}
     ],
     "transitions": [
       {"from": "any", "to": "Jump", "conditions": [{"parameter": "Go"}]},
       {"from": "Idle", "to": "Spin", "conditions": [{"parameter": "Ready"}]},
       {"from": "Wait", "to": "Low", "exitTime": 1, "conditions": [{"parameter": "Level", "mode": "less", "value": 2}]},
       {"from": "Wait", "to": "High", "exitTime": 1, "conditions": [{"parameter": "Level", "mode": "greater", "value": 4}]},
       {"from": "Jump", "to": "Idle", "exitTime": 1}
     ]},
    {"name": "Talk", "weight": 0, "states": [{"name": "Mouth", "duration": 1, "loop": true}]}
  ]
})";

TEST_F(AnimatorTest, EventsFireOnceWhenTheirTimeIsPassed) {
    Animator* a = Make(kMachine);
    // An event at time 0 fires on the very first frame; it isn't lost for having no earlier time
    // to pass from.
    Engine::Step();
    EXPECT_EQ(Count("panel.Say(start)"), 1);
    // One frame plus 0.45 s is still short of 0.5; the 0.1 s that follows crosses it.
    Engine::StepSeconds(0.45);
    EXPECT_EQ(Count("panel.Say(mid)"), 0);
    Engine::StepSeconds(0.1);
    EXPECT_EQ(Count("panel.Say(mid)"), 1);
    Engine::StepSeconds(2);
    EXPECT_EQ(Count("panel.Say(mid)"), 1);
    EXPECT_EQ(Count("panel.Say(start)"), 1);
    // Idle lasts 1 s and about 2.5 s have gone by, so the normalized time isn't held at 1. The
    // event still fired once, because Idle doesn't loop.
    EXPECT_GT(a->GetNormalizedTime(0), 2.f);  // a state without a way out keeps counting
}

TEST_F(AnimatorTest, LoopingStateFiresItsEventEveryCycle) {
    Animator* a = Make(kMachine);
    a->SetBool("Ready", true);
    Engine::Step();
    ASSERT_TRUE(a->IsInState(0, "Spin"));
    // The event falls at 0.1, 0.35, 0.6 and 0.85 s. The next would be at 1.1 s, so the one frame
    // stepped before doesn't add a fifth hit.
    Engine::StepSeconds(1.0);  // four cycles of 0.25 s
    EXPECT_EQ(Count("panel.Hit()"), 4);
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionItTakes) {
    Animator* a = Make(kMachine);
    a->SetTrigger("Go");
    // A trigger reads as a bool: true from SetTrigger until a transition uses it up.
    EXPECT_TRUE(a->GetBool("Go"));
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Jump");
    EXPECT_FALSE(a->GetBool("Go"));
    // Past the 0.2 s of Jump. Had the trigger stayed set, the transition from any state could have
    // led back into Jump.
    Engine::StepSeconds(0.25);
    EXPECT_EQ(a->GetCurrentStateName(0), "Idle");  // exit time, trigger not set again

    a->SetTrigger("Go");
    // Taken back before a frame is stepped, the trigger leaves nothing for the transition to see.
    a->ResetTrigger("Go");
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Idle");
}

TEST_F(AnimatorTest, ExitTimeTransitionsWaitForTheirConditions) {
    struct Case {
        int level;
        const char* after;
    };
    // Level 1 is below 2, 5 is above 4, and 3 meets neither condition, so that animator stays in
    // Wait after its exit time.
    for (auto c : {Case{1, "Low"}, Case{5, "High"}, Case{3, "Wait"}}) {
        SCOPED_TRACE(c.level);
        Animator* a = Make(kMachine, panel->CreateChild("Level" + std::to_string(c.level)));
        a->Play("Wait");
        a->SetInteger("Level", c.level);
        Engine::StepSeconds(0.4);
        EXPECT_EQ(a->GetCurrentStateName(0), "Wait");  // exit time not reached yet
        // 0.4 + 0.2 s passes the 0.5 s exit time.
        Engine::StepSeconds(0.2);
        EXPECT_EQ(a->GetCurrentStateName(0), c.after);
        // Unlike a trigger, an int keeps its value when a transition tests it.
        EXPECT_EQ(a->GetInteger("Level"), c.level);
    }
}

// A state that can change nothing more but its time (its end passed, or tracks of one value,
// no event left, no transition able to fire) still writes its values every frame and wakes on
// the frame a parameter, its state or a waited-for exit time changes that.
TEST_F(AnimatorTest, SettledStatesKeepTheirValuesAndWakeOnTheFrameOfAChange) {
    Animator* a = Make(kPanel);
    a->SetBool("IsOpen", true);
    Engine::StepSeconds(1);
    ASSERT_TRUE(a->IsInState(0, "Open"));
    panel->SetAnchoredPosition({5, 5});  // moved by something else: put back on the next frame
    alpha->alpha = 0.25f;
    Engine::Step();
    EXPECT_EQ(panel->AnchoredPosition(), (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(alpha->alpha, 1);

    a->SetBool("IsOpen", false);
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Closing");
    // The movement is checked one frame after Closing was entered, when y must have left its open
    // value of 0.
    Engine::Step();
    EXPECT_LT(panel->AnchoredPosition().y, 0);
    Engine::StepSeconds(1);
    ASSERT_TRUE(a->IsInState(0, "Closed"));
    a->Play("Open");  // IsOpen is false: Open leaves for Closing on the next frame
    Engine::Step();
    EXPECT_EQ(a->GetCurrentStateName(0), "Closing");

    Animator* m = Make(kMachine, panel->CreateChild("Machine"));
    m->Play("Wait");
    m->SetInteger("Level", 3);
    Engine::StepSeconds(1);  // past the exit time, no condition holds
    ASSERT_EQ(m->GetCurrentStateName(0), "Wait");
    // Wait is long past its exit time, so the new value alone must let it go on the very next
    // frame: 1 is below 2.
    m->SetInteger("Level", 1);
    Engine::Step();
    EXPECT_EQ(m->GetCurrentStateName(0), "Low");

    // Neither layer names a default state, so each starts in the first one listed. Hold has two
    // keys of the same value: its tracks have nothing left to change, yet its exit time at 0.5 s
    // must still be noticed.
    Animator* h = Make(R"({"layers": [{"states": [
        {"name": "Hold", "duration": 0.5, "tracks": [{"property": "scale", "keys": [{"time": 0, "value": 2}, {"time": 0.5, "value": 2}]}]},
        {"name": "Next"}],
        "transitions": [{"from": "Hold", "to": "Next", "exitTime": 1}]},
      {"name": "Shift", "weight": 0, "states": [
        {"name": "Right", "tracks": [{"property": "position", "keys": [{"time": 0, "value": [8, 0]}]}]}]}]})",
                       panel->CreateChild("Hold"));
    Engine::Step();
    ASSERT_TRUE(h->IsInState(0, "Hold"));
    // A single number for scale is written to all three axes.
    EXPECT_EQ(h->GetNode()->localScale, (Vec3{2, 2, 2}));  // one value throughout: settled at once
    // The limit of 60 frames ends the loop even if Hold is never left; the check after it then
    // fails.
    for (int frame = 0; frame < 60 && h->IsInState(0, "Hold"); ++frame) {
        // Read before the step, because after a transition the layer reports the time of the new
        // state. Adding the frame's deltaTime gives the time Hold had reached when it was left.
        const float before = h->GetStateTime(0);
        Engine::Step();
        if (h->IsInState(0, "Hold")) EXPECT_LT(h->GetNormalizedTime(0), 1);
        else EXPECT_GE((before + Time::deltaTime) / 0.5f, 1);  // left on the first frame it could
    }
    EXPECT_TRUE(h->IsInState(0, "Next"));
    EXPECT_EQ(h->GetNode()->localPosition.x, 0);  // a layer weighed 0 writes nothing
    // The layer blends from the position the node has now, not from a stored base. From 0 towards
    // 8 at weight 0.5 gives 4, then from 4 towards 8 gives 6. The base layer has no position track
    // that would put x back in between.
    h->SetLayerWeight(1, 0.5f);
    Engine::Step();
    EXPECT_EQ(h->GetNode()->localPosition.x, 4);
    Engine::Step();
    EXPECT_EQ(h->GetNode()->localPosition.x, 6);
    EXPECT_EQ(Log::CountErrors(), 0);
}

TEST_F(AnimatorTest, LayersByNameWithClampedWeights) {
    Animator* a = Make(kMachine);
    int talk = a->GetLayerIndex("Talk");
    EXPECT_EQ(talk, 1);
    EXPECT_EQ(a->GetLayerIndex("Base Layer"), 0);
    // An unknown name gives -1, not an error.
    EXPECT_EQ(a->GetLayerIndex("Joy"), -1);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(talk), 0);
    a->SetLayerWeight(talk, 0.4f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(talk), 0.4f);
    // Weights are held to the range 0 to 1: 1.01 becomes 1 and -0.01 becomes 0.
    a->SetLayerWeight(talk, 1.01f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(talk), 1);
    a->SetLayerWeight(talk, -0.01f);
    EXPECT_FLOAT_EQ(a->GetLayerWeight(talk), 0);
    // A layer of weight 0 still has a current state.
    EXPECT_EQ(a->GetCurrentStateName(talk), "Mouth");
}

TEST_F(AnimatorTest, SpeedAndTimeScaleStretchTheStates) {
    Animator* a = Make(kPanel);
    a->speed = 2;
    a->SetBool("IsOpen", true);
    Engine::StepSeconds(0.3);  // 0.6 s of animation: fully open
    EXPECT_TRUE(a->IsInState(0, "Open"));

    a->speed = 1;
    Time::timeScale = 0;
    a->SetBool("IsOpen", false);
    // With timeScale 0 the change to Closing still happens, since it needs no time to pass, but
    // Closing then gets no further in 60 frames.
    Engine::StepFrames(60);
    EXPECT_EQ(a->GetCurrentStateName(0), "Closing");
    // Unscaled time ignores timeScale, so 20 frames now carry Closing through its 0.25 s.
    a->unscaledTime = true;
    Engine::StepFrames(20);
    EXPECT_EQ(a->GetCurrentStateName(0), "Closed");
}

TEST_F(AnimatorTest, UnknownParameterIsOneErrorAndChangesNothing) {
    Animator* a = Make(kPanel);
    a->SetBool("IsOpened", true);
    EXPECT_EQ(Log::CountErrors(), 1);
    EXPECT_TRUE(Log::HasError("Panel: animator has no bool parameter \"IsOpened\""));
    EXPECT_FALSE(a->GetBool("IsOpen"));
    EXPECT_EQ(a->GetInteger("IsOpen"), 0);  // read of the wrong type: quietly 0
}

TEST_F(AnimatorTest, ControllerFaultsNameTheFile) {
    // Kinds and operations are checked while the controller is read, before any animator or node
    // is involved. Each bad event gives one error naming its state.
    auto c = ReadAnimatorController(Json::parse(R"({"template": "Panel",
        "events": [{"state": "Closing", "time": "end", "kind": "Probe", "op": "Hti"},
                   {"state": "Closed", "kind": "Gizmo", "op": "Hit"}]})"),
                                    "Dovra/Animators/Bad");
    ASSERT_NE(c, nullptr);  // the rest of the controller is kept
    EXPECT_EQ(Log::CountErrors(), 2);
    EXPECT_TRUE(Log::HasError("Dovra/Animators/Bad: state Closing: no operation Probe.Hti"));
    EXPECT_TRUE(Log::HasError("Dovra/Animators/Bad: state Closed: no component kind Gizmo"));

    Log::ClearCapture();
    // With no layers there is nothing to keep, so the result is null, unlike the bad events above.
    EXPECT_EQ(ReadAnimatorController(Json::parse(R"({"layers": []})"), "Dovra/Animators/Empty"), nullptr);
    EXPECT_TRUE(Log::HasError("Dovra/Animators/Empty: the controller has no layers"));
}

TEST_F(AnimatorTest, EventOnAnotherObjectByPath) {
    Node* child = panel->CreateChild("Inner");
    auto* inner = child->AddComponent<Probe>();
    inner->label = "inner";
    // "./Inner" is looked up from the animator's own node. The argument names an object, which the
    // probe records by its name, Panel. A target can't be checked without a node, so the error for
    // a missing one also names the node.
    Make(R"({"layers": [{"states": [{"name": "Only", "duration": 0.1, "events": [
        {"time": 0.05, "target": "./Inner", "kind": "Probe", "op": "Take", "arg": {"object": "Panel"}},
        {"time": 0.05, "target": "Nowhere", "kind": "Probe", "op": "Hit"}]}]}]})");
    Engine::StepSeconds(0.1);
    EXPECT_EQ(Count("inner.Take(Panel)"), 1);
    EXPECT_EQ(Log::CountErrors(), 1);  // the missing target, once
    EXPECT_TRUE(Log::HasError("Dovra/Animators/Test: Panel: no object \"Nowhere\" for Probe.Hit"));
}

}  // namespace
