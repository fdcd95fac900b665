#pragma once
// The story screen's stage: the object paths the story code looks up on "scene_Template"
// (playback, the cast, the front ends). One list, which `dovra check` also reads to say
// when the story screen lacks one of them.
namespace dovra::stage_paths {

constexpr const char* kTalk = "Canvas/Panel/Talk";
constexpr const char* kTransitionCover = "Canvas/Panel/TransitionCover";
constexpr const char* kMoments = "Canvas/Panel/Talk/Moments";  // the moment shown, when one is
constexpr const char* kActorText = "Canvas/Panel/Talk/Actor_Text";  // the common text panel
constexpr const char* kNamePlate = "Canvas/Panel/Talk/Actor_Text/Name";
constexpr const char* kButtonEOL = "Canvas/Panel/Talk/ButtonEOL";
constexpr const char* kButtonNext = "Canvas/Panel/Talk/ButtonNext";
constexpr const char* kChapterName = "Canvas/Panel/Talk/ChapterName";
constexpr const char* kChapterTitle = "Canvas/Panel/Talk/ChapterName/Holder/Text";
constexpr const char* kBackgroundProlog = "Canvas/Panel/Talk/BackgroundProlog";
constexpr const char* kNote = "Canvas/Panel/Talk/Actor_Note";
constexpr const char* kNoteText = "Canvas/Panel/Talk/Actor_Note/HolderTexBox/Image/PositionTexBox/Text";
constexpr const char* kActorPanelPrefix = "Canvas/Panel/Talk/Actor_";  // + an actor's name
constexpr const char* kActorCamera = "Actor Camera";
constexpr const char* kBackground = "Actor Camera/Background";
constexpr const char* kMe = "Actors/Me/Me";

// Every object the story logic finds by path on the story screen.
constexpr const char* kLookedUp[] = {
    kTransitionCover,
    "Canvas/Panel/ButtonMainMenu",
    "Canvas/Panel/ButtonEditor",
    "Canvas/Panel/ButtonEditorBackground",
    "Canvas/Panel/ButtonOWL",
    "Canvas/Panel/ButtonOWLribbon",
    kButtonEOL,
    kButtonNext,
    kActorText,
    kNamePlate,
    "Canvas/Panel/Talk/Actor_Text/HolderTexBox/PositionTexBox",
    "Canvas/Panel/Talk/BlackCoverChoiceser",
    "Canvas/Panel/Talk/Choiceser/TextHolder/PositionTexBox",
    "Canvas/Panel/Talk/Choiceser/Answer_0",
    "Canvas/Panel/Talk/Choiceser/Answer_1",
    kBackgroundProlog,
    kChapterTitle,
    kBackground,
    "Actor Camera/BlackCoverLight",
    kMe,
    "Aplikacija/Piano",
};

}  // namespace dovra::stage_paths
