/*
 * Checks that screen and prefab descriptions in JSON become live node trees, with fields,
 * references and event bindings filled in, and that faults in them turn into error lines. The
 * fixture resets the shared static state and points the content root at the fixture folder; Load
 * then builds a screen, hands it to the engine and wakes it last. Probe components write to one
 * shared call list, which the tests read to learn what ran and in which order. Tests that need
 * content of their own write it to a temporary folder and move the content root there before
 * loading.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "content_probes.h"
#include "platform/diagnostics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "temp_folder.h"

using namespace dovra;
using dovra::testing::Clicker;
using dovra::testing::Probe;
using dovra::testing::ProbeCalls;

namespace {

// Keeps just the error-level messages, in the order they were captured, so comparing the result
// with a whole vector also shows that no further error was logged.
std::vector<std::string> Errors() {
    std::vector<std::string> out;
    for (const auto& l : Log::Captured())
        if (l.level == LogLevel::Error) out.push_back(l.message);
    return out;
}

class ScreenLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::Reset();
        ScreenManager::Reset();
        // DOVRA_FIXTURES has to expand to a string literal, because it is joined to the path by
        // literal concatenation at compile time.
        Resources::SetContentRoot(DOVRA_FIXTURES "/platform/screens");
        ProbeCalls().clear();
    }
    void TearDown() override {
        Engine::Reset();
        ScreenManager::Reset();
        Resources::Reset();
    }
    // Builds a screen and makes it current, awake.
    Scene* Load(const char* name) {
        auto scene = ScreenLoader::BuildScreen(name);
        if (!scene) return nullptr;
        // The pointer is taken before the move, since scene cannot be used afterwards. From then
        // on the engine owns the screen and raw is only borrowed.
        Scene* raw = scene.get();
        Engine::SetActiveScene(std::move(scene));
        ScreenLoader::AwakeScene(*raw);
        return raw;
    }
};

TEST_F(ScreenLoaderTest, BuildsNodesFieldsPrefabsAndBindings) {
    Scene* s = Load("scene_Template");
    ASSERT_NE(s, nullptr);
    // Comparing with an empty vector, rather than testing for emptiness, makes a failure print the
    // unexpected messages.
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(s->Name(), "scene_Template");

    Node* panel = s->Find("Canvas/Panel");
    // Both pointers are checked with an ASSERT because the lines below go straight through
    // panel->rect.
    ASSERT_TRUE(panel && panel->rect);
    EXPECT_EQ(panel->rect->size, (Vec2{800, 600}));
    EXPECT_EQ(panel->rect->anchorMax, (Vec2{1, 1}));
    EXPECT_EQ(panel->rect->offsetMax, (Vec2{0, -50}));
    EXPECT_EQ(s->Find("Canvas/Panel/ButtonNext")->AnchoredPosition(), (Vec2{10, 20}));

    auto* app = s->Find("Aplikacija")->GetComponent<Probe>();
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->flag);
    EXPECT_EQ(app->count, 7);
    EXPECT_FLOAT_EQ(app->rate, 0.5f);
    EXPECT_EQ(app->offset, (Vec2{1, 2}));
    EXPECT_EQ(app->place, (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(app->tint.r, 1);
    EXPECT_FLOAT_EQ(app->tint.g, 0);
    // The expected alpha is a byte value divided by 255, here about 0.502, so it is compared with
    // a tolerance.
    EXPECT_NEAR(app->tint.a, 128 / 255.f, 1e-6);
    EXPECT_EQ(app->target, panel);
    // This field refers to a component and not to a node, so it is compared with the Probe found
    // on Canvas.
    EXPECT_EQ(app->other, s->Find("Canvas")->GetComponent<Probe>());
    EXPECT_EQ(app->list, (std::vector<Node*>{panel, s->Find("Canvas/Panel/ButtonNext")}));
    EXPECT_EQ(app->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(app->weights, (std::vector<float>{0.25f, 1}));

    // The prefab instance: overridden name, activity and position; "./" paths inside it.
    Node* anna = s->Find("Actors/Anna");
    ASSERT_NE(anna, nullptr);
    EXPECT_FALSE(anna->ActiveSelf());
    EXPECT_EQ(anna->localPosition, (Vec3{5, 0, 0}));
    EXPECT_EQ(anna->Find("Body")->localScale, (Vec3{2, 2, 1}));
    auto* rig = anna->GetComponent<Probe>();
    // References inside a prefab have to lead to the nodes of this instance, so they are compared
    // with nodes looked up from anna.
    EXPECT_EQ(rig->target, anna->Find("Body/Head"));
    EXPECT_EQ(rig->other, anna->Find("Body")->GetComponent<Probe>());
    EXPECT_EQ(s->Find("Canvas")->GetComponent<Probe>()->target, anna);  // a path into an instance

    // Load has already recorded Awake calls; dropping them leaves just what the press causes.
    ProbeCalls().clear();
    s->Find("Canvas/Panel/ButtonNext")->GetComponent<Clicker>()->Press();
    // The three handlers cover a call without an argument, with a text and with an object, and
    // they run in this order.
    EXPECT_EQ(ProbeCalls(),
              (std::vector<std::string>{"app.Hit()", "app.Say(next)", "app.Take(Canvas/Panel/ButtonNext)"}));
}

TEST_F(ScreenLoaderTest, EverythingIsCreatedAndResolvedBeforeAnythingWakes) {
    ASSERT_NE(Load("scene_Template"), nullptr);
    // Canvas refers to Actors/Anna, which comes later in the file; Anna is inactive, so it
    // (and its body) wake only when first activated.
    EXPECT_EQ(ProbeCalls(), (std::vector<std::string>{"canvas.Awake", "app.Awake"}));
    Node* canvas = Engine::Find("Canvas");
    // The canvas probe is the first to wake, so if its target was already set at that moment,
    // references were resolved before any Awake ran.
    EXPECT_TRUE(canvas->GetComponent<Probe>()->sawTargetAtAwake);
    Engine::Find("Actors/Anna")->SetActive(true);
    // Just the last entry is checked: after the activation, the body below Anna has to be the last
    // to wake.
    EXPECT_EQ(ProbeCalls().back(), "body.Awake");
}

TEST_F(ScreenLoaderTest, EachUnknownReferenceIsOneErrorLineAndTheRestLoads) {
    // Created before Load, so that it is in place when the faults are reported.
    Diagnostics::Collector faults;
    Scene* s = Load("Faulty");
    ASSERT_NE(s, nullptr);
    // The same faults as records, for tools that check content: file, place, message.
    const std::string file = "Dovra/Screens/Faulty";
    const auto E = DiagnosticSeverity::Error;
    EXPECT_EQ(faults.Items(), (std::vector<Diagnostic>{
                                  {E, file, "Canvas/Panel/ButtonNext", "no operation Probe.Nxt"},
                                  {E, file, "Canvas/Panel/Widget", "no component kind Gizmo"},
                                  {E, file, "Canvas/Panel/Widget", "no field Probe.colour"},
                                  {E, file, "Canvas/Panel/ButtonHome", "no object \"Aplikacija/Nowhere\""},
                              }));
    // These are the records above with file, place and message joined by ": ", in the same order.
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Dovra/Screens/Faulty: Canvas/Panel/ButtonNext: no operation Probe.Nxt",
                            "Dovra/Screens/Faulty: Canvas/Panel/Widget: no component kind Gizmo",
                            "Dovra/Screens/Faulty: Canvas/Panel/Widget: no field Probe.colour",
                            "Dovra/Screens/Faulty: Canvas/Panel/ButtonHome: no object \"Aplikacija/Nowhere\"",
                        }));
    // The sound binding beside the faulty one is kept, and the widget's probe is there.
    ProbeCalls().clear();
    s->Find("Canvas/Panel/ButtonNext")->GetComponent<Clicker>()->Press();
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>{"app.Hit()"});
    // A Clicker binding whose target object is not found is dropped, so this list ends up empty
    // while the Clicker itself remains.
    EXPECT_TRUE(s->Find("Canvas/Panel/ButtonHome")->GetComponent<Clicker>()->handlers.empty());
    // The unknown field and the unknown component kind on this node do not stop the label from
    // being set.
    EXPECT_EQ(s->Find("Canvas/Panel/Widget")->GetComponent<Probe>()->label, "kept");
}

TEST_F(ScreenLoaderTest, UnparsableScreenIsOneErrorWithTheByteOffsetAndNoScreen) {
    EXPECT_EQ(ScreenLoader::BuildScreen("Broken"), nullptr);
    auto errors = Errors();
    // An ASSERT, because errors[0] is read below.
    ASSERT_EQ(errors.size(), 1u);
    // The fixture's fault is the second comma of ",,".
    std::ifstream in(DOVRA_FIXTURES "/platform/screens/Dovra/Screens/Broken.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // find gives the zero-based index of the first comma, and adding 1 moves to the second: a pair
    // at index 40 gives "41". If the fixture lost its ",,", npos + 1 would wrap to 0.
    std::string at = std::to_string(text.find(",,") + 1);
    EXPECT_TRUE(errors[0].starts_with("Dovra/Screens/Broken: JSON error at byte " + at + ":")) << errors[0];
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>{});

    // Removes the parse error, so that the exact comparison below sees the missing screen's error
    // alone.
    Log::ClearCapture();
    EXPECT_EQ(ScreenLoader::BuildScreen("Missing"), nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Dovra/Screens/Missing: no such screen"});
}

TEST_F(ScreenLoaderTest, FieldOfTheWrongTypeIsOneError) {
    ::dovra::testing::TempFolder tmp;
    // An ofstream does not create folders, and opening a file in a missing one would fail without
    // a message here.
    std::filesystem::create_directories(tmp / "Dovra/Screens");
    // The stream is a temporary, destroyed at the end of this statement; that flushes and closes
    // the file before the loader reads it.
    std::ofstream(tmp / "Dovra/Screens/Typed.json")
        << R"({"roots": [{"name": "A", "components": [{"kind": "Probe", "fields": {"count": "seven", "label": "x"}}]}]})";
    Resources::SetContentRoot(tmp.path);
    Scene* s = Load("Typed");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Dovra/Screens/Typed: A: field Probe.count: expected an integer"});
    // The wrongly typed count is left out, but the next field of the same component is still
    // applied.
    EXPECT_EQ(s->Find("A")->GetComponent<Probe>()->label, "x");
}

TEST_F(ScreenLoaderTest, PrefabCopiesAreAwakeAndBuiltFromTheParsedFileForTheRun) {
    ::dovra::testing::TempFolder tmp;
    std::filesystem::create_directories(tmp / "Dovra/Prefabs");
    // Replaces the whole file on each call, since ofstream truncates it. The label is the one part
    // that differs and it shows up in the probe's calls, so "first.Awake" tells which version of
    // the file a copy was built from.
    auto write = [&](const char* label) {
        std::ofstream(tmp / "Dovra/Prefabs/Item.json")
            << R"({"name": "Item", "components": [{"kind": "Probe", "fields": {"label": ")" << label
            << R"(", "target": "./Icon"}}], "children": [{"name": "Icon"}]})";
    };
    write("first");
    Resources::SetContentRoot(tmp.path);
    auto scene = std::make_unique<Scene>("Test");
    Node* holder = scene->CreateRoot("Holder");
    Engine::SetActiveScene(std::move(scene));
    // The holder is awake before copies are added. They then wake within InstantiatePrefab, with
    // no further AwakeTree call.
    AwakeTree(holder);

    Node* a = ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Item", holder);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Parent(), holder);
    EXPECT_EQ(a->GetComponent<Probe>()->target, a->Find("Icon"));
    EXPECT_EQ(ProbeCalls(), std::vector<std::string>{"first.Awake"});

    // The file changes on disk while its parsed form is held, so later copies still say "first"
    // until ReleaseCachedPrefabs is called.
    write("second");
    ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Item", holder);
    EXPECT_EQ(ProbeCalls().back(), "first.Awake");  // the parsed file is cached
    ScreenManager::ReleaseUnusedResources();        // pictures only: parsed content stays for the run
    ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Item", holder);
    EXPECT_EQ(ProbeCalls().back(), "first.Awake");
    ScreenLoader::ReleaseCachedPrefabs();
    ScreenLoader::InstantiatePrefab("Dovra/Prefabs/Item", holder);
    EXPECT_EQ(ProbeCalls().back(), "second.Awake");
    // One child for each of the four successful calls above.
    EXPECT_EQ(holder->ChildCount(), 4u);
    EXPECT_EQ(Log::CountErrors(), 0);

    // Both calls return nullptr but differ in their message: a path that leaves the content root
    // is refused, while one inside it is looked up and not found.
    EXPECT_EQ(ScreenLoader::InstantiatePrefab("../outside", holder), nullptr);
    EXPECT_EQ(ScreenLoader::InstantiatePrefab("Dovra/Prefabs/None", holder), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Refused resource path outside the content root: \"../outside\"",
                                                  "Dovra/Prefabs/None: no such prefab"}));
}

TEST_F(ScreenLoaderTest, AnimatorReadsItsControllerFromContent) {
    Scene* s = Load("MainMenu");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    auto* cover = s->Find("Canvas/TransitionCover")->GetComponent<Animator>();
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(cover->Controller(), nullptr);
    EXPECT_EQ(cover->Controller()->name, "Dovra/Animators/Cover");
    // No Engine::Step has run, so waking the screen is enough to put layer 0 into this state.
    EXPECT_TRUE(cover->IsInState(0, "Open"));
}

// Values of the wrong JSON kind inside kind-specific content (an animator state whose
// duration is a word) are one error line: no exception escapes, and no half-built screen.
TEST_F(ScreenLoaderTest, WrongJsonKindsInsideComponentsAreOneErrorNotACrash) {
    ::dovra::testing::TempFolder tmp;
    std::filesystem::create_directories(tmp / "Dovra/Screens");
    std::filesystem::create_directories(tmp / "Dovra/Animators");
    std::ofstream(tmp / "Dovra/Animators/Odd.json")
        << R"({"layers": [{"name": "Base", "states": [{"name": "Idle", "duration": "long"}]}]})";
    std::ofstream(tmp / "Dovra/Screens/Inline.json")
        << R"({"roots": [{"name": "A", "components": [{"kind": "Animator", "controller": {"layers": [{"name": 7}]}}]}]})";
    Resources::SetContentRoot(tmp.path);
    EXPECT_EQ(LoadAnimatorController("Dovra/Animators/Odd"), nullptr);
    EXPECT_EQ(Log::CountErrors(), 1);
    Log::ClearCapture();
    // A wrongly typed Probe field is skipped and its screen still loads; a wrong kind inside an
    // inline controller rejects the whole screen.
    EXPECT_EQ(ScreenLoader::BuildScreen("Inline"), nullptr);
    EXPECT_EQ(Log::CountErrors(), 1);
}

}  // namespace

TEST_F(ScreenLoaderTest, ScreenFileIsParsedOncePerContentFolder) {
    ::dovra::testing::TempFolder one, two;
    auto write = [](const std::filesystem::path& root, const char* rootName) {
        std::filesystem::create_directories(root / "Dovra/Screens");
        std::ofstream(root / "Dovra/Screens/Menu.json") << R"({"roots": [{"name": ")" << rootName << R"("}]})";
    };
    // Builds the screen anew and returns its first root's name, or "(none)" if the build failed or
    // gave no roots. The name is returned by value because the scene is destroyed when the call
    // ends; it is never made active or woken.
    auto rootName = [] {
        auto scene = ScreenLoader::BuildScreen("Menu");
        return scene && !scene->Roots().empty() ? scene->Roots()[0]->Name() : std::string("(none)");
    };
    write(one.path, "First");
    Resources::SetContentRoot(one.path);
    EXPECT_EQ(rootName(), "First");
    write(one.path, "Edited");
    ScreenManager::ReleaseUnusedResources();
    EXPECT_EQ(rootName(), "First") << "built again from the parsed form";

    write(two.path, "Other");
    Resources::SetContentRoot(two.path);
    EXPECT_EQ(rootName(), "Other") << "another content folder is read afresh";
    Resources::SetContentRoot(one.path);
    // This call drops parsed screens as well as prefabs, which is why the edited text is seen
    // after it.
    ScreenLoader::ReleaseCachedPrefabs();
    EXPECT_EQ(rootName(), "Edited");
    EXPECT_TRUE(Errors().empty());
}
