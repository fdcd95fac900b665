#include "playback/animation_event_controller.h"

#include "platform/registry.h"

namespace dovra {

void AnimationEventController::Start() {}
void AnimationEventController::GoToNextScene() {}
void AnimationEventController::OnOwlFinished() {}
void AnimationEventController::PrologFinished() {}
void AnimationEventController::NextLine() {}
void AnimationEventController::KissAnimationFinish() {}
void AnimationEventController::ActorFinishLeftToRigh() {}
void AnimationEventController::ActorFinishRightToLeft() {}
void AnimationEventController::CameraOutActor() {}
void AnimationEventController::SetActiveCurrentActor(int) {}
void AnimationEventController::AnswerShow(int) {}
void AnimationEventController::ChoiserAnima(int) {}
void AnimationEventController::SoundOn(std::string) {}
void AnimationEventController::PlayPrasakSound() {}
void AnimationEventController::PlayVrtlogVetraSound() {}
void AnimationEventController::PlayFireBallSound() {}
void AnimationEventController::PlaySoundEffect(const std::string&) {}

DOVRA_COMPONENT(AnimationEventController, "AnimationEventController")
    .Op("GoToNextScene", &AnimationEventController::GoToNextScene)
    .Op("OnOwlFinished", &AnimationEventController::OnOwlFinished)
    .Op("PrologFinished", &AnimationEventController::PrologFinished)
    .Op("NextLine", &AnimationEventController::NextLine)
    .Op("KissAnimationFinish", &AnimationEventController::KissAnimationFinish)
    .Op("ActorFinishLeftToRigh", &AnimationEventController::ActorFinishLeftToRigh)
    .Op("ActorFinishRightToLeft", &AnimationEventController::ActorFinishRightToLeft)
    .Op("CameraOutActor", &AnimationEventController::CameraOutActor)
    .Op("CameraOnActor", &AnimationEventController::CameraOnActor)
    .Op("SetActiveCurrentActor", &AnimationEventController::SetActiveCurrentActor)
    .Op("AnswerShow", &AnimationEventController::AnswerShow)
    .Op("ChoiserAnima", &AnimationEventController::ChoiserAnima)
    .Op("ChoiceserFinish", &AnimationEventController::ChoiceserFinish)
    .Op("SoundOn", &AnimationEventController::SoundOn)
    .Op("PlayPrasakSound", &AnimationEventController::PlayPrasakSound)
    .Op("PlayVrtlogVetraSound", &AnimationEventController::PlayVrtlogVetraSound)
    .Op("PlayFireBallSound", &AnimationEventController::PlayFireBallSound);

}  // namespace dovra
