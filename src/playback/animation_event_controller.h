#pragma once
// Receives the animation events of the screen content: the end of the transition cover, the
// camera bringing a rig into view, panels finishing their slides, answer reveals, sounds.
#include <string>

#include "platform/component.h"

namespace dovra {

class ScenaControler;
class StoryManager;
class ActorManager;

class AnimationEventController : public Component {
public:
    ScenaControler* _scenaControler = nullptr;  // on "Canvas"
    StoryManager* _storyManager = nullptr;      // on "Aplikacija"
    ActorManager* _actorManager = nullptr;      // on "Aplikacija"

    void Start() override;

    void GoToNextScene();
    void OnOwlFinished();
    void PrologFinished();
    void NextLine();
    void KissAnimationFinish();
    void ActorFinishLeftToRigh();
    void ActorFinishRightToLeft();
    void CameraOutActor();
    void CameraOnActor() {}
    void SetActiveCurrentActor(int isShow);
    void AnswerShow(int index);
    void ChoiserAnima(int phase);
    void ChoiceserFinish() {}
    void SoundOn(std::string soundName);
    void PlayPrasakSound();
    void PlayVrtlogVetraSound();
    void PlayFireBallSound();

private:
    void PlaySoundEffect(const std::string& soundName);
};

}  // namespace dovra
