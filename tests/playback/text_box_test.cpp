#include "playback_fixture.h"

#include <map>

#include "platform/arabic_shaper.h"
#include "platform/text.h"
#include "story/reading_settings.h"
#include "story/session.h"

namespace dovra::testing {
namespace {

class TextBoxTest : public PlaybackWorld {
protected:
    // Puts a line into the text box and starts typing it, as the open animation would.
    void Type(const std::string& text, const std::string& actor = "Mira") {
        Line line;
        line.textLine = text;
        line.actor = actor;
        box->SetLine(&line);
        box->AnimScaleFinish();
    }
    // Every distinct text shown until the line ends (at most `frames` frames).
    std::vector<std::string> TypedSteps(int frames = 400) {
        // Begins with what is visible before any frame is stepped, since the first character can
        // already be there.
        std::vector<std::string> steps{Shown()};
        for (int i = 0; i < frames && !NextShown(); ++i) {
            Engine::Step();
            // A character may stay up for several frames, so a text is recorded only when it
            // differs from the last one.
            if (Shown() != steps.back()) steps.push_back(Shown());
        }
        return steps;
    }
};

TEST_F(TextBoxTest, FormatLineWrapsAtTheLanguageLimit) {
    const std::string w18a(18, 'a'), w18b(18, 'b');
    struct Case {
        const char* language;
        std::string text;
        std::string want;
    };
    // The lengths sit right at the limits. Under "_eng" 37 characters stay on one line and 19 + 1
    // + 18 = 38 wrap; under "_ar" 42 stay and 21 + 1 + 21 = 43 wrap.
    const std::string s37(37, 'x'), s42(42, 'y');
    // The break goes in after a space, which stays at the end of the upper line. A text of 40
    // letters without a space has no such place and gets the break in front.
    const std::vector<Case> cases{
        {"_eng", s37, s37},
        {"_eng", std::string(19, 'x') + " " + std::string(18, 'x'),
         std::string(19, 'x') + " \n" + std::string(18, 'x')},
        {"_eng", w18a + " " + w18b + " ccccc", w18a + " \n" + w18b + " ccccc"},
        {"_eng", std::string(40, 'z'), "\n" + std::string(40, 'z')},
        {"_ar", s42, s42},
        {"_ar", std::string(21, 'y') + " " + std::string(21, 'y'), std::string(21, 'y') + " \n" + std::string(21, 'y')},
        // Code points, not bytes: 30 two-byte letters stay on one line.
        {"_eng", "ććććććććććććććć ććććććććććććććć", "ććććććććććććććć ććććććććććććććć"},
    };
    BuildScreen();
    for (const auto& c : cases) {
        LanguageManager::chosenLanguage = c.language;
        EXPECT_EQ(box->FormatLine(c.text), c.want) << c.language << " " << c.text;
    }
}

TEST_F(TextBoxTest, NamesArePutInBeforeTheLengthIsMeasured) {
    BuildScreen();
    const std::string name(26, 'n');
    Session::Current().globals.strMyName = name;
    Session::Current().globals.strMyAvatarName = "Ava";
    EXPECT_EQ(box->FormatLine("Hi ++++"), "Hi Ava");
    // Written short; 35 characters with the name in: no wrap; 38: wrapped.
    EXPECT_EQ(box->FormatLine("Hello, ****!!"), "Hello, " + name + "!!");
    EXPECT_EQ(box->FormatLine("Hello, ****!! ok"), "Hello, " + name + "!! \nok");
}

TEST_F(TextBoxTest, RightToLeftMovesLeadingStopsBeforeShaping) {
    BuildScreen();
    LanguageManager::chosenLanguage = "_ar";
    ArabicShapeOptions options;
    options.removeDiacritics = true;
    // Up to three leading stops move to the end and a leading "!" becomes one stop there. With
    // four stops, three move and one stays in front.
    EXPECT_EQ(box->FormatLine("...Hi"), "Hi...");
    EXPECT_EQ(box->FormatLine("!Hi"), "Hi.");
    EXPECT_EQ(box->FormatLine("....Hi"), ".Hi...");
    // The expected text is shaped with the stop already moved, which fixes the order: move first,
    // then shape.
    EXPECT_EQ(box->FormatLine("!سلام"), ShapeArabic("سلام.", options));
}

TEST_F(TextBoxTest, TypesOneCodePointPerStepAndOffersNextAtTheEnd) {
    BuildScreen();
    // After one frame without a line both buttons are hidden, so finding them later is the work of
    // the typing.
    Engine::Step();
    EXPECT_FALSE(NextShown());
    EXPECT_FALSE(EolShown());
    const double start = Time::time;
    Type("Ćao, svete");  // 10 code points, 11 bytes
    EXPECT_TRUE(EolShown());
    // The first character appears inside the call itself, with no frame stepped. That one is the
    // first of the ten steps counted below.
    EXPECT_EQ(Shown(), "Ć");
    auto steps = TypedSteps();
    ASSERT_EQ(steps.size(), 10u);
    for (size_t n = 1; n <= 10; ++n) EXPECT_EQ(steps[n - 1], FirstCodePoints("Ćao, svete", n));
    EXPECT_TRUE(NextShown());
    EXPECT_FALSE(EolShown());
    // The next button comes after the tenth wait of 0.03 s.
    EXPECT_GE(Time::time - start, 10 * 0.03 - 1e-6);
}

// The reading settings as a line shows them: each text speed types at its own pace (instant
// not at all), each text size draws larger and wraps sooner, and high contrast puts dark
// text on a plain white box whatever the panel's picture was.
TEST_F(TextBoxTest, ReadingSettingsPaceSizeAndColourTheLine) {
    BuildScreen();
    Engine::Step();
    const std::string text = "Tea is in the blue tin";  // 22 code points
    // Seconds from the line's start until "next" is offered, at each speed.
    std::map<TextSpeed, double> took;
    for (TextSpeed speed : {TextSpeed::Slow, TextSpeed::Normal, TextSpeed::Fast, TextSpeed::Instant}) {
        reading::SetSpeed(speed);
        const double start = Time::time;
        Type(text);
        auto steps = TypedSteps(1000);
        EXPECT_EQ(steps.size(), speed == TextSpeed::Instant ? 1u : 22u) << static_cast<int>(speed);
        EXPECT_EQ(Shown(), text);
        EXPECT_TRUE(NextShown());
        took[speed] = Time::time - start;
    }
    EXPECT_GE(took[TextSpeed::Slow], 22 * 0.06 - 1e-6);
    EXPECT_GT(took[TextSpeed::Slow], took[TextSpeed::Normal]);
    EXPECT_GT(took[TextSpeed::Normal], took[TextSpeed::Fast]);
    EXPECT_GT(took[TextSpeed::Fast], took[TextSpeed::Instant]);
    EXPECT_EQ(took[TextSpeed::Instant], 0);  // whole in the frame it was put up
    reading::SetSpeed(TextSpeed::Instant);

    const float normalHeight = box->textLine->GetNode()->Rect().size.y;
    const std::string words = "one two three four five six seven eight nine ten eleven";
    size_t firstLines = 0, lastLines = 0;
    int lastFont = 0;
    for (TextSize size : {TextSize::Normal, TextSize::Large, TextSize::Largest}) {
        reading::SetSize(size);
        Type(words);
        const size_t lines = Split(Shown(), '\n').size();
        EXPECT_GE(lines, lastLines) << static_cast<int>(size);
        EXPECT_GT(box->textLine->fontSize, lastFont) << static_cast<int>(size);
        // The text's box grows with its letters, so the lines still fit.
        EXPECT_FLOAT_EQ(box->textLine->GetNode()->Rect().size.y, normalHeight * reading::SizeScale());
        if (size == TextSize::Normal) firstLines = lines;
        lastLines = lines;
        lastFont = box->textLine->fontSize;
    }
    EXPECT_GT(lastLines, firstLines);
    // A Japanese phrase has no spaces to wrap at: at the largest size one too wide for the
    // box is broken between its letters; at the normal size it stays whole.
    LanguageManager::chosenLanguage = "_ja";
    const std::string phrase = "ブリキの箱がミラの手に落ちてきた。";  // 17 wide letters
    EXPECT_EQ(box->FormatLine(phrase), "ブリキの箱がミラの手に落ち\nてきた。");
    reading::SetSize(TextSize::Normal);
    EXPECT_EQ(box->FormatLine(phrase), phrase);
    LanguageManager::chosenLanguage = "_usa";

    Node* panel = talk->FindChild("Actor_Text");
    auto* backing = panel->AddComponent<Image>();
    backing->color = Color{0.1f, 0.2f, 0.3f, 1.f};
    backing->SetSprite(nullptr);
    box->SetPosition(panel);
    Type(text);
    EXPECT_EQ(box->textLine->color, box->colTextStart);
    reading::SetHighContrast(true);
    Type(text);
    EXPECT_GE(reading::ContrastRatio(box->textLine->color, backing->color), 7.f);
    EXPECT_FALSE(backing->sprite.has_value());
}

TEST_F(TextBoxTest, EndOfLineShowsTheWholeLineAtOnce) {
    BuildScreen();
    Engine::Step();
    Type("A rather long line to type out");
    // A few frames leave the line unfinished, which the check on the end-of-line button confirms
    // before it is pressed.
    Engine::StepFrames(4);
    ASSERT_TRUE(EolShown());
    ASSERT_TRUE(box->btnEndOfLine->Press());
    EXPECT_EQ(Shown(), "A rather long line to type out");
    EXPECT_TRUE(NextShown());
    EXPECT_FALSE(EolShown());
    // Time goes on after the press to show that the typing has really stopped and does not write a
    // shorter text over the whole line.
    Engine::StepSeconds(1);
    EXPECT_EQ(Shown(), "A rather long line to type out");
}

TEST_F(TextBoxTest, RightToLeftLinesGrowFromTheirRightEnd) {
    BuildScreen();
    LanguageManager::chosenLanguage = "_ar";
    // Latin text passes the shaper unchanged, so the steps are easy to read.
    const std::string first(21, 'a'), second = "bcd";
    // 21 + 1 + 3 + 18 = 43 characters, one more than the Arabic limit, so the text wraps after the
    // first space.
    Type(first + " " + second + std::string(18, 'e'));
    auto steps = TypedSteps(1000);
    const std::string line1 = first + " ", line2 = second + std::string(18, 'e');
    // The upper line is 22 characters with its space. It grows leftwards from that space and is
    // whole at step 21; the line break is step 22 of its own, and step 23 starts the second line
    // from its last letter.
    EXPECT_EQ(steps[0], " ");
    EXPECT_EQ(steps[1], "a ");
    EXPECT_EQ(steps[line1.size() - 1], line1);
    EXPECT_EQ(steps[line1.size()], line1 + "\n");
    EXPECT_EQ(steps[line1.size() + 1], line1 + "\n" + "e");
    // The lower line ends with a line break too, although nothing follows it.
    EXPECT_EQ(Shown(), line1 + "\n" + line2 + "\n");
    EXPECT_TRUE(NextShown());
}

// What the painters draw of a right-to-left line being typed: each step, taken back to its
// written text, is the start of the written line with the marks of the letters shown so far.
TEST_F(TextBoxTest, ATypedRightToLeftLineIsDrawnFromTheStartOfItsWrittenText) {
    BuildScreen();
    LanguageManager::chosenLanguage = "_ar";
    const std::string written = "سَلامٌ عليكُم يا صديقي";
    Type(written);
    auto steps = TypedSteps(1000);
    ASSERT_GT(steps.size(), 10u);
    size_t before = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::string drawn = WrittenText(steps[i]);
        if (drawn.ends_with("\n")) drawn.pop_back();
        EXPECT_TRUE(written.starts_with(drawn)) << i << ": " << drawn;
        EXPECT_GE(drawn.size(), before) << i;
        before = drawn.size();
    }
    EXPECT_EQ(WrittenText(steps.back()), written + "\n");
    EXPECT_EQ(WrittenText(steps[0]), "سَ");  // the first letter with its fatha
}

TEST_F(TextBoxTest, ThoughtsAndNarratorsAreItalic) {
    struct Case {
        const char* actor;
        const char* text;
        const char* shown;
        bool italic;
    };
    BuildScreen();
    Session::Current().general.speed = 2;  // whole lines at once
    for (const auto& c : {Case{"Mira", "#Hmm, odd#", "Hmm, odd", true}, Case{"Narator", "Night.", "Night.", true},
                          Case{"Shadow", "Psst.", "Psst.", true}, Case{"Narator_Clock", "Tick.", "Tick.", false},
                          Case{"Mira", "Hello.", "Hello.", false}}) {
        Type(c.text, c.actor);
        EXPECT_EQ(Shown(), c.shown) << c.actor;
        EXPECT_EQ(box->textLine->IsItalic(), c.italic) << c.actor;
    }
}

TEST_F(TextBoxTest, AnotherSpeedShowsTheWholeLineInTheSameFrame) {
    BuildScreen();
    Session::Current().general.speed = 2;
    Type("Ten chars!");
    EXPECT_EQ(Shown(), "Ten chars!");
    EXPECT_TRUE(NextShown());
    EXPECT_FALSE(EolShown());
}

TEST_F(TextBoxTest, SetPositionMovesIntoThePanelSlot) {
    BuildScreen();
    Node* panel = talk->CreateChild("Actor_Narator");
    Node* slot = panel->CreateChild("HolderTexBox")->CreateChild("PositionTexBox");
    Node* arrow = panel->FindChild("HolderTexBox")->CreateChild("Arrow");
    // An offset of 7 to begin with, so the 0 checked below proves that the box is centred on its
    // new slot.
    box->GetNode()->SetAnchoredPosition({7, 7});
    box->SetPosition(panel);
    EXPECT_EQ(box->GetNode()->Parent(), slot);
    EXPECT_EQ(box->GetNode()->AnchoredPosition().x, 0);
    EXPECT_EQ(box->GetNode()->Rect().size.x, 590);
    EXPECT_FALSE(arrow->ActiveSelf());
    EXPECT_TRUE(IsOpen(box->GetNode()));
    EXPECT_TRUE(Log::HasLine("!!!!!!!!! public void SetPosition(actor = Actor_Narator )"));

    // The answer panel from the fixture has its slot under "TextHolder", so the path that
    // SetPosition uses is added here. It gets no "Arrow", which is why imgArrow ends up null.
    story->choiceser->CreateChild("HolderTexBox")->CreateChild("PositionTexBox");
    box->SetPosition(story->choiceser);
    // The answer panel narrows the box to 580, where the narrator's panel kept 590.
    EXPECT_EQ(box->GetNode()->Rect().size.x, 580);
    EXPECT_EQ(box->imgArrow, nullptr);
}

TEST_F(TextBoxTest, NotePanelKeepsOlderNotesAboveTheLiveLine) {
    BuildScreen();
    Node* noteText = At("Canvas/Panel/Talk/Actor_Note/HolderTexBox/Image/PositionTexBox/Text");
    auto* notes = noteText->GetComponent<TextBoxShadowSMS>();
    Session::Current().general.speed = 2;
    notes->AddNote("Buy bread");
    Type("Buy bread");
    notes->AddNote("Feed cat");
    Type("Feed cat");
    Engine::Step();
    EXPECT_EQ(noteText->GetComponent<Text>()->text, "Buy bread\nFeed cat");
}

// Who is speaking decides what of the common text panel is drawn: a note is read on its
// card alone (the box and the plate stay, undrawn), the narrator's box has no plate, and
// the plate sits on the box's leading end. The plate's own state (shown, its text) is the
// actor manager's and stays untouched.
TEST_F(TextBoxTest, TheSpeakerDecidesWhatOfTheTextPanelIsDrawn) {
    Node* plate = nullptr;
    BuildScreen([&] {
        box->GetNode()->AddComponent<CanvasGroup>();
        plate = talk->FindChild("Actor_Text")->CreateChild("Name");
        plate->AddComponent<CanvasGroup>();
        plate->localPosition.x = -272;
    });
    auto alphaOf = [](Node* node) { return node->GetComponent<CanvasGroup>()->alpha; };
    struct Case {
        const char* actor;
        const char* language;
        float boxAlpha, plateAlpha, plateX;
    };
    for (const Case& c : {Case{"Mira", "_usa", 1, 1, -272}, Case{"Note", "_usa", 0, 0, -272},
                          Case{"Narator", "_usa", 1, 0, -272}, Case{"Mira", "_ar", 1, 1, 272},
                          Case{"Note", "_ir", 0, 0, 272}}) {
        LanguageManager::chosenLanguage = c.language;
        plate->SetActive(true);
        Type("Tea is in the blue tin.", c.actor);
        EXPECT_EQ(alphaOf(box->GetNode()), c.boxAlpha) << c.actor << c.language;
        EXPECT_EQ(alphaOf(plate), c.plateAlpha) << c.actor << c.language;
        EXPECT_EQ(plate->localPosition.x, c.plateX) << c.actor << c.language;
        EXPECT_TRUE(plate->ActiveSelf());
    }
    // A question after the note is drawn in the box again.
    LanguageManager::chosenLanguage = "_usa";
    Type("Tea is in the blue tin.", "Note");
    box->SetText("What now?");
    EXPECT_EQ(alphaOf(box->GetNode()), 1);
}

}  // namespace
}  // namespace dovra::testing
