#include "platform/arabic_shaper.h"

#include <fribidi.h>

#include <vector>

#include "platform/text.h"

namespace dovra {
namespace {

std::u32string ShapeLine(std::u32string line) {
    if (line.empty()) return line;
    const auto len = static_cast<FriBidiStrIndex>(line.size());
    std::vector<FriBidiChar> str(line.begin(), line.end());
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    std::vector<FriBidiLevel> levels(line.size());
    std::vector<FriBidiArabicProp> arabic(line.size());

    fribidi_get_bidi_types(str.data(), len, types.data());
    fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
    FriBidiParType baseDir = FRIBIDI_PAR_WRTL;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &baseDir, levels.data()) == 0)
        return line;  // allocation failure inside FriBidi: show the text as it came

    fribidi_get_joining_types(str.data(), len, arabic.data());
    fribidi_join_arabic(types.data(), len, levels.data(), arabic.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), len, arabic.data(), str.data());
    if (fribidi_reorder_line(flags, types.data(), len, 0, baseDir, levels.data(), str.data(), nullptr) == 0)
        return line;

    // A lam-alef ligature leaves a zero-width filler where its second letter was.
    std::u32string out;
    out.reserve(str.size());
    for (FriBidiChar c : str)
        if (c != FRIBIDI_CHAR_FILL) out += static_cast<char32_t>(c);
    return out;
}

}  // namespace

bool IsArabicDiacritic(char32_t cp) {
    return (cp >= 0x0610 && cp <= 0x061A) ||  // honorifics and small high letters
           (cp >= 0x064B && cp <= 0x065F) ||  // harakat: tanwin, fatha, damma, kasra, shadda, sukun, ...
           cp == 0x0670 ||                    // superscript alef
           (cp >= 0x06D6 && cp <= 0x06DC) || (cp >= 0x06DF && cp <= 0x06E4) || cp == 0x06E7 || cp == 0x06E8 ||
           (cp >= 0x06EA && cp <= 0x06ED);  // Quranic annotation marks
}

std::string ShapeArabic(std::string_view logical, const ArabicShapeOptions& options) {
    std::u32string text;
    for (char32_t cp : ToUtf32(logical)) {
        if (options.removeDiacritics && IsArabicDiacritic(cp)) continue;
        if (!options.keepWesternDigits && cp >= U'0' && cp <= U'9') cp = 0x0660 + (cp - U'0');
        text += cp;
    }

    std::u32string out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(U'\n', start);
        std::u32string line = text.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
        // A carriage return before the break stays at the end of its line, out of the reordering.
        bool carriageReturn = !line.empty() && line.back() == U'\r';
        if (carriageReturn) line.pop_back();
        out += ShapeLine(std::move(line));
        if (carriageReturn) out += U'\r';
        if (end == std::u32string::npos) break;
        out += U'\n';
        start = end + 1;
    }
    return ToUtf8(out);
}

}  // namespace dovra
