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

}  // namespace
}  // namespace dovra
