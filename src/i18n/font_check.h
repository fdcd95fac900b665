#pragma once
// The font half of `dovra check`: for every language table, the fonts its screen texts are
// drawn with under that language (the labels' own fonts, or the language manager's fallback
// or Korean font) must have every character of the table's texts and of the chapter titles
// in that language. A language whose script no named font covers is an error, with the
// installed family that would cover it, or none.
#include "story/content_check.h"

namespace dovra {

void CheckFonts(CheckReport& report);

}  // namespace dovra
