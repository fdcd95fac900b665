/*
 * Runs the on-screen widgets inside a real engine scene and checks which handlers they call, what
 * values they settle on and what a front end would see drawn. Bindings made by Bind reach
 * WidgetProbe through its registered operation names, and the probe writes each call into the
 * shared `calls`; runtime listeners often write there too, so one comparison covers both the set
 * of handlers and their order. The fixture rebuilds the scene with Canvas/Probe for each test.
 * Tests that depend on waking build their nodes first and then call AwakeTree, and the scroll view
 * tests use Engine::Step where an effect comes with the frame.
 */
#include "platform/widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/grid_layout.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/registry.h"

using namespace dovra;

namespace {

// Shared by every probe, prefab copies included, so its order is the order in which handlers ran.
// SetUp empties it, and tests that compare a second press on its own clear it in between.
std::vector<std::string> calls;

// A content-bound target that records what it was called with.
struct WidgetProbe : Component {
    // Tells probes apart in `calls`. The prefab test gives the template's probe and the copy's
    // probe different tags to see which one was reached.
    std::string tag = "probe";
    void Hit() { calls.push_back(tag + ".Hit"); }
    void Say(std::string s) { calls.push_back(tag + ".Say:" + s); }
    void Take(Node* n) { calls.push_back(tag + ".Take:" + (n ? n->Name() : std::string("null"))); }
    // std::to_string writes six decimals, so 0.5 is recorded as "0.500000"; the expected strings
    // rely on that.
    void Value(float v) { calls.push_back(tag + ".Value:" + std::to_string(v)); }
};
// Bindings find the probe by these names, not by the C++ ones: the kind must match the one Bind
// fills in, and a method left out here could not be called from a binding.
DOVRA_COMPONENT(WidgetProbe, "WidgetProbe")
    .Op("Hit", &WidgetProbe::Hit)
    .Op("Say", &WidgetProbe::Say)
    .Op("Take", &WidgetProbe::Take)
    .Op("Value", &WidgetProbe::Value)
    .Field("tag", &WidgetProbe::tag);

// Builds a binding as it stands once its references are resolved, with both the path and the node
// pointer filled in. A null target gives the path "Missing" and no node. With `arg` left out the
// binding carries a default OpArg, which a slider handler replaces with the new value.
Binding Bind(Node* target, std::string op, OpArg arg = {}) {
    Binding b;
    b.targetPath = target ? target->Path() : "Missing";
    b.kind = "WidgetProbe";
    b.op = std::move(op);
    b.arg = std::move(arg);
    b.target = target;
    return b;
}

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        AppInput::Reset();
        calls.clear();
        auto scene = std::make_unique<Scene>("Test");
        canvas = scene->CreateRoot("Canvas");
        // Only the owning pointer moves, not the Scene, so `canvas` stays valid after the engine
        // takes over. Nothing is awake yet: each test adds its widgets first and calls AwakeTree
        // itself if it needs to.
        Engine::SetActiveScene(std::move(scene));
        probeNode = canvas->CreateChild("Probe");
        probe = probeNode->AddComponent<WidgetProbe>();
    }
    void TearDown() override { Engine::Reset(); }

    // The scene held by the engine owns what these point to, so nothing here deletes them and they
    // must not be used after TearDown.
    Node* canvas = nullptr;
    Node* probeNode = nullptr;
    WidgetProbe* probe = nullptr;
};

// ---- buttons ----

TEST_F(WidgetTest, ButtonPressRunsHandlersOnlyWhenATapWould) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture and get all they may
        // change as arguments.
        void (*setUp)(Node* panel, Node* buttonNode, Button* button);
        bool pressed;
    };
    const Case cases[] = {
        {"plain", [](Node*, Node*, Button*) {}, true},
        {"node inactive", [](Node*, Node* n, Button*) { n->SetActive(false); }, false},
        {"parent inactive", [](Node* p, Node*, Button*) { p->SetActive(false); }, false},
        {"component disabled", [](Node*, Node*, Button* b) { b->SetEnabled(false); }, false},
        {"not interactable", [](Node*, Node*, Button* b) { b->interactable = false; }, false},
        {"group refuses input", [](Node* p, Node*, Button*) { p->AddComponent<CanvasGroup>()->interactable = false; },
         false},
        {"group on the button itself refuses input",
         [](Node*, Node* n, Button*) { n->AddComponent<CanvasGroup>()->interactable = false; }, false},
        {"disabled group is ignored",
         [](Node* p, Node*, Button*) {
             auto* g = p->AddComponent<CanvasGroup>();
             g->interactable = false;
             g->SetEnabled(false);
         },
         true},
        {"inner group ignores the refusing outer one",
         [](Node* p, Node* n, Button*) {
             // The panel's group refuses input, but the button's own group accepts it and cuts off
             // the groups above, so the refusal never reaches the button.
             p->AddComponent<CanvasGroup>()->interactable = false;
             n->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
         },
         true},
        {"transparent group still takes input",
         [](Node* p, Node*, Button*) { p->AddComponent<CanvasGroup>()->alpha = 0; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Panels of earlier cases stay under the same canvas, so each case gets its own panel name
        // and presses only its own button.
        Node* panel = canvas->CreateChild(std::string("Panel ") + c.name);
        Node* buttonNode = panel->CreateChild("Button");
        auto* button = buttonNode->AddComponent<Button>();
        button->AddPersistentHandler(Bind(probeNode, "Hit"));
        button->AddListener([] { calls.push_back("runtime"); });
        AwakeTree(canvas);
        // The change is made after waking, so it is the state at the moment of the press that
        // decides.
        c.setUp(panel, buttonNode, button);
        EXPECT_EQ(button->Press(), c.pressed);
        // A refused press runs nothing at all, neither the content handler nor the runtime one. An
        // accepted press runs the content handler first, although the order of adding would give
        // the same here.
        const std::vector<std::string> want =
            c.pressed ? std::vector<std::string>{"probe.Hit", "runtime"} : std::vector<std::string>{};
        EXPECT_EQ(calls, want);
    }
}

TEST_F(WidgetTest, ButtonRunsSwitchedOnContentHandlersInOrderThenRuntimeOnes) {
    auto* button = canvas->CreateChild("Button")->AddComponent<Button>();
    button->AddPersistentHandler(Bind(probeNode, "Say", OpArg::Text("0")));
    button->AddPersistentHandler(Bind(probeNode, "Say", OpArg::Text("1")));
    button->AddPersistentHandler(Bind(probeNode, "Say", OpArg::Text("2")));
    button->AddListener([] { calls.push_back("runtime0"); });
    button->AddListener([] { calls.push_back("runtime1"); });
    AwakeTree(canvas);
    // Runtime listeners don't count: three content handlers and two listeners give 3, and the
    // numbers used for switching run from 0 to 2 over the content handlers alone.
    EXPECT_EQ(button->GetPersistentEventCount(), 3);

    button->SetPersistentListenerState(1, false);
    EXPECT_FALSE(button->GetPersistentListenerState(1));
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Say:0", "probe.Say:2", "runtime0", "runtime1"}));

    // A switched-off handler keeps its number and place. With 1 back on and 0 off, the second
    // press runs "1" then "2", and the two runtime listeners are gone.
    calls.clear();
    button->SetPersistentListenerState(1, true);
    button->SetPersistentListenerState(0, false);
    button->RemoveAllListeners();  // runtime handlers only
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Say:1", "probe.Say:2"}));
}

TEST_F(WidgetTest, ButtonHandlerSwitchingOutOfRangeIsAnErrorLine) {
    Node* n = canvas->CreateChild("Button");
    auto* button = n->AddComponent<Button>();
    button->AddPersistentHandler(Bind(probeNode, "Hit"));
    // With one handler the only valid number is 0. Both 3 and -1 are refused with an error line
    // each, and handler 0 stays switched on.
    button->SetPersistentListenerState(3, false);
    button->SetPersistentListenerState(-1, false);
    EXPECT_EQ(Log::CountErrors(), 2);
    EXPECT_TRUE(Log::HasError("Canvas/Button onClick: no handler number 3 to switch off"));
    EXPECT_TRUE(button->GetPersistentListenerState(0));
}

TEST_F(WidgetTest, ButtonObjectArgumentIsTheNamedObjectOrThePressedButton) {
    Node* buttonNode = canvas->CreateChild("Answer2");
    auto* button = buttonNode->AddComponent<Button>();
    Binding self = Bind(probeNode, "Take");
    // The type says object while the object itself is left empty, which makes the press pass the
    // button's own node. That lets several buttons share one handler that learns which of them was
    // pressed.
    self.arg.type = OpArg::Type::Object;  // no object named: the pressed button
    button->AddPersistentHandler(self);
    Binding named = Bind(probeNode, "Take", OpArg::Object(probeNode));
    named.argPath = "Canvas/Probe";
    button->AddPersistentHandler(named);
    AwakeTree(canvas);
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Take:Answer2", "probe.Take:Probe"}));
}

TEST_F(WidgetTest, ButtonHandlerWithAMissingOperationLogsAndTheRestRun) {
    auto* button = canvas->CreateChild("Button")->AddComponent<Button>();
    button->AddPersistentHandler(Bind(probeNode, "NoSuchOp"));
    button->AddPersistentHandler(Bind(probeNode, "Hit"));
    AwakeTree(canvas);
    // The press still counts as taken, because the button accepted it; the failed call only leaves
    // an error line, which puts the button's path and event in front of the registry's message.
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Hit"}));
    EXPECT_TRUE(Log::HasError("Canvas/Button onClick: component WidgetProbe has no operation NoSuchOp"));
}

TEST_F(WidgetTest, ButtonHandlerMaySwitchHandlersWhileThePressRuns) {
    auto* button = canvas->CreateChild("Button")->AddComponent<Button>();
    button->AddPersistentHandler(Bind(probeNode, "Hit"));
    // The listener removes itself while it is running and adds another. The press must not be
    // upset by its list changing: "added" stays silent in the press that added it and is heard
    // from the next one on.
    button->AddListener([button] {
        calls.push_back("first");
        button->RemoveAllListeners();
        button->AddListener([] { calls.push_back("added"); });
    });
    AwakeTree(canvas);
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Hit", "first"}));
    calls.clear();
    button->Press();
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Hit", "added"}));
}

TEST_F(WidgetTest, PrefabCopyOfAButtonCallsIntoTheCopyAndDropsRuntimeHandlers) {
    auto prefab = std::make_unique<Node>("Row");
    Node* label = prefab->CreateChild("Label");
    label->AddComponent<WidgetProbe>()->tag = "label";
    auto* templateButton = prefab->AddComponent<Button>();
    // Target and argument both lie inside the prefab, so both have to be turned to their
    // counterparts in the copy. If either still pointed at the template, pressing a copied row
    // would act on the original.
    templateButton->AddPersistentHandler(Bind(label, "Take", OpArg::Object(prefab.get())));
    templateButton->AddListener([] { calls.push_back("template runtime"); });

    Node* copy = Instantiate(*prefab, canvas);
    ASSERT_NE(copy, nullptr);
    copy->FindChild("Label")->GetComponent<WidgetProbe>()->tag = "copy";
    ASSERT_TRUE(copy->GetComponent<Button>()->Press());
    // The tag "copy" proves the call went to the copied label, and the absent "template runtime"
    // that listeners added in code are not copied.
    EXPECT_EQ(calls, (std::vector<std::string>{"copy.Take:Row"}));
    // The name Row is the same for template and copy, so only comparing the pointers shows which
    // of them was passed.
    EXPECT_EQ(copy->GetComponent<Button>()->onClick.objects[0], copy);
}

TEST_F(WidgetTest, ButtonPressIsAnOperationForBindingsAndFrontEnds) {
    Node* n = canvas->CreateChild("Button");
    n->AddComponent<Button>()->AddPersistentHandler(Bind(probeNode, "Hit"));
    AwakeTree(canvas);
    // Looked up by kind name and pressed through the registry, so the caller needs no knowledge of
    // the Button type.
    Component* c = n->GetComponent("Button");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(ComponentRegistry::Invoke(*c, "Press"));
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Hit"}));
}

// ---- sliders ----

TEST_F(WidgetTest, SliderClampsToItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, want;
    };
    // In whole-number sliders 3.6 becomes 4 and -4.4 becomes -4, while 12.2 ends at the maximum
    // 10. With a minimum of 0.3, setting 0.1 gives 0.3.
    for (auto c : {Case{0, 1, false, 0.25f, 0.25f}, Case{0, 1, false, -2, 0}, Case{0, 1, false, 7, 1},
                   Case{0.3f, 1, false, 0.1f, 0.3f}, Case{0, 10, true, 3.6f, 4}, Case{0, 10, true, 12.2f, 10},
                   Case{-5, 5, true, -4.4f, -4}}) {
        SCOPED_TRACE(std::to_string(c.set));
        auto* s = canvas->CreateChild("Slider")->AddComponent<Slider>();
        // The range is written straight into the fields, which leaves the value alone; SetValue
        // then brings its argument into that range.
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        s->SetValue(c.set);
        EXPECT_FLOAT_EQ(s->value, c.want);
    }
}

TEST_F(WidgetTest, SliderTellsHandlersOnlyWhenTheValueChanges) {
    Node* n = canvas->CreateChild("Slider");
    auto* s = n->AddComponent<Slider>();
    s->AddPersistentHandler(Bind(probeNode, "Value"));  // no argument: given the new value
    std::vector<float> heard;
    s->AddListener([&heard](float v) { heard.push_back(v); });
    AwakeTree(canvas);

    // The range is 0 to 1 and the value starts at 0. Only the moves to 0.5 and to 1 are told: the
    // change is judged after clamping, so 9 following 3 is no change, and the last step to 0.2 is
    // silent by request.
    s->SetValue(0.5f);
    s->SetValue(0.5f);  // unchanged
    s->SetValue(3);     // clamped to 1
    s->SetValue(9);     // still 1
    s->SetValueWithoutNotify(0.2f);
    EXPECT_FLOAT_EQ(s->value, 0.2f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1}));
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Value:0.500000", "probe.Value:1.000000"}));
}

TEST_F(WidgetTest, SliderRangeChangeMovesTheValueIntoItAndTellsHandlers) {
    auto* s = canvas->CreateChild("Slider")->AddComponent<Slider>();
    std::vector<float> heard;
    s->AddListener([&heard](float v) { heard.push_back(v); });
    AwakeTree(canvas);
    // The value starts at 0, below the new minimum, so it is lifted to 0.3 and the listener hears
    // it, unlike the silent correction on waking.
    s->SetMinValue(0.3f);
    EXPECT_FLOAT_EQ(s->value, 0.3f);
    s->SetMaxValue(2);  // value already inside: nothing to tell
    EXPECT_EQ(heard, (std::vector<float>{0.3f}));
    EXPECT_NEAR(s->NormalizedValue(), 0, 1e-6);
    // Half of the range 0.3 to 2 is 0.3 + 0.5 * 1.7 = 1.15.
    s->SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(s->value, 1.15f);
}

TEST_F(WidgetTest, SliderValueSetByContentIsBroughtIntoRangeSilentlyWhenCreated) {
    auto* s = canvas->CreateChild("Slider")->AddComponent<Slider>();
    s->minValue = 0.3f;
    s->value = 0;  // as a screen file may set it
    int heard = 0;
    s->AddListener([&heard](float) { ++heard; });
    // Writing the field skipped the range check, so waking makes up for it. It stays silent, as
    // otherwise merely opening a screen would run handlers as if a player had moved the slider.
    AwakeTree(canvas);
    EXPECT_FLOAT_EQ(s->value, 0.3f);
    EXPECT_EQ(heard, 0);
}

// The volume rows of the sound editor show their value this way, also in prefab copies.
TEST_F(WidgetTest, SliderFillAndHandleFollowTheValueInCopiesToo) {
    Node* row = canvas->CreateChild("Row");
    Node* n = row->CreateChild("Volume");
    // The width sets how far the handle travels: it stands at (share - 0.5) * 500 from the middle,
    // so 0.5 gives 0, 1 gives 250 and 0 gives -250.
    n->Rect().size = {500, 30};
    auto* s = n->AddComponent<Slider>();
    auto* fill = n->CreateChild("Fill")->AddComponent<Image>();
    Node* handle = n->CreateChild("Handle");
    s->fillRect = fill->GetNode();
    s->handleRect = handle;
    s->value = 0.5f;
    AwakeTree(canvas);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(handle->AnchoredPosition().x, 0);

    // The copy's fill and handle references must lead to its own children, or moving one row's
    // slider would redraw another's.
    Node* copy = Instantiate(*row, canvas);
    auto* copied = copy->Find("Volume")->GetComponent<Slider>();
    // Leaving handlers out doesn't leave the picture out: fill and handle still move.
    copied->SetValueWithoutNotify(1);
    EXPECT_FLOAT_EQ(copy->Find("Volume/Fill")->GetComponent<Image>()->fillAmount, 1);
    EXPECT_FLOAT_EQ(copy->Find("Volume/Handle")->AnchoredPosition().x, 250);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.5f);  // the original keeps its own
    s->SetValue(0);
    EXPECT_FLOAT_EQ(fill->fillAmount, 0);
    EXPECT_FLOAT_EQ(handle->AnchoredPosition().x, -250);
}

TEST_F(WidgetTest, SliderDragIsRefusedWhereATapWouldBe) {
    auto* s = canvas->CreateChild("Slider")->AddComponent<Slider>();
    AwakeTree(canvas);
    s->interactable = false;
    // A refused drag returns false and leaves the value at 0; the same drag goes through once the
    // slider is interactable again.
    EXPECT_FALSE(s->Drag(0.7f));
    EXPECT_FLOAT_EQ(s->value, 0);
    s->interactable = true;
    EXPECT_TRUE(s->Drag(0.7f));
    EXPECT_FLOAT_EQ(s->value, 0.7f);
}

// ---- scroll views ----

class ScrollViewTest : public WidgetTest {
protected:
    // The view is 100 high and the content 500, which leaves 400 of travel. Position 1 is the top
    // with the content at y 0, position 0 the bottom at y 400, so y = (1 - position) * 400. The
    // expected numbers in the scroll tests follow from this.
    void SetUp() override {
        WidgetTest::SetUp();
        Node* viewNode = canvas->CreateChild("Scroll View");
        viewNode->Rect().size = {100, 100};
        Node* content = viewNode->CreateChild("Content");
        content->Rect().size = {100, 500};
        // The scrollbar is never assigned to the view, which has to find it by itself by the time
        // the tree is awake.
        bar = viewNode->CreateChild("Scrollbar Vertical")->AddComponent<Scrollbar>();
        view = viewNode->AddComponent<ScrollView>();
        view->content = content;
        view->horizontal = false;
        view->AddListener([this](Vec2 p) { heard.push_back(p); });
        AwakeTree(canvas);
    }
    float ContentY() const { return view->content->AnchoredPosition().y; }

    ScrollView* view = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<Vec2> heard;
};

TEST_F(ScrollViewTest, StartsAtTheTopWithTheScrollbarFoundAndSized) {
    EXPECT_EQ(view->verticalScrollbar, bar);
    EXPECT_EQ(view->NormalizedPosition(), (Vec2{0, 1}));
    EXPECT_FLOAT_EQ(bar->value, 1);
    // The bar's size is the visible share of the content: 100 / 500 = 0.2.
    EXPECT_FLOAT_EQ(bar->size, 0.2f);
    // A frame passes so that a report could arrive; the starting position is not a change and
    // isn't told.
    Engine::Step();
    EXPECT_TRUE(heard.empty());
}

TEST_F(ScrollViewTest, SettingThePositionMovesContentAndScrollbarAndTellsOnce) {
    view->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(ContentY(), 400);
    EXPECT_FLOAT_EQ(bar->value, 0);
    view->SetVerticalNormalizedPosition(-3);      // clamped: no change
    view->SetHorizontalNormalizedPosition(0.5f);  // not a horizontal view
    // Of the three settings only the first changes anything, so the frame brings a single report.
    Engine::Step();
    EXPECT_EQ(heard, (std::vector<Vec2>{{0, 0}}));
}

TEST_F(ScrollViewTest, FollowsContentMovedByCodeAndAScrollbarMovedByThePlayer) {
    // 100 of the 400 is scrolled, a quarter of the way down, so the position is 1 - 0.25 = 0.75
    // and the scrollbar follows.
    view->content->SetAnchoredPosition({0, 100});
    Engine::Step();
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.75f);
    EXPECT_FLOAT_EQ(bar->value, 0.75f);

    // Now the bar leads: 0.25 puts the content at 0.75 * 400 = 300.
    bar->SetValue(0.25f);
    Engine::Step();
    EXPECT_FLOAT_EQ(ContentY(), 300);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.25f);
    // One more frame with nothing moved must add no report, so the view and the bar, which follow
    // each other, don't keep each other going.
    Engine::Step();
    EXPECT_EQ(heard, (std::vector<Vec2>{{0, 0.75f}, {0, 0.25f}}));
}

TEST_F(ScrollViewTest, ContentThatFitsStaysPut) {
    view->content->Rect().size = {100, 80};
    // Content of 80 in a view of 100 has no travel, so even asking for the bottom leaves it at the
    // top.
    view->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(ContentY(), 0);
}

// Code that moves the content past its range, or a list that shrank to fit, is held to the
// range after the frame's updates.
TEST_F(ScrollViewTest, ContentMovedPastItsRangeIsHeldToIt) {
    view->content->SetAnchoredPosition({0, 900});
    Engine::Step();
    EXPECT_FLOAT_EQ(ContentY(), 400);
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0);
    // The content still stands at 400 when it shrinks to fit; with no travel left, the next frame
    // brings it back to 0.
    view->content->Rect().size = {100, 80};
    Engine::Step();
    EXPECT_FLOAT_EQ(ContentY(), 0);
}

// A finger's drag moves the content with it, from where it stands, within the range.
TEST_F(ScrollViewTest, ADragMovesTheContentWithTheFingerWithinTheRange) {
    view->content->SetAnchoredPosition({0, 100});
    EXPECT_TRUE(view->DragBy({0, -50}));  // finger up: the content goes up
    EXPECT_FLOAT_EQ(ContentY(), 150);
    // Down is positive for the finger and lowers y: 150 - 1000 would be -850, which is held at 0.
    // The result tells whether the content moved, so a further pull down returns false.
    EXPECT_TRUE(view->DragBy({0, 1000}));
    EXPECT_FLOAT_EQ(ContentY(), 0);
    EXPECT_FALSE(view->DragBy({0, 10})) << "already at the top";
    view->content->Rect().size = {100, 80};
    EXPECT_FALSE(view->DragBy({0, -10})) << "a list that fits doesn't move";
}

// ---- canvas groups and drawing ----

TEST_F(WidgetTest, EffectiveAlphaIsTheProductOfEnabledGroupsUpToOneIgnoringParents) {
    struct Case {
        const char* name;
        float outer, middle, inner;
        bool innerIgnoresParents, middleDisabled;
        float want;
    };
    // With all groups on, 0.5 * 0.5 * 0.8 = 0.2. With the middle one disabled its 0.1 drops out
    // and 0.5 * 0.8 = 0.4. When the inner one ignores its parents, its own 0.8 is all that counts.
    for (auto c : {Case{"all groups", 0.5f, 0.5f, 0.8f, false, false, 0.2f},
                   Case{"disabled group", 0.5f, 0.1f, 0.8f, false, true, 0.4f},
                   Case{"inner ignores parents", 0.5f, 0.5f, 0.8f, true, false, 0.8f},
                   Case{"one transparent", 0.f, 1.f, 1.f, false, false, 0.f}}) {
        SCOPED_TRACE(c.name);
        Node* outer = canvas->CreateChild("Outer");
        Node* middle = outer->CreateChild("Middle");
        Node* inner = middle->CreateChild("Inner")->CreateChild("Plain");  // a node without a group
        outer->AddComponent<CanvasGroup>()->alpha = c.outer;
        auto* m = middle->AddComponent<CanvasGroup>();
        m->alpha = c.middle;
        m->SetEnabled(!c.middleDisabled);
        // The group sits on the parent of the measured node, so the node gets its alpha purely
        // from the groups above it.
        auto* i = inner->Parent()->AddComponent<CanvasGroup>();
        i->alpha = c.inner;
        i->ignoreParentGroups = c.innerIgnoresParents;
        EXPECT_NEAR(EffectiveAlpha(inner), c.want, 1e-6);
    }
}

TEST_F(WidgetTest, VisibleWidgetsComeInDrawingOrder) {
    Node* back = canvas->CreateChild("Back");
    back->AddComponent<Image>()->sprite = Sprite{"bg", "Texture/Ui", {}};
    Node* panel = canvas->CreateChild("Panel");
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    panel->AddComponent<Image>();
    panel->CreateChild("Label")->AddComponent<Text>()->text = "Hello";
    canvas->CreateChild("Hidden")->AddComponent<Text>()->text = "not shown";
    canvas->FindChild("Hidden")->SetActive(false);
    Node* faded = canvas->CreateChild("Faded");
    // Fully transparent widgets are left out of the list, just like inactive nodes and disabled
    // components.
    faded->AddComponent<CanvasGroup>()->alpha = 0;
    faded->AddComponent<Image>();
    canvas->CreateChild("Off")->AddComponent<Image>()->SetEnabled(false);
    Node* popUp = canvas->CreateChild("PopUpCanvas");
    // The sorting order lifts this canvas over everything else: its text comes after "Last", its
    // later sibling, and even after the second root.
    popUp->AddComponent<Canvas>()->sortingOrder = 20;
    popUp->AddComponent<Text>()->text = "on top";
    canvas->CreateChild("Last")->AddComponent<Text>()->text = "last";
    // Another root, drawn after the first one.
    Engine::ActiveScene()->CreateRoot("Overlay")->AddComponent<Image>();
    AwakeTree(canvas);

    std::vector<VisibleItem> items;
    CollectVisible(*Engine::ActiveScene(), items);
    std::vector<std::string> order;
    for (auto& i : items) order.push_back(i.path + " " + i.kind + " " + (i.kind == "Text" ? i.text : i.sprite));
    EXPECT_EQ(order,
              (std::vector<std::string>{"Canvas/Back Image bg", "Canvas/Panel Image ", "Canvas/Panel/Label Text Hello",
                                        "Canvas/Last Text last", "Overlay Image ", "Canvas/PopUpCanvas Text on top"}));
    // The label has no group of its own; the 0.5 comes from the panel above it.
    EXPECT_FLOAT_EQ(items[2].alpha, 0.5f);
    EXPECT_EQ(items[0].sheet, "Texture/Ui");
}

TEST_F(WidgetTest, FrontEndsPressButtonsByPathAndSeeWhichTakeTaps) {
    Node* menu = canvas->CreateChild("Menu");
    auto* group = menu->AddComponent<CanvasGroup>();
    Node* n = menu->CreateChild("ButtonNext");
    n->AddComponent<Image>();
    n->AddComponent<Button>()->AddPersistentHandler(Bind(probeNode, "Hit"));
    AwakeTree(canvas);

    auto pressable = [&] {
        std::vector<VisibleItem> items;
        CollectVisible(*Engine::ActiveScene(), items);
        // The button's image is the only thing drawn, since the menu carries just a group, so one
        // item is expected throughout.
        return items.size() == 1 && items[0].pressable;
    };
    EXPECT_TRUE(pressable());
    EXPECT_TRUE(PressButtonAt("Canvas/Menu/ButtonNext"));
    EXPECT_EQ(calls, (std::vector<std::string>{"probe.Hit"}));

    group->blocksRaycasts = false;  // taps go through the panel
    EXPECT_FALSE(pressable());
    group->blocksRaycasts = true;
    group->interactable = false;
    EXPECT_FALSE(pressable());
    // A button that exists but refuses the tap returns false without an error line. The errors
    // below are for paths where there is no button or no object to press.
    EXPECT_FALSE(PressButtonAt("Canvas/Menu/ButtonNext"));
    EXPECT_EQ(Log::CountErrors(), 0);

    EXPECT_FALSE(PressButtonAt("Canvas/Menu"));
    EXPECT_FALSE(PressButtonAt("Canvas/Nothing"));
    EXPECT_TRUE(Log::HasError("no button on \"Canvas/Menu\" to press"));
    EXPECT_TRUE(Log::HasError("no object \"Canvas/Nothing\" to press"));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(WidgetTest, TextStyleAndAlignmentByName) {
    Node* n = canvas->CreateChild("Label");
    auto* t = n->AddComponent<Text>();
    ComponentRegistry::Invoke(*t, "SetFontStyle", OpArg::Text("Italic"));
    ComponentRegistry::Invoke(*t, "SetAlignment", OpArg::Text("MiddleRight"));
    EXPECT_TRUE(t->IsItalic());
    EXPECT_EQ(t->alignment, TextAnchor::MiddleRight);
    // An unknown name is logged and the style stays as it was, here Italic.
    t->SetFontStyle("Oblique");
    EXPECT_EQ(t->fontStyle, FontStyle::Italic);
    EXPECT_TRUE(Log::HasError("Canvas/Label Text: unknown font style \"Oblique\""));
    for (auto a : {TextAnchor::UpperLeft, TextAnchor::MiddleCenter, TextAnchor::LowerRight})
        EXPECT_EQ(ParseTextAnchor(TextAnchorName(a)), a);
}

TEST_F(WidgetTest, GridWithColumnsWrapsIntoRowsTopDown) {
    Node* content = canvas->CreateChild("Content");
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->cellSize = {200, 100};
    grid->spacing = {20, 10};
    grid->columns = 3;
    for (int i = 0; i < 5; ++i) content->CreateChild("Cell" + std::to_string(i));
    content->CreateChild("Hidden")->SetActive(false);
    grid->Arrange();
    // A step is a cell plus its spacing, 220 across and 110 down, with y falling below 0. The
    // fourth cell, past the three columns, starts the second row at {0, -110}.
    const Vec2 want[] = {{0, 0}, {220, 0}, {440, 0}, {0, -110}, {220, -110}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(content->Child(i)->AnchoredPosition().x, want[i].x);
        EXPECT_FLOAT_EQ(content->Child(i)->AnchoredPosition().y, want[i].y);
    }
    // Spacing counts only between cells: 3 * 200 + 2 * 20 = 640 wide, and two rows give 2 * 100 +
    // 10 = 210 high.
    EXPECT_FLOAT_EQ(content->Rect().size.x, 640);
    EXPECT_FLOAT_EQ(content->Rect().size.y, 210);
}

TEST_F(WidgetTest, ImageFillAmountStaysInRange) {
    auto* image = canvas->CreateChild("Fill")->AddComponent<Image>();
    // The first element names std::pair, which gives the braced ones after it their type.
    for (auto [set, want] : {std::pair{0.4f, 0.4f}, {-1.f, 0.f}, {3.f, 1.f}}) {
        image->SetFillAmount(set);
        EXPECT_FLOAT_EQ(image->fillAmount, want);
    }
}

}  // namespace
