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

}  // namespace dovra
