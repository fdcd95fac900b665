#include <gtest/gtest.h>

#include <cstdio>

#include "platform/arabic_shaper.h"
#include "platform/text.h"

using namespace dovra;

namespace {
// "U+FEE1 U+FEFC ..." so a failure shows which form came out.
std::string CodePoints(std::string_view utf8) {
    std::string out;
    for (char32_t cp : ToUtf32(utf8)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", static_cast<unsigned>(cp));
        out += buf;
    }
    return out;
}
std::string Utf8(std::u32string_view text) { return ToUtf8(text); }
}  // namespace

// Expected forms worked out from the Arabic Presentation Forms tables: each letter takes its
// initial, medial, final or isolated form from its neighbours' joining types, lam + alef
// becomes one ligature, and the result is written in visual (left-to-right) order.
TEST(ArabicShaper, PresentationFormsInVisualOrder) {
    struct Case {
        const char* name;
        std::u32string logical;
        std::u32string visual;
    };
    const ArabicShapeOptions callOptions{.removeDiacritics = true, .keepWesternDigits = true};
    for (const auto& c : {
             // seen initial FEB3, lam+alef final ligature FEFC, meem isolated FEE1
             Case{"salam", U"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},
             // meem initial, reh final, hah initial (reh doesn't join left), beh medial, alef final
             Case{"marhaba", U"\u0645\u0631\u062D\u0628\u0627", U"\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
             // a trailing "!" reads at the left end of a right-to-left line
             Case{"marhaba!", U"\u0645\u0631\u062D\u0628\u0627!", U"!\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
             // two words, each shaped alone, word order reversed: lam-alef isolated FEFB;
             // beh initial, alef final, then beh isolated because alef doesn't join left
             Case{"two words", U"\u0644\u0627 \u0628\u0627\u0628", U"\uFE8F\uFE8E\uFE91 \uFEFB"},
             // lone letter isolated
             Case{"one letter", U"\u0628", U"\uFE8F"},
         }) {
        std::string got = ShapeArabic(Utf8(c.logical), callOptions);
        EXPECT_EQ(CodePoints(got), CodePoints(Utf8(c.visual))) << c.name;
    }
}

TEST(ArabicShaper, PersianLettersShape) {
    struct Case {
        const char* name;
        std::u32string logical;
        std::u32string visual;
    };
    for (const auto& c : {
             // tcheh initial FB7C, alef final, farsi yeh isolated FBFC
             Case{"chai", U"\u0686\u0627\u06CC", U"\uFBFC\uFE8E\uFB7C"},
             // gaf initial FB94, peh final FB57
             Case{"gap", U"\u06AF\u067E", U"\uFB57\uFB94"},
             // jeh isolated FB8A, alef isolated FE8D, keheh initial FB90, teh final FE96
             Case{"jacket", U"\u0698\u0627\u06A9\u062A", U"\uFE96\uFB90\uFE8D\uFB8A"},
             // farsi yeh in every position: initial FBFE, medial FBFF, final FBFD
             Case{"yeh", U"\u06CC\u06CC\u06CC", U"\uFBFD\uFBFF\uFBFE"},
         }) {
        EXPECT_EQ(CodePoints(ShapeArabic(Utf8(c.logical))), CodePoints(Utf8(c.visual))) << c.name;
    }
}

TEST(ArabicShaper, WesternDigitsStayAsciiAndInReadingOrder) {
    // "عام 2024 و 15": the numbers keep their digit order, the words and numbers swap places
    std::u32string logical = U"\u0639\u0627\u0645 2024 \u0648 15";
    std::u32string visual = U"15 \uFEED 2024 \uFEE1\uFE8E\uFECB";
    EXPECT_EQ(CodePoints(ShapeArabic(Utf8(logical))), CodePoints(Utf8(visual)));

    ArabicShapeOptions indic;
    indic.keepWesternDigits = false;
    std::u32string indicVisual = U"\u0661\u0665 \uFEED \u0662\u0660\u0662\u0664 \uFEE1\uFE8E\uFECB";
    EXPECT_EQ(CodePoints(ShapeArabic(Utf8(logical), indic)), CodePoints(Utf8(indicVisual)));
}

TEST(ArabicShaper, DiacriticsRemovedOnlyWhenAsked) {
    // muhammad with damma, fatha, fatha + shadda
    std::u32string logical = U"\u0645\u064F\u062D\u064E\u0645\u064E\u0651\u062F";
    ArabicShapeOptions strip;
    strip.removeDiacritics = true;
    // meem initial, hah medial, meem medial, dal final: the marks don't break the joining
    EXPECT_EQ(CodePoints(ShapeArabic(Utf8(logical), strip)), CodePoints(Utf8(U"\uFEAA\uFEE4\uFEA4\uFEE3")));

    std::u32string kept = ToUtf32(ShapeArabic(Utf8(logical)));
    size_t marks = 0, letters = 0;
    for (char32_t cp : kept) (IsArabicDiacritic(cp) ? marks : letters)++;
    EXPECT_EQ(marks, 4u) << CodePoints(ToUtf8(kept));
    EXPECT_EQ(letters, 4u) << CodePoints(ToUtf8(kept));
    EXPECT_NE(kept.find(U'\uFEE4'), std::u32string::npos) << "medial meem expected across the marks";

    for (char32_t mark : {U'\u064B', U'\u0650', U'\u0652', U'\u0670', U'\u0615'}) EXPECT_TRUE(IsArabicDiacritic(mark));
    for (char32_t other : {U'\u0640', U'\u0627', U'a', U'\u060C'}) EXPECT_FALSE(IsArabicDiacritic(other));
}

TEST(ArabicShaper, MixedLatinAndLines) {
    struct Case {
        const char* name;
        std::u32string logical;
        std::u32string visual;
    };
    for (const auto& c : {
             Case{"latin only is unchanged", U"Hello, world! (1)", U"Hello, world! (1)"},
             Case{"latin first keeps left-to-right base", U"Hello \u0633\u0644\u0627\u0645",
                  U"Hello \uFEE1\uFEFC\uFEB3"},
             Case{"arabic first reads right to left", U"\u0633\u0644\u0627\u0645 Dovra", U"Dovra \uFEE1\uFEFC\uFEB3"},
             // brackets are mirrored inside right-to-left text so they still enclose
             Case{"mirrored brackets", U"\u0628 (\u0628)", U"(\uFE8F) \uFE8F"},
             Case{"lines keep their order", U"\u0628\u0627\n\u0645\u0631\n", U"\uFE8E\uFE91\n\uFEAE\uFEE3\n"},
             Case{"crlf", U"\u0628\u0627\r\nab", U"\uFE8E\uFE91\r\nab"},
             Case{"empty", U"", U""},
         }) {
        EXPECT_EQ(CodePoints(ShapeArabic(Utf8(c.logical))), CodePoints(Utf8(c.visual))) << c.name;
    }
}

// What the story shows is shaped without marks; the painters and the terminal take it back to
// the text it was made from: whole lines as written, every mark kept, and the right-hand end
// of a line being typed out as the written letters that end shows (with their marks).
TEST(ArabicShaper, ShownTextGoesBackToItsWrittenText) {
    for (const char* written : {"المَعّاد", "قالت Mira 12 مرحبا", "العمّة ميرا\nسَلام.", "Mira."}) {
        const std::string shown = ShapeArabic(written, kShownTextShaping);
        EXPECT_EQ(WrittenText(shown), written) << CodePoints(shown);
    }
    // "سَلام" shows as meem, lam-alef, seen (left to right); typed from the right, the seen
    // comes first with its fatha, then the lam-alef with both its letters.
    const std::u32string shown = ToUtf32(ShapeArabic("سَلام", kShownTextShaping));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(WrittenText(ToUtf8(shown.substr(2))), "سَ");
    EXPECT_EQ(WrittenText(ToUtf8(shown.substr(1))), "سَلا");
    EXPECT_EQ(WrittenText(ToUtf8(shown.substr(1)) + "\n"), "سَلا\n");
    // A shown line made elsewhere reads back reversed, its number kept as it reads.
    EXPECT_EQ(WrittenText("\uFE8F 1984"), "1984 \uFE8F");
    EXPECT_EQ(WrittenText("Never shaped 1984."), "Never shaped 1984.");
}

// A terminal draws what it is given left to right: the shown text with the marks put back,
// each after the form of its base letter.
TEST(ArabicShaper, TerminalTextKeepsTheMarksAfterTheirLetters) {
    const std::string shown = ShapeArabic("المَعّاد", kShownTextShaping);
    const std::u32string terminal = ToUtf32(ShownWithMarks(shown));
    EXPECT_EQ(ToUtf8(terminal), ShapeArabic("المَعّاد", {.removeDiacritics = false}));
    const size_t fatha = terminal.find(U'\u064E'), shadda = terminal.find(U'\u0651');
    ASSERT_NE(fatha, std::u32string::npos);
    ASSERT_NE(shadda, std::u32string::npos);
    EXPECT_TRUE(fatha > 0 && terminal[fatha - 1] >= 0xFE70) << CodePoints(ToUtf8(terminal));
    EXPECT_TRUE(shadda > 0 && terminal[shadda - 1] >= 0xFE70) << CodePoints(ToUtf8(terminal));
    EXPECT_EQ(ShownWithMarks("Hello, 12"), "Hello, 12");
    EXPECT_EQ(ShownWithMarks("12 - 3"), "12 - 3");
}
