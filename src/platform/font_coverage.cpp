/*
 * Works out which characters the installed fonts can draw by asking fontconfig. Resolve and
 * Missing split a comma-separated pattern into families and look each one up through a cache that
 * lasts for the process, dropping names that fontconfig could only answer with another family.
 * FamilyCovering goes the other way: it bypasses the cache and scans the list of installed fonts
 * for one that holds the whole text. All these queries share one configuration, loaded on first
 * use.
 */
#include "platform/font_coverage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/text.h"

namespace dovra {

namespace {

FcConfig* Config() {
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has.
bool SameFamily(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The best installed face of one family, and its character set; none when fontconfig would
// only substitute another family for it.
struct Face {
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match{nullptr, FcPatternDestroy};
    FcCharSet* charset = nullptr;  // owned by match
    std::string file;
};

Face MatchUncached(const std::string& family) {
    Face face;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FcFontMatch expects both substitution steps to have run on the pattern. They can also add
    // fallback families, which is why the result's name is checked below.
    FcConfigSubstitute(Config(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(Config(), pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return face;
    face.match.reset(match);
    // FcFontMatch picks the nearest font even when the family is absent, and a face may carry
    // several family names, so each is compared.
    bool named = false;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (SameFamily(reinterpret_cast<const char*>(value), family)) named = true;
    if (!named) {
        face.match.reset();
        return face;
    }
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
        face.file = reinterpret_cast<const char*>(value);
    // Stays null when the pattern has no character set; Resolve still lists such a face, but
    // Missing skips it.
    FcPatternGetCharSet(match, FC_CHARSET, 0, &face.charset);
    return face;
}

// A family's match, made once a process: fontconfig's match is the costly part of a check
// (every language's texts are looked at in the same few fonts).
const Face& Match(const std::string& family) {
    static std::map<std::string, Face, std::less<>> matches;
    auto it = matches.find(family);
    // Families that are not installed are cached too, as a Face with a null match. Map entries
    // don't move on insertion, so the pointers Missing collects stay valid while later families
    // are added.
    if (it == matches.end()) it = matches.emplace(family, MatchUncached(family)).first;
    return it->second;
}

std::vector<std::string> Families(std::string_view pattern) {
    std::vector<std::string> families;
    for (const auto& part : Split(pattern, ','))
        if (std::string f = Trim(part); !f.empty()) families.push_back(f);
    return families;
}

bool NeverMissing(char32_t c) {
    return c == U' ' || c == U'\n' || c == U'\r' || c == U'\t' || c == 0x200C || c == 0x200D;
}

}  // namespace

std::vector<FontFace> FontCoverage::Resolve(std::string_view pattern) {
    std::vector<FontFace> faces;
    for (const auto& family : Families(pattern))
        if (const Face& f = Match(family); f.match) faces.push_back({family, f.file});
    return faces;
}

std::u32string FontCoverage::Missing(std::string_view pattern, std::string_view text) {
    std::vector<const Face*> faces;
    for (const auto& family : Families(pattern))
        if (const Face& f = Match(family); f.match && f.charset) faces.push_back(&f);
    std::u32string missing;
    for (char32_t c : ToUtf32(text)) {
        // Searching the result keeps each character once: if no face has é, "éaé" reports a single
        // é. With no usable face at all, every character outside NeverMissing is reported.
        if (NeverMissing(c) || missing.find(c) != std::u32string::npos) continue;
        bool has =
            std::any_of(faces.begin(), faces.end(), [c](const Face* f) { return FcCharSetHasChar(f->charset, c); });
        if (!has) missing.push_back(c);
    }
    return missing;
}

std::string FontCoverage::FamilyCovering(std::u32string_view text) {
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(Config(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    std::vector<std::string> found;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* charset = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch)
            continue;
        // An empty text passes for every font, so the answer is then the first family in sorted
        // order. The name is copied here because the font set that owns it is destroyed below.
        if (std::all_of(text.begin(), text.end(),
                        [charset](char32_t c) { return NeverMissing(c) || FcCharSetHasChar(charset, c); }))
            found.push_back(reinterpret_cast<const char*>(family));
    }
    if (fonts) FcFontSetDestroy(fonts);
    std::sort(found.begin(), found.end());  // the same answer on every run
    return found.empty() ? "" : found.front();
}

}  // namespace dovra
