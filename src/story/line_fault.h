#pragma once
// Content faults met while the story plays a line (a speaker without its object on the story
// screen, an unknown action or sound, a name missing in the story language, ...). Each is
// logged in English with the file and line of the line the cursor points at, as the scene
// file holds it, and what to do about it, beside the fixed log line the code keeps; the
// record goes to the diagnostics collectors too.
#include <string>

namespace dovra {

// "Dovra/XML/1/_usa/scene_1.xml:5" for the line the cursor points at (the question of a
// choice, a response's line), the file alone when the element can't be found, "" when the
// cursor points at no scene.
std::string PlaceOfCurrentLine();

// Logs "PLACE: MESSAGE" at error level (PlaceOfCurrentLine; MESSAGE alone without one) and
// hands the record to the collectors.
void ReportLineFault(const std::string& message);

// A speaker the story book doesn't cast: its line is shown in the common text panel, and the
// fixed log line and the English one with the place say so (the story screen and the runner
// alone say the same).
void ReportSpeakerNotInCast(const std::string& actor);

// "Dovra/XML/StoryBook.xml:12", the header of the scene the cursor is in, for faults of
// what the header names (its background, its music); "" when the cursor is in no scene.
std::string PlaceOfCurrentScene();

// As ReportLineFault, at PlaceOfCurrentScene.
void ReportSceneFault(const std::string& message);

}  // namespace dovra
