#pragma once
// The story screen's playback controller: the presenter of the story layer's runner
// (`StoryFlow`). The runner walks the story; this hands each line to the text box and the
// actor manager and its actions to the action dispatcher, puts a choice's answers on their
// buttons, and at the end of a scene or chapter asks the screen controller for the next
// screen. The text box tells the runner when a line is complete. It also carries out the
// small presentation actions of the story screen.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/routine.h"
#include "story/story_flow.h"
#include "story/story_model.h"

namespace dovra {

class MenuManager;
class ActorManager;
class ActionManager;
class TextBox;

class StoryManager : public Component, public StoryPresenter {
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

    ~StoryManager() override;
    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    // Story flow, as the screen's buttons and the content call it: each goes to the runner.
    void StartStory();
    void ResetStory();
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

    // ---- the runner's presenter
    void PutUpLine(const Line& line) override;
    void StageLine(const Line& line) override;
    void RunAction(const ActionStory& action) override;
    void LineActionsDone(const Line& line) override;
    void OfferAnswers(bool quest, const Line* question, std::vector<OfferedAnswer>& answers) override;
    void TakeAnswerDown(int index) override;
    void SceneEnding() override;
    void GoToNextScene() override;
    void GoToEndMenu() override;
    void StoryEnded() override;
    std::optional<std::string> BoxText(const std::string& text) override;
    bool RightToLeft() override;
    bool CompleteLine() override;
    bool ShowAgain() override;

private:
    Routine StartStoryLater();
    void ChoseFrom(Node* button, const std::vector<Node*>& buttons, bool alwaysQuestPanel);
    bool questPanelUp = false;  // the answers up (or the one just chosen) are on the quest panel
    void SetActiveAt(const char* path, bool active);
};

}  // namespace dovra
