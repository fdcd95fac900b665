#pragma once
// Which installed fonts have which characters, through fontconfig (for content checks). A
// font in screen content is a fontconfig family list ("Noto Sans,Noto Sans CJK JP"): each
// character is drawn with the first family that has it. Only families actually installed
// count; fontconfig's own substitutes are not taken for the named ones.
#include <string>
#include <string_view>
#include <vector>

namespace dovra {

struct FontFace {
    std::string family;  // as the content names it
    std::string file;    // the font file fontconfig found for it
};

class FontCoverage {
public:
    // The installed faces of the pattern's families, in the pattern's order; families that
    // are not installed are left out.
    static std::vector<FontFace> Resolve(std::string_view pattern);
    // The characters of `text` (each once, in order of appearance) that no installed family
    // of the pattern has. Spaces and line breaks are never missing.
    static std::u32string Missing(std::string_view pattern, std::string_view text);
    // An installed family that has every character of `text`, or "" when none has them all.
    static std::string FamilyCovering(std::u32string_view text);
};

}  // namespace dovra
