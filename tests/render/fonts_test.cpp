#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/arabic_shaper.h"
#include "platform/text.h"
#include "render/fonts.h"

namespace dovra {
namespace {

// Shaped Arabic arrives in display order. An alef followed by a lam in reading order ("حال")
// is, left to right, a lam's form then an alef's: two letters that don't join, which the
// font's lam-alef ligature drew fused (a broken letter in "والطحالب"). A zero-width
// non-joiner keeps them apart; the shaper's own lam-alef stays one letter.
TEST(Fonts, ShapedAlefThenLamIsKeptApartFromTheFontsLigature) {
    Fonts fonts;
    if (!fonts.Ready()) GTEST_SKIP() << "SDL_ttf could not start";
    auto drawn = [&](std::string_view logical) {
        std::u32string text;
        for (const auto& run : fonts.Runs(ToUtf32(ShapeArabic(logical)), "Default", FontStyle::Normal, 40))
            text += ToUtf32(run.text);
        return text;
    };
    EXPECT_EQ(drawn("حال"), U"\uFEDD\u200C\uFE8E\uFEA3");
    EXPECT_EQ(drawn("والطحالب"), U"\uFE90\uFEDF\u200C\uFE8E\uFEA4\uFEC4\uFEDF\u200C\uFE8D\uFEED");
    EXPECT_EQ(drawn("لا"), U"\uFEFB");
    EXPECT_EQ(drawn("بلا"), U"\uFEFC\uFE91");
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
        {U"\uFEE3\uFEE8\uFEEE", "Noto Naskh Arabic"},  // shaped, as the text box hands it over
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
