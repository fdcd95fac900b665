/*
 * Holds the table of story actions and answers lookups by name from it. The list, the lookup and
 * the test switch all reach the same rows through Rows(), so a row changed by the switch is seen
 * by each of them.
 */
#include "story/action_names.h"

#include <algorithm>
#include <vector>

namespace dovra {

namespace {
std::vector<ActionSpec>& Rows() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation. A row without a third value counts as played: {"ClockSet", 2} reads two
    // parameters and has played true.
    static std::vector<ActionSpec> rows = {
        {"FadeIn", 0},
        {"ShowChapterName", 0},
        {"FoundItem", 0},
        {"ShowItem", 1},
        {"Particle", 1},
        {"ShowChoiceser", 0},
        {"NoteAdd", 0},
        {"Moment", 1},
        {"MomentAnim", 0},
        {"MomentAnimShare", 0},
        {"MomentAnimStay1", 1},
        {"MomentAnimStay2", 1},
        {"MomentGrandpa", 1},
        {"MomentSplit", 1},
        {"AnimationActor", 1},
        {"AnimationActorStop", 1},
        {"ClockSet", 2},
        {"ClockAnima", 1},
        {"MoveBackground", 1},
        {"Shake", 0},
        {"LightRoom", 1},
        {"HorseMove", 0},
        {"ChangeClothes", 1},
        {"ChangeClothesOther", 2},
        {"ChangeHairstyle", 1},
        {"ChangeHairstyleOther", 2},
        {"SoundOn", 1},
        {"SoundOff", 1},
        {"SoundBackgroundChange", 1},
        {"StopMusic", 0},
        {"SMSConversation", 1},  // the sender may be left out
        {"MenuSlide", 0},
        {"MenuSlideNext", 0},
        {"Piano", 0},
        {"ShowEditAvatar", 0},
        {"ShowEditBackground", 0},
        {"ShowOwlScene", 0},
        {"ShowOwlRibbonScene", 0},
        {"NextScene", 1},
        {"Finished", 1},
        {"AnalitcStoryItem", 2},
    };
    return rows;
}
}  // namespace

// The span stays valid because no code here adds or removes rows after the table is built.
std::span<const ActionSpec> ActionVocabulary() { return Rows(); }

const ActionSpec* FindAction(std::string_view name) {
    const auto& rows = Rows();
    auto it = std::find_if(rows.begin(), rows.end(), [&](const ActionSpec& row) { return row.name == name; });
    // Points into the shared table, so a holder also sees later changes to played.
    return it == rows.end() ? nullptr : &*it;
}

bool IsActionFunctionName(std::string_view name) { return FindAction(name) != nullptr; }

void SetActionPlayedForTests(std::string_view name, bool played) {
    // An unknown name changes nothing. The change lasts for the rest of the run, so a test has to
    // set the row back.
    for (auto& row : Rows())
        if (row.name == name) row.played = played;
}

}  // namespace dovra
