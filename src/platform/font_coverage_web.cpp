// In the browser the page's own fonts draw every text, with the browser's fallbacks: no
// family is known to miss a character.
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
