// The web build has no font list to check coverage against, and no use for one: the font
// check is an author's tool (`dovra check`, run natively against the fonts the offscreen
// and window painters draw with), and the page draws every text with the visitor's own
// fonts and the browser's fallbacks, so which characters a face lacks is known only on
// the visitor's device. Here no family is known to miss a character.
#include "platform/font_coverage.h"

#include "platform/text.h"

namespace dovra {

std::vector<FontFace> FontCoverage::Resolve(std::string_view pattern) {
    std::vector<FontFace> faces;
    for (const auto& family : Split(std::string(pattern), ','))
        if (!Trim(family).empty()) faces.push_back({Trim(family), ""});
    return faces;
}

std::u32string FontCoverage::Missing(std::string_view, std::string_view) { return {}; }

std::string FontCoverage::FamilyCovering(std::u32string_view) { return ""; }

}  // namespace dovra
