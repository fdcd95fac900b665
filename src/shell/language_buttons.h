#pragma once
// The language buttons of a screen (objects named by a language suffix that take a tap, on
// the first-run language panel and in the options) for the languages the story offers.
#include "platform/node.h"

namespace dovra {

class StoryBook;

// Shows the buttons of the languages `book` offers and hides the others. The ones shown
// take the places of the first buttons of their holder, in the holder's order, so the
// holder shows no gaps.
void ShowOfferedLanguageButtons(Node& root, const StoryBook& book);

}  // namespace dovra
