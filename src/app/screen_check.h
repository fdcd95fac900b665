#pragma once
// The screen-content half of `dovra check`: builds every listed screen, copies every prefab
// and loads every animator controller of the content root, reporting what the loader
// reports (unknown objects, component kinds, fields, operations, events) as check messages
// with the line of the JSON file they point at. It also checks that the story screen has
// the objects the story logic looks up by path, and that every rig actor of the cast and
// every background of the table has its stage asset. It lives with the program, not the
// story layer: it builds screens.
#include <optional>

#include "story/content_check.h"

namespace dovra {

void CheckScreenContent(CheckReport& report);

// What the story checks need to know of the screens: the story screen's speakers and
// phones, and the languages the screens offer. None where there is no story screen.
std::optional<ScreenFacts> ReadScreenFacts();

}  // namespace dovra
