#pragma once
// The action dispatcher: turns one story action (a function name and its text parameters)
// into its effect on the stage, the screen or the saved progress.
#include <string>
#include <vector>

#include "platform/component.h"
#include "story/action_names.h"
#include "story/story_model.h"

namespace dovra {

class ActorManager;
class StoryManager;

class ActionManager : public Component {
public:
    ActorManager* _actorManager = nullptr;  // on "Aplikacija"
    StoryManager* _storyManager = nullptr;  // on "Aplikacija"

    void Awake() override;
    void Start() override;

    // One row per action of the vocabulary (story/action_names.h), in its order: what it
    // needs and who carries it out.
    enum class Needs { Nothing, Story, Actors };
    struct ActionRow {
        ActionSpec spec;
        Needs needs = Needs::Nothing;
        void (*run)(ActionManager&, const std::vector<std::string>&) = nullptr;
    };
    static const std::vector<ActionRow>& Table();
    static void ResetForTests();  // actions not played yet are told once per run
    // Marks a row played or not, in the table and the vocabulary the checker reads.
    static void SetPlayedForTests(std::string_view name, bool played);

    void DoAction(const ActionStory& action);
    // The same from an action string ("Function_p1_p2"), for screen content and tools.
    void DoActionString(std::string actionString);

private:
    static std::vector<ActionRow>& Rows();
    void FindReferences();
    void StartPiano();
    void StartSmsConversation(const std::string& actorConversation, const std::string& me);
    void Shake();
    void ShowEditAvatar();
    void ShowEditBackground();
    void ShowOwlScene();
    void ShowOwlRibbonScene();
    void ScreenDetour(const char* markerKey, const char* buttonPath);
    void PhoneSlideStart();
    void PhoneSlideNext();
    void ChangeClothes(const std::string& typeClothe);
    void ChangeClothesOther(const std::string& typeClothe, const std::string& actor);
    void ChangeHairstyle(const std::string& typeHair, const std::string& actor);
    void AnimationActor(const std::string& anima);
    void StopMusic();
    void LightRoom(const std::string& parameter);
    void AnalitcStoryItem(const std::string& scene, const std::string& item);
};

}  // namespace dovra
