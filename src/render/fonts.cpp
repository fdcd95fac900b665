/*
 * Picks a font for each letter, cuts lines into runs that can be shaped in one go, and measures
 * and wraps text with them. `LayOutText` measures through `LineWidth`, which sums the runs from
 * `Runs`; those get their faces from `FaceFor` and their handles from `Open`. Faces, letters,
 * handles and widths are each cached in the `Fonts` object, failures included. Text stays in
 * logical order within a run, while the runs themselves are returned in the order they are drawn,
 * left to right.
 */
#include "render/fonts.h"

#include <algorithm>
#include <cmath>

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>

#include <climits>
#include <cstring>
#include <numeric>

#include "platform/arabic_shaper.h"
#include "platform/log.h"
#include "platform/text.h"
#include "render/draw_list.h"

namespace dovra {

namespace {

bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }

bool IsHangul(char32_t cp) {
    return (cp >= 0x1100 && cp <= 0x11FF) || (cp >= 0x3130 && cp <= 0x318F) || (cp >= 0xAC00 && cp <= 0xD7AF);
}
bool IsKana(char32_t cp) { return cp >= 0x3040 && cp <= 0x30FF; }
// This range also takes in kana and the Hangul block at 0x3130, so callers have to test `IsHangul`
// first.
bool IsCjk(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

// The family a letter is drawn with: one per script, the same on every screen whatever the
// label's own font list says. Chinese and Japanese share the CJK family; its regional
// variant is the one the label names, else Japanese for a text with kana, else Chinese.
std::string ScriptFamily(char32_t cp, const std::string& labelFamilies, bool textHasKana) {
    if (IsArabicScript(cp)) return "Noto Naskh Arabic";
    if (IsHangul(cp)) return "Noto Sans CJK KR";
    if (IsCjk(cp)) {
        for (const std::string& named : Split(labelFamilies, ','))
            if (named.starts_with("Noto Sans CJK ")) return named;
        return textHasKana ? "Noto Sans CJK JP" : "Noto Sans CJK SC";
    }
    // Also the answer for letters no test above knows; `FaceFor` then looks for another font if
    // this one lacks the letter.
    return "Noto Sans";
}

// The script of a letter, for the shaper; nullptr for spaces, digits and punctuation, which
// go with their neighbours. Kana and Han shape alike: one script keeps a Japanese line whole.
const char* ScriptOf(char32_t cp) {
    if (IsArabicScript(cp)) return "Arab";
    if (IsHangul(cp)) return "Hang";
    if (IsCjk(cp)) return "Hani";
    if ((cp >= 0x0370 && cp <= 0x03FF) || (cp >= 0x1F00 && cp <= 0x1FFF)) return "Grek";
    if (cp >= 0x0400 && cp <= 0x052F) return "Cyrl";
    if ((cp >= U'A' && cp <= U'Z') || (cp >= U'a' && cp <= U'z') || (cp >= 0xC0 && cp <= 0x24F) ||
        (cp >= 0x1E00 && cp <= 0x1EFF))
        return "Latn";
    return nullptr;
}

// Marks and joiners belong to the letter before them: same font, same run.
bool Follows(char32_t cp) {
    // Cut off into a run of its own, a mark could not be placed on its letter, nor a joiner affect
    // the letters beside it.
    return IsArabicDiacritic(cp) || (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200C || cp == 0x200D ||
           cp == 0x3099 || cp == 0x309A;
}

// The bidi embedding level of each letter of a line (FriBidi): even reads left to right, odd
// right to left. A line without right-to-left letters on a left-to-right base is all 0.
std::vector<FriBidiLevel> Levels(const std::u32string& line, bool rightToLeft) {
    // One level per code point, so `Runs` can index levels and line alike. On a right-to-left
    // base, Arabic letters get level 1 and European digits level 2.
    std::vector<FriBidiLevel> levels(line.size(), 0);
    if (!rightToLeft && std::none_of(line.begin(), line.end(), IsArabicScript)) return levels;
    std::vector<FriBidiChar> str(line.begin(), line.end());
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    const auto len = static_cast<FriBidiStrIndex>(line.size());
    fribidi_get_bidi_types(str.data(), len, types.data());
    fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
    FriBidiParType base = rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    // FriBidi returns the highest level plus one, so 0 means failure; the whole line then takes
    // the base direction.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), rightToLeft ? 1 : 0);
    return levels;
}

// The caller destroys the pattern. The letter only helps rank the fonts and excludes none, which
// is why `Match` checks with `HasLetter` as well.
FcPattern* StylePattern(FontStyle style, char32_t cp) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddInteger(pattern, FC_WEIGHT, IsBold(style) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, IsItalic(style) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcCharSet* letters = FcCharSetCreate();
    FcCharSetAddChar(letters, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, letters);
    // The pattern holds its own reference to the set, so this one is released here.
    FcCharSetDestroy(letters);
    return pattern;
}

// The set still belongs to the font's pattern and must not be destroyed here.
bool HasLetter(FcPattern* font, char32_t cp) {
    FcCharSet* letters = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &letters) == FcResultMatch && FcCharSetHasChar(letters, cp);
}

// Copies the path, because fontconfig's string goes away with the pattern. The index picks one
// face in a collection file and stays 0 when the pattern names none.
bool FileOf(FcPattern* font, std::string& file, int& index) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    file = reinterpret_cast<const char*>(path);
    index = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return true;
}

}  // namespace

Fonts::Fonts() {
    ready = TTF_WasInit() || TTF_Init() == 0;
    if (!ready) Log::Error(std::string("text can't be drawn: SDL_ttf didn't start: ") + TTF_GetError());
}

// Runs carry bare handles from `open`, so none may be used after this object is gone.
Fonts::~Fonts() {
    for (auto& [key, font] : open) TTF_CloseFont(font);
}

// Finds the closest font of a family or, with `anyFamily`, the closest of any family that has the
// letter. The key blanks whichever of the two the search ignores, so all letters of a family share
// one entry. The returned pointer stays good because the face is held by a `unique_ptr`, and
// `byLetter` relies on that.
const Fonts::Face* Fonts::Match(const std::string& family, FontStyle style, char32_t cp, bool anyFamily) {
    auto key =
        std::make_tuple(anyFamily ? std::string() : family, static_cast<int>(style), anyFamily ? cp : 0, anyFamily);
    if (auto it = matched.find(key); it != matched.end()) return it->second.get();
    FcPattern* pattern = StylePattern(style, cp);
    if (!anyFamily) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    std::unique_ptr<Face> face;
    if (!anyFamily) {
        // Fontconfig answers with its nearest font even when the family isn't installed, so a
        // result here doesn't prove that the letter can be drawn.
        if (FcPattern* font = FcFontMatch(nullptr, pattern, &result)) {
            auto f = std::make_unique<Face>();
            if (FileOf(font, f->file, f->index)) face = std::move(f);
            FcPatternDestroy(font);
        }
    } else if (FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < fonts->nfont && !face; ++i) {
            if (!HasLetter(fonts->fonts[i], cp)) continue;
            auto f = std::make_unique<Face>();
            if (FileOf(fonts->fonts[i], f->file, f->index)) face = std::move(f);
        }
        FcFontSetDestroy(fonts);
    }
    FcPatternDestroy(pattern);
    auto& slot = matched[key];
    // A null result is stored too, so a search that found nothing isn't repeated.
    slot = std::move(face);
    return slot.get();
}

// Which letters a font has doesn't depend on its size, so one fixed size serves for every check.
bool Fonts::Provides(const Face& face, char32_t cp) {
    TTF_Font* font = Open(face, 16);
    return font && TTF_GlyphIsProvided32(font, cp);
}

// Tries the script's family first, then any font with the letter. The key uses the chosen family
// rather than the label's list, so labels with different lists share entries. Null, cached as
// well, means no font was found, and `Runs` leaves the letter out.
const Fonts::Face* Fonts::FaceFor(char32_t cp, const std::string& family, FontStyle style, bool textHasKana) {
    std::string wanted = ScriptFamily(cp, family, textHasKana);
    auto key = std::make_tuple(wanted, static_cast<int>(style), cp);
    if (auto it = byLetter.find(key); it != byLetter.end()) return it->second;
    const Face* face = Match(wanted, style, 0, false);
    // Spaces and line breaks go with the font around them.
    if (face && cp > U' ' && !Provides(*face, cp)) face = Match(wanted, style, cp, true);
    if (!face) face = Match(wanted, style, cp, true);
    byLetter[key] = face;
    return face;
}

// One handle per file, face index and size. A failed open is stored as null, so its error is
// logged once rather than at each letter.
TTF_Font* Fonts::Open(const Face& face, int pixelSize) {
    auto key = std::make_tuple(face.file, face.index, pixelSize);
    if (auto it = open.find(key); it != open.end()) return it->second;
    TTF_Font* font = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
    if (!font) Log::Error("can't open font " + face.file + ": " + TTF_GetError());
    open[key] = font;
    return font;
}

// Direction and script stay set on the handle, which several runs may share, so this has to be
// called for each run right before it is measured or drawn. Otherwise the run would be shaped with
// the settings of the previous one.
void Fonts::Prepare(const Run& run) {
    // Both fail only when SDL_ttf was built without HarfBuzz: letters are then drawn one by one.
    int failed = TTF_SetFontDirection(run.font, run.rightToLeft ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    failed |= TTF_SetFontScriptName(run.font, run.script);
    static bool reported = false;
    if (failed && !reported) {
        reported = true;
        Log::Error("text is drawn unshaped: this SDL_ttf has no HarfBuzz");
    }
}

// Cuts the line where font, level or script changes, then puts the runs in drawing order. A
// right-to-left line of an Arabic word and "12" has runs at levels 1 and 2; reversing at level 1
// puts "12" on the left.
std::vector<Fonts::Run> Fonts::Runs(const std::u32string& line, const std::string& family, FontStyle style,
                                    int pixelSize, bool rightToLeft) {
    std::vector<Run> runs;
    if (!ready) return runs;
    const std::vector<FriBidiLevel> levels = Levels(line, rightToLeft);
    std::vector<int> runLevels;
    std::vector<bool> scriptKnown;  // a run of digits and punctuation takes the first script it meets
    const Face* last = nullptr;
    const bool kana = std::any_of(line.begin(), line.end(), IsKana);
    for (size_t i = 0; i < line.size(); ++i) {
        const char32_t cp = line[i];
        // A space keeps the font before it, so words of one script aren't split at each gap. At
        // the start of a line there is no such font and the letter is looked up itself.
        const bool follows = last && (cp == U' ' || Follows(cp));
        const Face* face = follows ? last : FaceFor(cp, family, style, kana);
        if (!face) continue;
        TTF_Font* font = Open(*face, pixelSize);
        if (!font) continue;
        const char* script = follows ? nullptr : ScriptOf(cp);
        const int level = levels[i];
        // Equal handles mean the same file, face and size. A letter without a script fits any run,
        // and a run without a known script accepts any letter's.
        bool same = !runs.empty() && runs.back().font == font && runLevels.back() == level &&
                    (!script || !scriptKnown.back() || std::strcmp(script, runs.back().script) == 0);
        if (!same) {
            // The script is a guess from the direction until a letter settles it: "12 Дом" opens
            // as Latn at the "1" and turns to Cyrl at the "Д", still one run.
            runs.push_back({font, {}, (level & 1) != 0, script ? script : (level & 1) ? "Arab" : "Latn"});
            runLevels.push_back(level);
            scriptKnown.push_back(script != nullptr);
        } else if (script && !scriptKnown.back()) {
            runs.back().script = script;
            scriptKnown.back() = true;
        }
        AppendUtf8(runs.back().text, cp);
        last = face;
    }
    // The runs left to right: from the highest level down to the lowest odd one, each stretch
    // of runs at that level or above is reversed.
    int highest = 0, lowestOdd = INT_MAX;
    for (int level : runLevels) {
        highest = std::max(highest, level);
        if (level & 1) lowestOdd = std::min(lowestOdd, level);
    }
    std::vector<size_t> order(runs.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Without an odd level, `lowestOdd` is still INT_MAX and the bound becomes `highest + 1`, so
    // nothing is reversed.
    for (int level = highest; level >= std::min(lowestOdd, highest + 1); --level)
        for (size_t i = 0; i < order.size();) {
            if (runLevels[order[i]] < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < order.size() && runLevels[order[j]] >= level) ++j;
            // Runs at a higher level are reversed again lower down, which restores their own
            // order. Levels 1, 2, 2 for runs R, a, b become R, b, a at level 2 and then a, b, R at
            // level 1.
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i), order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    std::vector<Run> drawn;
    drawn.reserve(runs.size());
    for (size_t i : order) drawn.push_back(std::move(runs[i]));
    return drawn;
}

// Measured on the font chosen for "A", whatever script the text is in, so line spacing doesn't
// jump between lines. Without a usable font the pixel size stands in.
int Fonts::LineSkip(const std::string& family, FontStyle style, int pixelSize) {
    if (!ready) return pixelSize;
    const Face* face = FaceFor(U'A', family, style, false);
    TTF_Font* font = face ? Open(*face, pixelSize) : nullptr;
    return font ? TTF_FontLineSkip(font) : pixelSize;
}

int Fonts::LineWidth(const std::u32string& line, const std::string& family, FontStyle style, int pixelSize,
                     bool rightToLeft) {
    // A window typing lines out letter by letter meets a new line every frame: forget them
    // all now and then rather than keep each.
    if (widths.size() >= 20000) widths.clear();
    // Has to come after the clearing above, which would leave `it` dangling. Direction is part of
    // the key because it changes how the line is cut into runs.
    auto [it, added] = widths.try_emplace({line, family, static_cast<int>(style), pixelSize, rightToLeft}, 0);
    if (added)
        for (const auto& run : Runs(line, family, style, pixelSize, rightToLeft)) {
            int rw = 0, rh = 0;
            Prepare(run);
            TTF_SizeUTF8(run.font, run.text.c_str(), &rw, &rh);
            it->second += rw;
        }
    return it->second;
}

// The size is passed apart from the command because `LayOutText` may have shrunk it.
int MeasureLine(Fonts& fonts, const DrawCommand& cmd, int pixelSize, const std::u32string& line) {
    return fonts.LineWidth(line, cmd.font, cmd.fontStyle, pixelSize, cmd.rightToLeft);
}

// Settles the size first, then fills lines word by word, breaking at line breaks and spaces.
TextLayout LayOutText(Fonts& fonts, const DrawCommand& cmd, int width) {
    TextLayout out;
    out.pixelSize = std::max(1, static_cast<int>(std::lround(cmd.fontSize)));
    // Reads `out.pixelSize` at each call, so everything measured after the shrinking below uses
    // the new size.
    auto measure = [&](const std::u32string& s) { return MeasureLine(fonts, cmd, out.pixelSize, s); };
    auto trimmed = [](std::u32string s) {
        while (!s.empty() && s.back() == U' ') s.pop_back();
        while (!s.empty() && s.front() == U' ') s.erase(s.begin());
        return s;
    };
    std::vector<std::u32string> paragraphs;
    for (const auto& para : Split(cmd.text, '\n')) paragraphs.push_back(ToUtf32(para));
    if (paragraphs.size() > 1) {
        int widest = 0;
        for (const auto& p : paragraphs) widest = std::max(widest, measure(trimmed(p)));
        // Text with its own line breaks shrinks to keep them, but not below half size. At size 40
        // and width 300, a widest line of 400 gives 40 * 300 / 400 = 30; one of 1000 would give
        // 12, so 20 is used and the words wrap. Multiplying first matters, as 300 / 400 alone is 0
        // in integers.
        if (widest > width) out.pixelSize = std::max(std::max(1, out.pixelSize / 2), out.pixelSize * width / widest);
    }
    out.lineSkip = fonts.LineSkip(cmd.font, cmd.fontStyle, out.pixelSize);
    for (const auto& text : paragraphs) {
        std::vector<std::u32string> words;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == U' ') {
                // Each word keeps the space that ends it, so joining words restores the text. In
                // "a  b" the second space becomes a word of its own and double spaces survive.
                if (i > start || i < text.size()) words.push_back(text.substr(start, i - start + (i < text.size())));
                start = i + 1;
            }
        std::u32string line;
        for (const auto& word : words) {
            std::u32string candidate = line + word;
            // The joined line is measured without its end spaces, so a trailing space can't force
            // a break. The empty check lets a word wider than the box stand whole on its own line.
            if (!line.empty() && measure(trimmed(candidate)) > width) {
                out.lines.push_back(trimmed(line));
                line = word;
            } else {
                line = candidate;
            }
        }
        // Also runs for a paragraph without words, which keeps blank lines.
        out.lines.push_back(trimmed(line));
    }
    // Taken from the finished lines, so it can exceed `width` when a single word does.
    for (const auto& line : out.lines) out.widest = std::max(out.widest, measure(line));
    return out;
}

}  // namespace dovra
