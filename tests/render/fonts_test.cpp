#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/arabic_shaper.h"
#include "platform/text.h"
#include "render/fonts.h"

namespace dovra {
namespace {

// A line goes to the shaper as written, in runs of one font and one direction, drawn left to
// right: in a right-to-left line a Latin name and the digits after it read left to right
// where they stand, and the Arabic around them from the right. Marks stay in their letter's
// run, a lam-alef is left for the font to join.
TEST(Fonts, RunsOfAMixedLineAreOrderedByDirection) {
    Fonts fonts;
    if (!fonts.Ready()) GTEST_SKIP() << "SDL_ttf could not start";
    struct Case {
        const char* line;
        bool rightToLeft;
        std::vector<std::pair<std::string, bool>> drawn;  // text, right to left
    };
    const Case cases[] = {
        {"قالت Mira 12 مرحبا", true, {{"مرحبا", true}, {" ", true}, {"Mira 12", false}, {"قالت ", true}}},
        {"الفصل 12", true, {{"12", false}, {"الفصل ", true}}},
        {"المَعّاد", true, {{"المَعّاد", true}}},
        {"والطحالب", true, {{"والطحالب", true}}},
        {"Hello مرحبا!", false, {{"Hello ", false}, {"مرحبا", true}, {"!", false}}},
        {"Mira.", true, {{".", true}, {"Mira", false}}},
        {"Hello, Mira!", false, {{"Hello, Mira!", false}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, bool>> drawn;
        for (const auto& run : fonts.Runs(ToUtf32(c.line), "Default", FontStyle::Normal, 40, c.rightToLeft))
            drawn.emplace_back(run.text, run.rightToLeft);
        EXPECT_EQ(drawn, c.drawn) << c.line;
    }
}

// The font's shaping joins the letters of a written line: the same letters drawn apart (a
// space between each) take more room than the word, and marks add no width of their own.
TEST(Fonts, ArabicIsJoinedByTheShaperAndMarksTakeNoRoom) {
    Fonts fonts;
    if (!fonts.Ready()) GTEST_SKIP() << "SDL_ttf could not start";
    auto width = [&](const char* line) { return fonts.LineWidth(ToUtf32(line), "Default", FontStyle::Normal, 40, true); };
    EXPECT_LT(width("سلام"), width("س ل ا م") - 3 * width(" "));
    EXPECT_EQ(width("المَعّاد"), width("المعاد"));
}

// Each script is drawn in one family on every screen, whichever font list the label names
// (the story screen's labels name none, the menus' name lists such as the language
// manager's fallback font).
TEST(Fonts, EachScriptIsDrawnInOneFamilyWhateverTheLabelNames) {
    Fonts fonts;
    if (!fonts.Ready()) GTEST_SKIP() << "SDL_ttf could not start";
    auto familyOf = [&](std::u32string_view text, const std::string& label, FontStyle style = FontStyle::Normal) {
        auto runs = fonts.Runs(std::u32string(text), label, style, 40);
        const char* name = runs.empty() ? nullptr : TTF_FontFaceFamilyName(runs.front().font);
        return std::string(name ? name : "");
    };
    struct Case {
        std::u32string_view text;
        const char* family;
    };
    const Case cases[] = {
        {U"Player", "Noto Sans"},
        {U"Меню", "Noto Sans"},
        {U"Μενού", "Noto Sans"},
        {U"\uFEE3\uFEE8\uFEEE", "Noto Naskh Arabic"},  // presentation forms, as the state keeps them
        {U"منو", "Noto Naskh Arabic"},
        {U"メニュー", "Noto Sans CJK"},  // its regional variant is the label's
        {U"메뉴", "Noto Sans CJK KR"},
    };
    for (const char* label : {"Default", "Noto Sans,Noto Sans CJK JP", "Noto Sans,Noto Naskh Arabic,Noto Sans CJK SC",
                              "NanumGothic,Noto Sans", "DejaVu Sans"})
        for (const Case& c : cases) {
            EXPECT_TRUE(familyOf(c.text, label).starts_with(c.family)) << familyOf(c.text, label) << " in " << label;
            EXPECT_TRUE(familyOf(c.text, label, FontStyle::Italic).starts_with(c.family))
                << familyOf(c.text, label, FontStyle::Italic) << " in " << label << ", italics";
        }
    // Han letters: the regional variant the label names, else Japanese beside kana.
    EXPECT_EQ(familyOf(U"设置", "Noto Sans,Noto Naskh Arabic,Noto Sans CJK SC"), "Noto Sans CJK SC");
    EXPECT_EQ(familyOf(U"設定", "Noto Sans,Noto Sans CJK JP"), "Noto Sans CJK JP");
    EXPECT_EQ(familyOf(U"灯台へ行こう", "Default"), "Noto Sans CJK JP");
}

}  // namespace
}  // namespace dovra
