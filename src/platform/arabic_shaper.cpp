#include "platform/arabic_shaper.h"

#include <fribidi.h>

#include <string_view>
#include <vector>

#include "platform/text.h"

namespace dovra {
namespace {

// FriBidi's arrays for a line, kept from one line to the next: a story's names are
// shaped a dozen at a time whenever it is read, each a handful of characters.
struct LineArrays {
    std::vector<FriBidiChar> str;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiArabicProp> arabic;
};

// Appends the line shaped and in visual order to `out`.
void ShapeLineInto(std::u32string_view line, std::u32string& out) {
    if (line.empty()) return;
    thread_local LineArrays a;
    const auto len = static_cast<FriBidiStrIndex>(line.size());
    a.str.assign(line.begin(), line.end());
    a.types.resize(line.size());
    a.brackets.resize(line.size());
    a.levels.resize(line.size());
    a.arabic.resize(line.size());

    fribidi_get_bidi_types(a.str.data(), len, a.types.data());
    fribidi_get_bracket_types(a.str.data(), len, a.types.data(), a.brackets.data());
    FriBidiParType baseDir = FRIBIDI_PAR_WRTL;
    if (fribidi_get_par_embedding_levels_ex(a.types.data(), a.brackets.data(), len, &baseDir, a.levels.data()) == 0) {
        out += line;  // allocation failure inside FriBidi: show the text as it came
        return;
    }

    fribidi_get_joining_types(a.str.data(), len, a.arabic.data());
    fribidi_join_arabic(a.types.data(), len, a.levels.data(), a.arabic.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, a.levels.data(), len, a.arabic.data(), a.str.data());
    if (fribidi_reorder_line(flags, a.types.data(), len, 0, baseDir, a.levels.data(), a.str.data(), nullptr) == 0) {
        out += line;
        return;
    }

    // A lam-alef ligature leaves a zero-width filler where its second letter was.
    for (FriBidiChar c : a.str)
        if (c != FRIBIDI_CHAR_FILL) out += static_cast<char32_t>(c);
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
    std::u32string text = ToUtf32(logical);
    size_t kept = 0;
    for (char32_t cp : text) {
        if (options.removeDiacritics && IsArabicDiacritic(cp)) continue;
        if (!options.keepWesternDigits && cp >= U'0' && cp <= U'9') cp = 0x0660 + (cp - U'0');
        text[kept++] = cp;
    }
    text.resize(kept);

    std::u32string out;
    out.reserve(text.size());
    const std::u32string_view all = text;
    size_t start = 0;
    while (true) {
        size_t end = all.find(U'\n', start);
        std::u32string_view line =
            all.substr(start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start);
        // A carriage return before the break stays at the end of its line, out of the reordering.
        bool carriageReturn = !line.empty() && line.back() == U'\r';
        if (carriageReturn) line.remove_suffix(1);
        ShapeLineInto(line, out);
        if (carriageReturn) out += U'\r';
        if (end == std::u32string_view::npos) break;
        out += U'\n';
        start = end + 1;
    }
    return ToUtf8(out);
}

}  // namespace dovra
