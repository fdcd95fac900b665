#include "actors/actor_manager.h"

#include "platform/registry.h"
#include "story/story_model.h"

namespace dovra {

void ActorManager::Awake() {}
void ActorManager::Start() {}
void ActorManager::AddActorToScene(const std::string&) {}
std::string ActorManager::BaseActorName(const std::string& actorName) { return actorName; }
void ActorManager::SetActor(const Line&) {}
void ActorManager::ShowActor(std::string) {}
void ActorManager::CloseAll() { ShowActor("none"); }
void ActorManager::CurrentActorStopTalk() {}
Node* ActorManager::GetActor(std::string) { return nullptr; }
Node* ActorManager::GetActorForTextBox() { return nullptr; }
void ActorManager::ResetLocalPosition(std::string) {}
void ActorManager::AnimationActor(Node*) {}
void ActorManager::AnimationActorCurrActor() {}
void ActorManager::AnimationActorStop(Node*) {}
void ActorManager::ClockSet(int, int) {}
void ActorManager::AnimationClock(bool) {}
void ActorManager::FinishAnimationClock() {}
void ActorManager::BackgroundSet(std::string) {}
void ActorManager::ChangeClothes(std::string, std::string) {}
void ActorManager::ChangeHairStyle(std::string, std::string) {}
void ActorManager::SetBowMe(std::string) {}
void ActorManager::SetHelmetHiro(std::string) {}
void ActorManager::ShowCurrentActor(bool) {}

DOVRA_COMPONENT(ActorManager, "ActorManager")
    .Op("ShowActor", &ActorManager::ShowActor)
    .Op("CloseAll", &ActorManager::CloseAll)
    .Op("CurrentActorStopTalk", &ActorManager::CurrentActorStopTalk)
    .Op("GetActor", &ActorManager::GetActor)
    .Op("GetActorForTextBox", &ActorManager::GetActorForTextBox)
    .Op("ResetLocalPosition", &ActorManager::ResetLocalPosition)
    .Op("AnimationActor", &ActorManager::AnimationActor)
    .Op("AnimationActorCurrActor", &ActorManager::AnimationActorCurrActor)
    .Op("AnimationActorStop", &ActorManager::AnimationActorStop)
    .Op("AnimationClock", &ActorManager::AnimationClock)
    .Op("FinishAnimationClock", &ActorManager::FinishAnimationClock)
    .Op("BackgroundSet", &ActorManager::BackgroundSet)
    .Op("SetBowMe", &ActorManager::SetBowMe)
    .Op("SetHelmetHiro", &ActorManager::SetHelmetHiro)
    .Op("ShowCurrentActor", &ActorManager::ShowCurrentActor)
    .Field("actorCamera", &ActorManager::actorCamera);

}  // namespace dovra
