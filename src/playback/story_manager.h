#pragma once
// The story screen's playback controller: walks the story cursor line by line, hands each
// line to the actor manager and its actions to the action dispatcher, offers the answers of
// a choice, and at the end of a scene or chapter asks the screen controller for the next
// screen. It also carries out the small presentation actions of the story screen.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "story/story_model.h"

namespace dovra {

class MenuManager;
class ActorManager;
class ActionManager;
class TextBox;

class StoryManager : public Component {
public:
    MenuManager* _menuManager = nullptr;      // on "Canvas"
    ActorManager* _actorManager = nullptr;    // on "Aplikacija"
    ActionManager* _actionManager = nullptr;  // on "Aplikacija"
    TextBox* _textBox = nullptr;              // set by the text box when it is created
    Node* actorText = nullptr;                // "Talk/Actor_Text"
    Node* _blackCoverChoiceser = nullptr;     // "Talk/BlackCoverChoiceser"
    Node* choiceser = nullptr;                // screen content
    Node* choiceserTextHolder = nullptr;      // choiceser's "TextHolder/PositionTexBox"
    Node* choiceserQuest = nullptr;           // screen content
    std::vector<Node*> listBtnAnswers;        // screen content: four answer buttons
    std::vector<Node*> listBtnAnswersQuest;   // screen content: four quest answer buttons
    Vec3 oldChoiceserTextHolder{};
    Node* oldChoiceserParent = nullptr;
    bool isSetOldValue = false;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Story flow.
    void StartStory();
    void ResetStory();
    // Shows a line; nullptr decides what follows the current item.
    void Show(const Line* line);
    void Next();
    void ShowChoiceser();
    void ShowChoiceserQuests();
    void ChoseAnswer(Node* button);
    void ChoseAnswerQuest(Node* button);
    void ConfirmChoseAnswer();
    void AnswerAnimation(int index);
    void EndOfScene();
    void EndOfChapter();
    void EndOfStory();

    // Presentation actions.
    void ShowChapterName();
    void FoundItem();
    void FadeInAnimation();
    void MomentAnimation();
    void MomentAnimationText(std::string parameter);  // "Moment": "On", "Off" or a number
    void MomentAnimationSplit(std::string trigger);
    void MomentAnimationStay1(std::string parameter);
    void MomentAnimationStay2(std::string parameter);
    void MomentGrandpa(std::string parameter);
    void MomentAnimationShare();
    void ParticleOn(std::string parameter);
    void ShowItem(std::string parameter);
    void NoteAdd();

private:
    Routine StartStoryLater();
    void OfferAnswers(Node* panel, const std::vector<Node*>& buttons, bool quest);
    void ChoseFrom(Node* button, const std::vector<Node*>& buttons, bool alwaysQuestPanel);
    void SetActiveAt(const char* path, bool active);
};

}  // namespace dovra
