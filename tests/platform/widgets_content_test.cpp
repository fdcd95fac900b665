// Widgets built from screen content: click handlers in file order, sprites, styles.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/audio_source.h"
#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/screen_loader.h"
#include "platform/widgets.h"
#include "temp_folder.h"

using namespace dovra;

namespace {

// Filled by the Announcer operations in the order they run and cleared in SetUp, because it
// outlives the single test.
std::vector<std::string> said;

struct Announcer : Component {
    void Say(std::string s) { said.push_back(s); }
    void Take(Node* n) { said.push_back("took " + (n ? n->Name() : std::string("null"))); }
    // std::to_string writes six decimals, so 0.75 becomes "level 0.750000".
    void Level(float v) { said.push_back("level " + std::to_string(v)); }
};
// Ties the kind and operation names used in the JSON below to these methods; a name in a binding
// that is not registered here could not be resolved.
DOVRA_COMPONENT(Announcer, "Announcer")
    .Op("Say", &Announcer::Say)
    .Op("Take", &Announcer::Take)
    .Op("Level", &Announcer::Level);

// Holds three deliberate faults: a handler aimed at Canvas/Nowhere, the sprite chapter_9, which
// its sheet does not list, and the alignment "Sideways". The slider's start value 0 lies below its
// minimum 0.3, and its handler names no argument, so it is given the new value.
constexpr const char* screen = R"({"roots": [
  {"name": "Canvas", "components": [{"kind": "Announcer"}], "children": [
    {"name": "Answer1", "components": [{"kind": "Button", "onClick": [
        {"target": "Canvas", "kind": "Announcer", "op": "Say", "arg": "first"},
        {"target": "Canvas", "kind": "Announcer", "op": "Take", "arg": {"object": "Canvas/Answer1"}},
        {"target": "Canvas/Nowhere", "kind": "Announcer", "op": "Say", "arg": "lost"},
        {"target": "Canvas", "kind": "Announcer", "op": "Say", "arg": "last"}]}]},
    {"name": "Volume", "components": [{"kind": "Slider", "fields": {"minValue": 0.3, "value": 0},
        "onValueChanged": [{"target": "Canvas", "kind": "Announcer", "op": "Level"}]}]},
    {"name": "Title", "components": [{"kind": "Text", "fields": {"text": "Chapter 1", "fontSize": 40},
        "fontStyle": "Italic", "alignment": "MiddleCenter"}]},
    {"name": "Thumb", "components": [{"kind": "Image", "sprite": {"sheet": "Texture/Ui", "name": "chapter_1"}}]},
    {"name": "Broken", "components": [{"kind": "Image", "sprite": {"sheet": "Texture/Ui", "name": "chapter_9"}},
        {"kind": "Text", "alignment": "Sideways"}]},
    {"name": "Hood", "components": [{"kind": "SpriteMeshPart", "mesh": "Dovra/Outfits/Hood1"}]},
    {"name": "Music", "components": [{"kind": "AudioSource", "clip": "Dovra/Sound/Rain", "fields": {"volume": 0.5}}]}
  ]}
]})";

class WidgetContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        said.clear();
        // The folders have to exist before the files are written, and the files before the content
        // root is set and the screen is built.
        std::filesystem::create_directories(content / "Dovra/Screens");
        std::filesystem::create_directories(content / "Texture");
        std::filesystem::create_directories(content / "Dovra/Outfits");
        std::filesystem::create_directories(content / "Dovra/Sound");
        std::ofstream(content / "Dovra/Screens/Widgets.json") << screen;
        std::ofstream(content / "Texture/Ui.json")
            << R"({"picture": "ui.png", "sprites": [{"name": "chapter_1", "x": 0, "y": 0, "w": 64, "h": 32}]})";
        // An empty description adds no error line; one more error would break the count of three
        // in the click handler test.
        std::ofstream(content / "Dovra/Outfits/Hood1.json") << "{}";
        std::ofstream(content / "Dovra/Sound/Rain.json") << R"({"file": "rain.ogg", "length": 3})";
        Resources::SetContentRoot(content.path);
        auto scene = ScreenLoader::BuildScreen("Widgets");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // built screen.
        ASSERT_NE(scene, nullptr);
        Scene* raw = scene.get();
        Engine::SetActiveScene(std::move(scene));
        ScreenLoader::AwakeScene(*raw);
    }
    void TearDown() override {
        Engine::Reset();
        Resources::Reset();
        ScreenLoader::Reset();
    }
    template <typename T>
    T* Get(const char* path) {
        // A missing node and a missing component both give nullptr, so callers that use the result
        // directly depend on the screen text above.
        Node* n = Engine::Find(path);
        return n ? n->GetComponent<T>() : nullptr;
    }

    // Lives as long as the fixture, so the files are still there while TearDown resets the engine
    // and the loader.
    dovra::testing::TempFolder content;
};

TEST_F(WidgetContentTest, ClickHandlersKeepTheirContentNumbersAndOrder) {
    auto* button = Get<Button>("Canvas/Answer1");
    ASSERT_NE(button, nullptr);
    // The handler with the lost target is counted too. It keeps its place, so the numbers match
    // the order in the content.
    EXPECT_EQ(button->GetPersistentEventCount(), 4);
    EXPECT_EQ(Log::CountErrors(), 3);  // the lost target, the missing sprite, the unknown alignment

    Log::ClearCapture();
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(said, (std::vector<std::string>{"first", "took Answer1", "last"}));
    EXPECT_EQ(Log::CountErrors(), 0);  // the faulty handler was reported once, when loading

    said.clear();
    // Number 3 is "last" only because the lost handler still holds number 2; had that one been
    // dropped, this call would be out of range.
    button->SetPersistentListenerState(3, false);
    button->Press();
    EXPECT_EQ(said, (std::vector<std::string>{"first", "took Answer1"}));
}

TEST_F(WidgetContentTest, SliderFromContentStartsInRangeAndReportsItsValue) {
    auto* slider = Get<Slider>("Canvas/Volume");
    ASSERT_NE(slider, nullptr);
    // The value 0 from the content has been raised to the minimum 0.3 by the time the screen is
    // awake, and the empty list below shows that no handler was told.
    EXPECT_FLOAT_EQ(slider->value, 0.3f);
    EXPECT_TRUE(said.empty());
    slider->SetValue(0.75f);
    EXPECT_EQ(said, (std::vector<std::string>{"level 0.750000"}));
}

TEST_F(WidgetContentTest, TextImageMeshAndSoundTakeTheirContent) {
    auto* title = Get<Text>("Canvas/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Chapter 1");
    EXPECT_EQ(title->fontSize, 40);
    EXPECT_EQ(title->fontStyle, FontStyle::Italic);
    EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);

    auto* thumb = Get<Image>("Canvas/Thumb");
    ASSERT_NE(thumb, nullptr);
    ASSERT_TRUE(thumb->sprite.has_value());
    EXPECT_EQ(thumb->sprite->sheet, "Texture/Ui");
    EXPECT_FLOAT_EQ(thumb->sprite->rect.width, 64);
    // An unknown sprite leaves the optional empty and an unknown alignment leaves UpperLeft; both
    // components are still built.
    EXPECT_FALSE(Get<Image>("Canvas/Broken")->sprite.has_value());
    EXPECT_EQ(Get<Text>("Canvas/Broken")->alignment, TextAnchor::UpperLeft);

    EXPECT_EQ(Get<SpriteMeshPart>("Canvas/Hood")->MeshName(), "Dovra/Outfits/Hood1");
    auto* music = Get<AudioSource>("Canvas/Music");
    EXPECT_EQ(music->ClipName(), "Dovra/Sound/Rain");
    EXPECT_FLOAT_EQ(music->Volume(), 0.5f);
}

TEST_F(WidgetContentTest, AnimatorAlphaReachesCanvasGroupsImagesAndTexts) {
    Node* n = Engine::Find("Canvas/Thumb");
    auto* group = n->AddComponent<CanvasGroup>();
    AlphaTarget* target = dynamic_cast<AlphaTarget*>(group);
    ASSERT_NE(target, nullptr);
    target->SetAlpha(0.25f);
    // No other group stands above this node, so the value set through AlphaTarget comes back
    // unchanged.
    EXPECT_FLOAT_EQ(EffectiveAlpha(n), 0.25f);
    AlphaTarget* image = Get<Image>("Canvas/Thumb");
    image->SetAlpha(0.5f);
    // The image's alpha goes into its own color and is separate from the group's 0.25 on the same
    // node.
    EXPECT_FLOAT_EQ(Get<Image>("Canvas/Thumb")->color.a, 0.5f);
    AlphaTarget* text = Get<Text>("Canvas/Title");
    // Values above 1 are cut to 1.
    text->SetAlpha(2);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 1);
}

}  // namespace
