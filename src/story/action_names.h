#pragma once
// The complete vocabulary of story actions: every function name an action string of the
// content may carry, in the order of the dispatcher's table. The action dispatcher and the
// content checker both work from this one list.
#include <algorithm>
#include <array>
#include <string_view>

namespace dovra {

inline constexpr std::array<std::string_view, 41> kActionFunctionNames{
    "FadeIn",          "ShowChapterName",   "FoundItem",          "ShowItem",
    "Particle",        "ShowChoiceser",     "NoteAdd",            "Moment",
    "MomentAnim",      "MomentAnimShare",   "MomentAnimStay1",    "MomentAnimStay2",
    "MomentGrandpa",   "MomentSplit",       "AnimationActor",     "AnimationActorStop",
    "ClockSet",        "ClockAnima",        "MoveBackground",     "Shake",
    "LightRoom",       "HorseMove",         "ChangeClothes",      "ChangeClothesOther",
    "ChangeHairstyle", "ChangeHairstyleOther", "SoundOn",         "SoundOff",
    "SoundBackgroundChange", "StopMusic",   "SMSConversation",    "MenuSlide",
    "MenuSlideNext",   "Piano",             "ShowEditAvatar",     "ShowEditBackground",
    "ShowOwlScene",    "ShowOwlRibbonScene", "NextScene",         "Finished",
    "AnalitcStoryItem",
};

// Exact, case-sensitive, whole-name test.
inline bool IsActionFunctionName(std::string_view name) {
    return std::find(kActionFunctionNames.begin(), kActionFunctionNames.end(), name) != kActionFunctionNames.end();
}

}  // namespace dovra
