#pragma once
// Turns logical-order Arabic-script text (Arabic and Persian) into the display-order string a
// renderer without its own shaping draws left to right: letters in their contextual
// presentation forms (initial, medial, final, isolated, lam-alef ligatures), runs reordered
// for right-to-left reading. Built on GNU FriBidi.
#include <string>
#include <string_view>

namespace dovra {

struct ArabicShapeOptions {
    // Drop the harakat and other combining Arabic marks before shaping.
    bool removeDiacritics = false;
    // Keep 0-9 as ASCII digits; when false they become Arabic-Indic digits (U+0660..U+0669).
    // Either way a number keeps its reading order.
    bool keepWesternDigits = true;
};

// How the program shapes every text it shows (story lines, answers, names, screen texts,
// chapter titles): combining marks dropped, ASCII digits kept.
inline constexpr ArabicShapeOptions kShownTextShaping{.removeDiacritics = true, .keepWesternDigits = true};

// Each line of a multi-line text ("\n"-separated) is shaped and reordered on its own, so the
// lines stay in their order. A line whose first strong letter is Latin keeps a left-to-right
// base (a Latin-only text comes back unchanged); every other line reads right to left.
std::string ShapeArabic(std::string_view logical, const ArabicShapeOptions& options = {});

// True for the combining marks removeDiacritics drops.
bool IsArabicDiacritic(char32_t cp);
// True for letters of the Arabic script (Arabic, Persian) and their presentation forms.
bool IsArabicScript(char32_t cp);

// The story keeps what it shows in the form above (shaped, display order, marks dropped); the
// painters and the terminal shape text themselves and want it as written. Every line
// ShapeArabic makes is remembered with the line it was made from, so a shown text can be
// taken back: each line ShapeArabic made gives its written line (logical order, every mark
// kept); the right-hand end of such a line (a right-to-left line being typed out) gives the
// written letters that end shows, in their order. A line it never made (or has forgotten,
// after some hundred thousand) is turned back by reversing it, Latin words and numbers kept
// as they read (a line without Arabic-script letters comes back as it is). Two written lines that differ only in their marks shape alike: the later
// one is given back.
std::string WrittenText(std::string_view shown);
// A text for a terminal, which neither shapes nor reorders: a shown text (or one as written)
// as ShapeArabic makes it, but with every mark kept after its base letter.
std::string ShownWithMarks(std::string_view shown);

}  // namespace dovra
