#include "platform/arabic_shaper.h"

#include <fribidi.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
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
    std::vector<FriBidiStrIndex> map;
};

// A shaped line and the line it was made from.
struct Written {
    std::u32string line;                 // as written: logical order, marks kept
    std::vector<uint32_t> shownBy;       // per written letter, the shown letter that draws it
    uint32_t shownLength = 0;
};

// The lines ShapeArabic made, by their shown form, and the last few made (the text box's
// line being typed is one of them: its shown ends are looked up there).
class WrittenLines {
public:
    void Remember(std::u32string shown, Written written) {
        std::lock_guard lock(mutex);
        if (byShown.size() >= 100000) byShown.clear(), recent.clear();
        if (recent.empty() || recent.back() != shown) {
            recent.push_back(shown);
            if (recent.size() > 32) recent.pop_front();
        }
        byShown.insert_or_assign(std::move(shown), std::move(written));
    }
    // The written letters `shown` draws, or nullopt for a line not made here.
    std::optional<std::u32string> Find(std::u32string_view shown) {
        std::lock_guard lock(mutex);
        if (auto it = byShown.find(std::u32string(shown)); it != byShown.end()) return it->second.line;
        for (auto r = recent.rbegin(); r != recent.rend(); ++r) {
            if (!std::u32string_view(*r).ends_with(shown)) continue;
            auto it = byShown.find(*r);
            if (it == byShown.end()) continue;
            const Written& w = it->second;
            const uint32_t from = w.shownLength - static_cast<uint32_t>(shown.size());
            std::u32string part;
            for (size_t i = 0; i < w.line.size(); ++i)
                if (w.shownBy[i] >= from) part += w.line[i];
            return part;
        }
        return std::nullopt;
    }

private:
    std::mutex mutex;
    std::unordered_map<std::u32string, Written> byShown;
    std::deque<std::u32string> recent;
};

WrittenLines& Remembered() {
    static WrittenLines lines;
    return lines;
}

// Appends the line shaped and in visual order to `out`, and remembers which shown letter
// draws each written one when `remember` is set.
void ShapeLineInto(std::u32string_view written, const ArabicShapeOptions& options, bool remember,
                   std::u32string& out) {
    if (written.empty()) return;
    thread_local LineArrays a;
    std::u32string line(written);
    std::vector<uint32_t> keptFrom;  // per letter shaped, its place in the written line
    keptFrom.reserve(line.size());
    a.str.clear();
    for (size_t i = 0; i < line.size(); ++i) {
        char32_t& cp = line[i];
        if (!options.keepWesternDigits && cp >= U'0' && cp <= U'9') cp = 0x0660 + (cp - U'0');
        if (options.removeDiacritics && IsArabicDiacritic(cp)) continue;
        a.str.push_back(cp);
        keptFrom.push_back(static_cast<uint32_t>(i));
    }
    const size_t size = a.str.size();
    const auto len = static_cast<FriBidiStrIndex>(size);
    a.types.resize(size);
    a.brackets.resize(size);
    a.levels.resize(size);
    a.arabic.resize(size);
    a.map.resize(size);
    for (size_t i = 0; i < size; ++i) a.map[i] = static_cast<FriBidiStrIndex>(i);

    const size_t outStart = out.size();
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
    if (fribidi_reorder_line(flags, a.types.data(), len, 0, baseDir, a.levels.data(), a.str.data(), a.map.data()) ==
        0) {
        out += line;
        return;
    }

    // A lam-alef ligature leaves a zero-width filler in place of one of its two letters.
    constexpr uint32_t kNone = UINT32_MAX;
    std::vector<uint32_t> keptShownBy(remember ? size : 0, kNone);  // per letter shaped
    uint32_t shown = 0;
    for (size_t v = 0; v < size; ++v) {
        if (a.str[v] == FRIBIDI_CHAR_FILL) continue;
        out += static_cast<char32_t>(a.str[v]);
        if (remember) keptShownBy[static_cast<size_t>(a.map[v])] = shown;
        ++shown;
    }
    if (!remember) return;
    // The filler's letter is drawn by the ligature beside it; a dropped mark by its base letter
    // (a mark before any letter, by the letter after it).
    auto isLamAlef = [](char32_t c) { return c >= 0xFEF5 && c <= 0xFEFC; };
    const std::u32string_view shownLine = std::u32string_view(out).substr(outStart);
    for (size_t k = 0; k < size; ++k) {
        if (keptShownBy[k] != kNone) continue;
        bool nextIsLigature = k + 1 < size && keptShownBy[k + 1] != kNone && isLamAlef(shownLine[keptShownBy[k + 1]]);
        if (nextIsLigature) keptShownBy[k] = keptShownBy[k + 1];
        else if (k > 0) keptShownBy[k] = keptShownBy[k - 1];
    }
    std::vector<uint32_t> shownBy(line.size(), kNone);
    for (size_t k = 0; k < size; ++k) shownBy[keptFrom[k]] = keptShownBy[k];
    for (size_t i = 1; i < shownBy.size(); ++i)
        if (shownBy[i] == kNone) shownBy[i] = shownBy[i - 1];
    for (size_t i = shownBy.size(); i-- > 1;)
        if (shownBy[i - 1] == kNone) shownBy[i - 1] = shownBy[i];
    for (uint32_t& s : shownBy)
        if (s == kNone) s = 0;
    Remembered().Remember(out.substr(outStart), Written{std::move(line), std::move(shownBy), shown});
}

// Each line of a text on its own, the breaks (and a carriage return before one) kept.
template <typename LineFn>
std::u32string EachLine(std::u32string_view all, LineFn&& lineFn) {
    std::u32string out;
    out.reserve(all.size());
    size_t start = 0;
    while (true) {
        size_t end = all.find(U'\n', start);
        std::u32string_view line =
            all.substr(start, end == std::u32string_view::npos ? std::u32string_view::npos : end - start);
        // A carriage return before the break stays at the end of its line, out of the reordering.
        bool carriageReturn = !line.empty() && line.back() == U'\r';
        if (carriageReturn) line.remove_suffix(1);
        lineFn(line, out);
        if (carriageReturn) out += U'\r';
        if (end == std::u32string_view::npos) break;
        out += U'\n';
        start = end + 1;
    }
    return out;
}

// A shown line no shaping here made, read back: reversed, with each run of Latin words and
// numbers turned back to read left to right.
std::u32string Unreversed(std::u32string_view shown) {
    std::u32string line(shown.rbegin(), shown.rend());
    auto isLeftToRight = [](char32_t cp) {
        if (cp < 0x80) return (cp >= U'0' && cp <= U'9') || (cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z');
        return !IsArabicScript(cp) && cp != 0x00A0;
    };
    for (size_t i = 0; i < line.size();) {
        if (!isLeftToRight(line[i])) {
            ++i;
            continue;
        }
        size_t end = i, j = i;
        for (; j < line.size() && !IsArabicScript(line[j]); ++j)
            if (isLeftToRight(line[j])) end = j + 1;
        std::reverse(line.begin() + static_cast<std::ptrdiff_t>(i), line.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    return line;
}

std::u32string WrittenLine(std::u32string_view shown) {
    if (shown.empty()) return {};
    if (auto written = Remembered().Find(shown)) return *written;
    // A line without Arabic-script letters (a name wrapped alone) was never reordered.
    if (std::none_of(shown.begin(), shown.end(), IsArabicScript)) return std::u32string(shown);
    return Unreversed(shown);
}

}  // namespace

bool IsArabicDiacritic(char32_t cp) {
    return (cp >= 0x0610 && cp <= 0x061A) ||  // honorifics and small high letters
           (cp >= 0x064B && cp <= 0x065F) ||  // harakat: tanwin, fatha, damma, kasra, shadda, sukun, ...
           cp == 0x0670 ||                    // superscript alef
           (cp >= 0x06D6 && cp <= 0x06DC) || (cp >= 0x06DF && cp <= 0x06E4) || cp == 0x06E7 || cp == 0x06E8 ||
           (cp >= 0x06EA && cp <= 0x06ED);  // Quranic annotation marks
}

bool IsArabicScript(char32_t cp) {
    return (cp >= 0x0600 && cp <= 0x06FF) || (cp >= 0x0750 && cp <= 0x077F) || (cp >= 0x08A0 && cp <= 0x08FF) ||
           (cp >= 0xFB50 && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

std::string ShapeArabic(std::string_view logical, const ArabicShapeOptions& options) {
    return ToUtf8(EachLine(ToUtf32(logical), [&](std::u32string_view line, std::u32string& out) {
        ShapeLineInto(line, options, true, out);
    }));
}

std::string WrittenText(std::string_view shown) {
    return ToUtf8(EachLine(ToUtf32(shown), [](std::u32string_view line, std::u32string& out) {
        out += WrittenLine(line);
    }));
}

std::string ShownWithMarks(std::string_view shown) {
    const ArabicShapeOptions withMarks{.removeDiacritics = false, .keepWesternDigits = true};
    return ToUtf8(EachLine(ToUtf32(shown), [&](std::u32string_view line, std::u32string& out) {
        // A line without Arabic-script letters is left as it is (digits alone would be turned).
        if (std::none_of(line.begin(), line.end(), IsArabicScript)) return void(out += line);
        const bool shaped = std::any_of(line.begin(), line.end(), [](char32_t cp) { return cp >= 0xFB50; });
        ShapeLineInto(shaped ? WrittenLine(line) : std::u32string(line), withMarks, false, out);
    }));
}

}  // namespace dovra
