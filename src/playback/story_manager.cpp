#include "playback/story_manager.h"

#include "platform/registry.h"

namespace dovra {

void StoryManager::Awake() {}
void StoryManager::Start() {}
void StoryManager::LateUpdate() {}
void StoryManager::StartStory() {}
void StoryManager::ResetStory() {}
void StoryManager::Show(const Line*) {}
void StoryManager::Next() {}
void StoryManager::ShowChoiceser() {}
void StoryManager::ShowChoiceserQuests() {}
void StoryManager::ChoseAnswer(Node*) {}
void StoryManager::ChoseAnswerQuest(Node*) {}
void StoryManager::ConfirmChoseAnswer() {}
void StoryManager::AnswerAnimation(int) {}
void StoryManager::EndOfScene() {}
void StoryManager::EndOfChapter() {}
void StoryManager::EndOfStory() {}
void StoryManager::ShowChapterName() {}
void StoryManager::FoundItem() {}
void StoryManager::FadeInAnimation() {}
void StoryManager::MomentAnimation() {}
void StoryManager::MomentAnimationText(std::string) {}
void StoryManager::MomentAnimationSplit(std::string) {}
void StoryManager::MomentAnimationStay1(std::string) {}
void StoryManager::MomentAnimationStay2(std::string) {}
void StoryManager::MomentGrandpa(std::string) {}
void StoryManager::MomentAnimationShare() {}
void StoryManager::ParticleOn(std::string) {}
void StoryManager::ShowItem(std::string) {}
void StoryManager::NoteAdd() {}

DOVRA_COMPONENT(StoryManager, "StoryManager")
    .Op("StartStory", &StoryManager::StartStory)
    .Op("ResetStory", &StoryManager::ResetStory)
    .Op("Next", &StoryManager::Next)
    .Op("ShowChoiceser", &StoryManager::ShowChoiceser)
    .Op("ShowChoiceserQuests", &StoryManager::ShowChoiceserQuests)
    .Op("ChoseAnswer", &StoryManager::ChoseAnswer)
    .Op("ChoseAnswerQuest", &StoryManager::ChoseAnswerQuest)
    .Op("ConfirmChoseAnswer", &StoryManager::ConfirmChoseAnswer)
    .Op("AnswerAnimation", &StoryManager::AnswerAnimation)
    .Op("EndOfScene", &StoryManager::EndOfScene)
    .Op("EndOfChapter", &StoryManager::EndOfChapter)
    .Op("EndOfStory", &StoryManager::EndOfStory)
    .Op("ShowChapterName", &StoryManager::ShowChapterName)
    .Op("FoundItem", &StoryManager::FoundItem)
    .Op("FadeInAnimation", &StoryManager::FadeInAnimation)
    .Op("MomentAnimation", &StoryManager::MomentAnimation)
    .Op("MomentAnimationText", &StoryManager::MomentAnimationText)
    .Op("MomentAnimationSplit", &StoryManager::MomentAnimationSplit)
    .Op("MomentAnimationStay1", &StoryManager::MomentAnimationStay1)
    .Op("MomentAnimationStay2", &StoryManager::MomentAnimationStay2)
    .Op("MomentGrandpa", &StoryManager::MomentGrandpa)
    .Op("MomentAnimationShare", &StoryManager::MomentAnimationShare)
    .Op("ParticleOn", &StoryManager::ParticleOn)
    .Op("ShowItem", &StoryManager::ShowItem)
    .Op("NoteAdd", &StoryManager::NoteAdd)
    .Field("choiceser", &StoryManager::choiceser)
    .Field("choiceserQuest", &StoryManager::choiceserQuest)
    .Field("listBtnAnswers", &StoryManager::listBtnAnswers)
    .Field("listBtnAnswersQuest", &StoryManager::listBtnAnswersQuest);

}  // namespace dovra
