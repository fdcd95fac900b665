// The draw list of small fixture screens, as data: where things land, in what order, with
// what alpha and text; taps through overlaps and covers; placeholders for missing pictures.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/arabic_shaper.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "render/draw_list.h"
#include "render/focus.h"
#include "render/painter.h"

using namespace dovra;

namespace {

// The engine, the log, the resources and the screen manager keep global state, so it is reset
// around each test. A screen or content root left by one test would otherwise show up in the draw
// list of the next.
class DrawListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::Reset();
        // Errors are captured rather than printed, so tests that provoke them keep the terminal
        // quiet and can still count them through Log::CountErrors and Log::Captured.
        Log::SetStderr(Log::StderrMode::Off);
        Log::SetCapture(true);
        Resources::Reset();
        ScreenManager::Reset();
        Resources::SetContentRoot(DOVRA_FIXTURES "/render");
    }
    void TearDown() override {
        Engine::Reset();
        ScreenManager::Reset();
        Resources::Reset();
    }
    // Builds a fixture screen, makes it the active one and then wakes it. The engine owns the
    // scene from then on; the returned pointer is borrowed and ends with that screen. It is null
    // when the screen can't be built, which is why callers assert on it before anything else.
    Scene* Load(const char* name) {
        auto scene = ScreenLoader::BuildScreen(name);
        if (!scene) return nullptr;
        // Taken before the move, because the unique_ptr is empty afterwards.
        Scene* raw = scene.get();
        Engine::SetActiveScene(std::move(scene));
        ScreenLoader::AwakeScene(*raw);
        return raw;
    }
    // Returns the first command with this path, in drawing order, or null when nothing was drawn
    // for it. The pointer reaches into the list's own vector, so the list must outlive it and stay
    // unchanged.
    static const DrawCommand* Find(const DrawList& list, const std::string& path) {
        for (const auto& c : list.commands)
            if (c.path == path) return &c;
        return nullptr;
    }
};

// The assertion on a missing command leaves this helper but not the calling test, so a loop over
// cases goes on to the next one. The tolerance of 0.01 px absorbs float rounding in scaled
// layouts.
void ExpectBox(const DrawCommand* c, Rect want, const std::string& what) {
    ASSERT_NE(c, nullptr) << what;
    EXPECT_NEAR(c->box.x, want.x, 0.01) << what;
    EXPECT_NEAR(c->box.y, want.y, 0.01) << what;
    EXPECT_NEAR(c->box.width, want.width, 0.01) << what;
    EXPECT_NEAR(c->box.height, want.height, 0.01) << what;
}

TEST_F(DrawListTest, LaysOutRectsSpritesAndTheStageAgainstTheTarget) {
    ASSERT_NE(Load("Layout"), nullptr);
    struct Case {
        int width, height;
        const char* path;
        Rect box;
    };
    // Boxes are in target pixels from the top left, with y growing downwards. Canvas/Box starts at
    // the centre of 1080x1920, (540, 960), and rises 100 px to y 860. Stage/Actor has its middle
    // at (540, 768), one unit of 192 px above the centre. In landscape the scale is 1080/1920 =
    // 0.5625, so the corner's 100 px become 56.25 and its margin of 10 becomes 5.625: 1920 - 5.625
    // - 56.25 = 1858.125.
    for (auto c : {
             Case{1080, 1920, "Canvas/Box", {540, 860, 200, 100}},    // anchored at the centre
             Case{1080, 1920, "Canvas/Strip", {20, 1840, 1040, 80}},  // stretched along the bottom
             Case{1080, 1920, "Canvas/Corner", {970, 10, 100, 50}},   // pivot and anchor top-right
             Case{1080, 1920, "Canvas/Fill", {340, 940, 100, 40}},    // a quarter filled from the left
             Case{1080, 1920, "Canvas/Turned", {440, 950, 200, 20}},
             Case{1080, 1920, "Canvas/Label", {240, 1200, 600, 120}},
             Case{1080, 1920, "Stage/Actor", {508, 736, 64, 64}},  // 192 px a unit, scale 2, camera at x 1
             Case{1080, 1920, "Stage/Back", {332, 944, 32, 32}},
             Case{540, 960, "Canvas/Box", {270, 430, 100, 50}},  // half size: everything halves
             Case{540, 960, "Stage/Actor", {254, 368, 32, 32}},
             Case{1920, 1080, "Canvas/Corner", {1858.125f, 5.625f, 56.25f, 28.125f}},  // landscape: the sides get room
         }) {
        // The screen is loaded once and the list rebuilt for each size, so a layout that
        // remembered the previous target would fail here.
        DrawList list = BuildDrawList(c.width, c.height);
        ExpectBox(Find(list, c.path), c.box, std::string(c.path) + " at " + std::to_string(c.width));
    }
}

TEST_F(DrawListTest, OrderAlphaSpritesAndTexts) {
    ASSERT_NE(Load("Layout"), nullptr);
    DrawList list = BuildDrawList(1080, 1920);
    std::vector<std::string> order;
    for (const auto& c : list.commands) order.push_back(c.path);
    // The stage by sorting order, then the canvases by theirs (the overlay was written first).
    EXPECT_EQ(order,
              (std::vector<std::string>{"Stage/Back", "Stage/Actor", "Canvas/Box", "Canvas/Strip", "Canvas/Corner",
                                        "Canvas/Group/Faded", "Canvas/Group/Own", "Canvas/Fill", "Canvas/Picture",
                                        "Canvas/Turned", "Canvas/Label", "Canvas/Arabic", "Overlay/Top"}));
    EXPECT_FLOAT_EQ(Find(list, "Canvas/Group/Faded")->color.a, 0.4f);  // 0.5 group × 0.8 colour
    EXPECT_FLOAT_EQ(Find(list, "Canvas/Group/Own")->color.a, 0.5f);    // ignores its parent group
    EXPECT_FLOAT_EQ(Find(list, "Stage/Back")->color.a, 0.5f);
    EXPECT_FLOAT_EQ(Find(list, "Canvas/Turned")->rotation, -90.f);  // counter-clockwise on the screen

    const DrawCommand* picture = Find(list, "Canvas/Picture");
    EXPECT_EQ(picture->kind, DrawCommand::Kind::Sprite);
    EXPECT_EQ(picture->sheet, "Dovra/Texture/tiles");
    EXPECT_EQ(picture->sprite, "blue");
    EXPECT_FLOAT_EQ(picture->source.width, 32);
    EXPECT_EQ(Find(list, "Canvas/Box")->kind, DrawCommand::Kind::Fill);

    const DrawCommand* label = Find(list, "Canvas/Label");
    EXPECT_EQ(label->kind, DrawCommand::Kind::Text);
    EXPECT_EQ(label->text, "Hello there");
    EXPECT_FLOAT_EQ(label->fontSize, 40);
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->fontStyle, FontStyle::Bold);
    EXPECT_FALSE(label->rightToLeft);
    // A label written in logical order goes to the painter as written, reading right to left.
    const DrawCommand* arabic = Find(list, "Canvas/Arabic");
    EXPECT_TRUE(arabic->rightToLeft);
    EXPECT_EQ(arabic->text, "منارة");
    EXPECT_FLOAT_EQ(BuildDrawList(540, 960).commands[10].fontSize, 20);  // text scales with the target
}

TEST_F(DrawListTest, TapsGoToTheTopmostButtonThatTakesThem) {
    ASSERT_NE(Load("Taps"), nullptr);
    // Counts presses by button path. Each listener copies its path, since the loop variable moves
    // on, and refers to this one shared map.
    std::map<std::string, int> pressed;
    for (const char* path : {"Canvas/Under", "Canvas/Over", "Canvas/Off", "Canvas/Through", "Canvas/Unseen",
                             "Canvas/Locked/Inside", "Popup/Ok"})
        Engine::Find(path)->GetComponent<Button>()->AddListener([&pressed, path] { ++pressed[path]; });
    // An empty want means that no button is pressed.
    struct Case {
        float x, y;
        const char* want;
        const char* why;
    };
    for (auto c : {
             Case{100, 100, "Canvas/Under", "nothing over it"},
             Case{900, 1000, "", "nothing there"},
             Case{540, 560, "Canvas/Over", "a child picture passes the tap to its button"},
             Case{540, 1360, "", "a cover without a button swallows it"},
             // A cover faded out (the story screen's transition cover once it has opened)
             // is nothing a player sees or touches.
             Case{270, 1560, "Canvas/Under", "a picture faded out to nothing lets it through"},
             Case{540, 960, "", "a button that isn't interactable swallows it"},
             Case{240, 660, "Canvas/Under", "a group that lets taps through"},
             Case{240, 960, "Canvas/Under", "an invisible group"},
             Case{840, 260, "", "inside a group that refuses input"},
             Case{540, 1760, "Popup/Ok", "a higher canvas is on top"},
             Case{-5, 100, "", "outside the screen"},
         }) {
        // Presses of the previous case must not count towards this one.
        pressed.clear();
        DrawList list = BuildDrawList(1080, 1920);
        bool took = TapAt(list, c.x, c.y);
        // TapAt reports whether a button took the press, not whether something was hit: a cover
        // that swallows the tap at (540, 1360) gives false, just like the bare spot at (900,
        // 1000).
        EXPECT_EQ(took, *c.want != 0) << c.why;
        // The maps are compared as a whole, so a tap that presses Canvas/Over and also leaks to
        // Canvas/Under fails, as does a button pressed twice.
        std::map<std::string, int> want;
        if (*c.want) want[c.want] = 1;
        EXPECT_EQ(pressed, want) << c.why;
    }
}

// Keyboard play on the same screen: Tab visits exactly the buttons a finger could press (not
// the covered, refusing or locked ones), top to bottom, round and back; Enter presses the
// focused one as a tap in its middle would; the ring is drawn around it.
TEST_F(DrawListTest, KeyboardFocusVisitsThePressableButtonsAndEnterTapsTheFocusedOne) {
    ASSERT_NE(Load("Taps"), nullptr);
    std::map<std::string, int> pressed;
    for (const char* path : {"Canvas/Under", "Canvas/Over", "Canvas/Off", "Canvas/Through", "Canvas/Unseen",
                             "Canvas/Locked/Inside", "Popup/Ok"})
        Engine::Find(path)->GetComponent<Button>()->AddListener([&pressed, path] { ++pressed[path]; });
    DrawList list = BuildDrawList(1080, 1920);
    std::vector<std::string> order;
    for (const FocusableButton& b : FocusableButtons(list)) order.push_back(b.button);
    EXPECT_EQ(order, (std::vector<std::string>{"Canvas/Under", "Canvas/Over", "Popup/Ok"}));

    KeyboardFocus focus;
    EXPECT_FALSE(focus.Press(list));  // nothing focused yet
    std::vector<std::string> visited;
    for (int i = 0; i < 4; ++i) visited.push_back(focus.Move(list, true)->button);
    EXPECT_EQ(visited, (std::vector<std::string>{"Canvas/Under", "Canvas/Over", "Popup/Ok", "Canvas/Under"}));
    EXPECT_EQ(focus.Move(list, false)->button, "Popup/Ok");
    EXPECT_TRUE(focus.Press(list));
    EXPECT_EQ(pressed, (std::map<std::string, int>{{"Popup/Ok", 1}}));

    const size_t before = list.commands.size();
    focus.DrawRing(list);
    ASSERT_EQ(list.commands.size(), before + 4);
    const Rect box = focus.Focused(list)->box;
    for (size_t i = before; i < list.commands.size(); ++i) {
        const Rect& bar = list.commands[i].box;
        const bool outside = bar.x + bar.width <= box.x + 0.01f || bar.x >= box.x + box.width - 0.01f ||
                             bar.y + bar.height <= box.y + 0.01f || bar.y >= box.y + box.height - 0.01f;
        EXPECT_TRUE(outside) << "the ring covers the button's face";
    }
    // A button put in the focused one's place takes the focus (as the story's "next"
    // button takes the "whole line" button's).
    Node* ok = Engine::Find("Popup/Ok");
    Node* over = Engine::Find("Canvas/Over");
    over->SetParent(ok->Parent(), false);
    over->Rect() = ok->Rect();
    over->localPosition = ok->localPosition;
    ok->SetActive(false);
    list = BuildDrawList(1080, 1920);
    ASSERT_TRUE(focus.Focused(list).has_value());
    EXPECT_EQ(focus.Focused(list)->button, "Popup/Over");
    // The button gone from the screen: nothing is focused, Enter presses nothing.
    Engine::Find("Popup/Over")->SetActive(false);
    list = BuildDrawList(1080, 1920);
    EXPECT_FALSE(focus.Focused(list).has_value());
    EXPECT_FALSE(focus.Press(list));
}

TEST_F(DrawListTest, OffscreenPixelsShowColoursSpritesTextAndOrder) {
    ASSERT_NE(Load("Layout"), nullptr);
    OffscreenRenderer offscreen;
    Picture p = offscreen.Render(BuildDrawList(1080, 1920));
    ASSERT_EQ(p.width, 1080);
    ASSERT_EQ(p.height, 1920);
    // Compares colour and leaves alpha out. A tolerance of 0.03 is about 7 steps of 255, enough
    // for rounding and blending.
    auto near = [](Color c, Color want) {
        return std::abs(c.r - want.r) < 0.03f && std::abs(c.g - want.g) < 0.03f && std::abs(c.b - want.b) < 0.03f;
    };
    // The points come from boxes pinned by the layout test: (640, 910) is the middle of
    // Canvas/Box, and (334, 950) lies just inside the left edge of Stage/Back, which starts at x
    // 332.
    EXPECT_TRUE(near(p.GetPixel(640, 910), {0, 1, 0, 1}));     // the box
    EXPECT_TRUE(near(p.GetPixel(540, 960), {1, 0, 0, 1}));     // the overlay covers the centre
    EXPECT_TRUE(near(p.GetPixel(540, 768), {1, 0, 0, 1}));     // the actor's red sprite
    EXPECT_TRUE(near(p.GetPixel(334, 950), {0, 0, 0.5f, 1}));  // half of a blue sprite over black
    EXPECT_TRUE(near(p.GetPixel(5, 5), {0, 0, 0, 1}));         // the camera's clear colour
    // Letters are judged by how much of the label's 600x120 box is bright. More than 500 pixels
    // show that something was drawn; fewer than half of the 72000 show that it is lettering and
    // not a filled box.
    int lit = 0;
    for (int y = 1200; y < 1320; ++y)
        for (int x = 240; x < 840; ++x) lit += p.GetPixel(x, y).r > 0.9f;
    EXPECT_GT(lit, 500) << "the label's letters";
    EXPECT_LT(lit, 600 * 120 / 2);
    EXPECT_EQ(Log::CountErrors(), 0);
}

// The story keeps a right-to-left label shaped, in display order and without its marks; the
// painter draws it from the text it was made from, so every haraka shows over or under its
// letter, and a line mixing Arabic with a Latin name and digits reads in the right order.
TEST_F(DrawListTest, ShapedArabicIsDrawnWithEveryMarkFromItsWrittenText) {
    ASSERT_NE(Load("Layout"), nullptr);
    Text* label = Engine::Find("Canvas/Arabic")->GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    label->color = {1, 1, 1, 1};
    OffscreenRenderer offscreen;
    // The label alone, as the story's text box would set it: which pixels its letters light.
    auto inkOf = [&](const std::string& written) {
        label->text = ShapeArabic(written, kShownTextShaping);
        DrawList list = BuildDrawList(1080, 1920);
        const DrawCommand* cmd = Find(list, "Canvas/Arabic");
        EXPECT_NE(cmd, nullptr);
        std::vector<bool> lit;
        if (!cmd) return lit;
        EXPECT_EQ(cmd->text, written);
        DrawList alone = list;
        alone.commands = {*cmd};
        alone.background = {0, 0, 0, 1};
        Picture p = offscreen.Render(alone);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) lit.push_back(p.GetPixel(x, y).r > 0.5f);
        return lit;
    };
    // Marks take no room of their own: the letters stand where they stood without them, and
    // the marks are ink where the bare word has none.
    auto inkOnlyIn = [](const std::vector<bool>& marked, const std::vector<bool>& bare) {
        int only = 0, letters = 0;
        for (size_t i = 0; i < marked.size() && i < bare.size(); ++i) only += marked[i] && !bare[i], letters += bare[i];
        return letters > 100 ? only : -1;
    };
    EXPECT_GT(inkOnlyIn(inkOf("المَعّاد"), inkOf("المعاد")), 10) << "a fatha and a shadda";
    EXPECT_GT(inkOnlyIn(inkOf("بِنتٌ"), inkOf("بنت")), 10) << "a kasra and a dammatan";
    EXPECT_EQ(inkOnlyIn(inkOf("المعاد"), inkOf("المعاد")), 0);
}

TEST_F(DrawListTest, MissingOrBrokenPicturesDrawMagentaNamedOnce) {
    ASSERT_NE(Load("Missing"), nullptr);
    OffscreenRenderer offscreen;
    offscreen.Render(BuildDrawList(1080, 1920));
    Picture p = offscreen.Render(BuildDrawList(1080, 1920));
    for (int x : {340, 540, 740}) {
        Color c = p.GetPixel(x, 960);
        EXPECT_TRUE(c.r > 0.95f && c.g < 0.05f && c.b > 0.95f) << x;
    }
    int lost = 0, outside = 0, errors = 0;
    for (const auto& l : Log::Captured()) {
        if (l.level != LogLevel::Error) continue;
        ++errors;
        lost += l.message == "missing picture: Dovra/Texture/lost:lost (drawn as a magenta box)";
        outside += l.message.starts_with("Dovra/Texture/beyond: beyond: the sprite's rectangle");
    }
    EXPECT_EQ(lost, 1) << "drawn twice on each of two frames, named once";
    EXPECT_EQ(outside, 1) << "the sheet reader names the rectangle outside its picture";
    EXPECT_EQ(errors, 4);
}

// The painter keeps scaled sprites and texts from frame to frame and skips what a later
// opaque box hides: each frame must still show what its own list says.
TEST_F(DrawListTest, PainterCachesFollowEachFrameAndCoversHideOnlyWhatTheyCover) {
    // The source rectangle spans both colours of the sprite, so the seam falls in the middle of
    // the box whatever its size. A wrong scale or a stale position then shows as the wrong colour
    // at a probe.
    auto halves = [](Rect box, Color tint) {  // blue on the left, red on the right
        DrawCommand c;
        c.kind = DrawCommand::Kind::Sprite;
        c.sheet = "Dovra/Texture/tiles";
        c.sprite = "halves";
        c.source = {16, 0, 32, 32};
        c.box = box;
        c.color = tint;
        return c;
    };
    // The kind stays at the DrawCommand default, from which the frames below expect a plain
    // coloured box.
    auto fill = [](Rect box, Color colour) {
        DrawCommand c;
        c.box = box;
        c.color = colour;
        return c;
    };
    // The box matches the rows 150 to 199 that are scanned for letters further down.
    auto text = [](Color colour) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Text;
        c.box = {0, 150, 200, 50};
        c.text = "WWWW";
        c.fontSize = 40;
        c.color = colour;
        return c;
    };
    struct Probe {
        int x, y;
        Color want;
    };
    // One picture to draw, with the points to check in it. The order of the frames matters, since
    // each one meets what the earlier ones left in the painter.
    struct Frame {
        const char* what;
        std::vector<DrawCommand> commands;
        std::vector<Probe> probes;
    };
    const Color blue{0, 0, 1, 1}, red{1, 0, 0, 1}, black{0, 0, 0, 1}, green{0, 1, 0, 1};
    // The tint multiplies: blue times 0.5 gives 0.5. The half-clear green over blue gives (0, 0.5,
    // 0.5), and over bare black (0, 0.5, 0). In "moved and smaller" the black probe at (25, 50)
    // proves that the old sprite is gone. In the partial cover, which ends at y 60, the red at
    // (75, 80) proves that a sprite hidden in part is still drawn.
    std::vector<Frame> frames = {
        {"scaled", {halves({0, 0, 100, 100}, {1, 1, 1, 1})}, {{25, 50, blue}, {75, 50, red}}},
        {"tinted",
         {halves({0, 0, 100, 100}, {0.5f, 0.5f, 0.5f, 1})},
         {{25, 50, {0, 0, 0.5f, 1}}, {75, 50, {0.5f, 0, 0, 1}}}},
        {"moved and smaller",
         {halves({100, 100, 50, 50}, {1, 1, 1, 1})},
         {{110, 125, blue}, {140, 125, red}, {25, 50, black}}},
        {"half faded", {halves({0, 0, 100, 100}, {1, 1, 1, 0.5f})}, {{25, 50, {0, 0, 0.5f, 1}}}},
        {"an opaque cover over part",
         {halves({0, 0, 100, 100}, {1, 1, 1, 1}), fill({0, 0, 200, 60}, green)},
         {{25, 30, green}, {75, 80, red}}},
        {"a see-through cover over all",
         {halves({0, 0, 100, 100}, {1, 1, 1, 1}), fill({0, 0, 200, 200}, {0, 1, 0, 0.5f})},
         {{25, 50, {0, 0.5f, 0.5f, 1}}, {150, 50, {0, 0.5f, 0, 1}}}},
        {"an opaque cover over all",
         {halves({0, 0, 100, 100}, {1, 1, 1, 1}), fill({0, 0, 200, 200}, green)},
         {{25, 50, green}, {199, 199, green}}},
    };
    // Shared by all frames on purpose: a new renderer for each would start without kept sprites,
    // and nothing would be reused.
    OffscreenRenderer offscreen;
    for (const auto& f : frames) {
        DrawList list;
        list.width = list.height = 200;
        list.commands = f.commands;
        const Picture& p = offscreen.Render(list);
        for (const auto& probe : f.probes) {
            Color got = p.GetPixel(probe.x, probe.y);
            // Half intensity falls between two byte values, so 0.02, about 5 steps of 255, leaves
            // room for either rounding.
            EXPECT_NEAR(got.r, probe.want.r, 0.02f) << f.what << " at " << probe.x << "," << probe.y;
            EXPECT_NEAR(got.g, probe.want.g, 0.02f) << f.what << " at " << probe.x << "," << probe.y;
            EXPECT_NEAR(got.b, probe.want.b, 0.02f) << f.what << " at " << probe.x << "," << probe.y;
        }
    }
    // The same text in another colour is drawn in that colour.
    for (Color colour : {Color{1, 1, 1, 1}, Color{1, 1, 0, 1}}) {
        DrawList list;
        list.width = list.height = 200;
        list.commands = {text(colour)};
        const Picture& p = offscreen.Render(list);
        int lit = 0, blue = 0;
        for (int y = 150; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                Color c = p.GetPixel(x, y);
                // Red and green are both high in white and in yellow, so this count finds the
                // letters in either colour.
                lit += c.r > 0.9f && c.g > 0.9f;
                blue += c.b > 0.5f;
            }
        EXPECT_GT(lit, 200) << "the letters";
        // White letters contain blue and yellow ones don't. Blue pixels in the second pass would
        // mean that the white text kept from the first was drawn again.
        EXPECT_EQ(blue > 0, colour.b > 0) << "letters in " << colour.r << "," << colour.g << "," << colour.b;
    }
}

TEST(Picture, PngRoundTripAndPixelAccess) {
    Picture p(3, 2);
    p.SetPixel(0, 0, {1, 0, 0, 1});
    // The last pixel of a 3x2 picture, half transparent, so the round trip is also checked for
    // alpha and for the far corner.
    p.SetPixel(2, 1, {0, 0.5f, 1, 0.5f});
    p.SetPixel(9, 9, {1, 1, 1, 1});  // outside: nothing
    auto back = DecodePng(EncodePng(p));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, p.rgba);
    // Reading outside the picture gives transparent black instead of touching memory beyond the
    // pixels.
    EXPECT_EQ(back->GetPixel(-1, 0), (Color{0, 0, 0, 0}));
    // The PNG signature is right but what follows is no valid chunk, so the decoder has to fail
    // after its first check and return nothing.
    EXPECT_FALSE(DecodePng("\x89PNG\r\n\x1a\nbroken"));
    EXPECT_EQ(EncodePng(Picture{}), "");
}

}  // namespace
