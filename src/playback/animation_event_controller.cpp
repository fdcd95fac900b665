/*
 * Passes animation events on to the scene controller, the text box, the actor manager or the sound
 * manager. Start looks up the references once; on screens without story playback the two managers
 * stay null, and the methods that use them then skip that work. What an event should do often
 * depends on state kept elsewhere: the session's globals choose the next scene and the actor to
 * show, and the name of the node carrying this component tells the panels apart. The registration
 * at the end makes the methods callable by name.
 */
#include "playback/animation_event_controller.h"

#include "actors/stage_paths.h"
#include "sound/sound_manager.h"

#include "actors/actor_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "shell/scena_controler.h"
#include "story/session.h"

namespace dovra {

namespace {

// Folds a missing manager and a missing text box into one null, so callers need a single test.
TextBox* TextBoxOf(StoryManager* storyManager) { return storyManager ? storyManager->_textBox : nullptr; }

// Runs the click handlers of a button, also while it is hidden or not interactable (the
// line may still be typing, with "ButtonNext" hidden, when an animation ends).
void PressAt(Node* button) {
    // A null node is accepted, which lets callers hand over the result of a lookup unchecked.
    auto* b = button ? button->GetComponent<Button>() : nullptr;
    if (b) b->InvokeClick();
}

}  // namespace

void AnimationEventController::Start() {
    // Fetched before the screen test below, so the scene changes also work on the screens that
    // return early.
    if (Node* canvas = Engine::Find("Canvas")) _scenaControler = canvas->GetComponent<ScenaControler>();
    std::string screen = ScreenManager::CurrentScreenName();
    // These screens have no story playback.
    if (screen == "MainMenu" || screen == "EndMenu" || screen == "EditorCharacter" || screen == "scene_CastleFlyby")
        return;
    if (Node* app = Engine::Find("Aplikacija")) {
        _storyManager = app->GetComponent<StoryManager>();
        _actorManager = app->GetComponent<ActorManager>();
    }
}

void AnimationEventController::GoToNextScene() {
    if (!_scenaControler) return;
    // The number must be in the globals before the animation ends. Values from 1 to 6 pick a
    // destination; anything else, 0 included, leads home.
    switch (Session::Current().globals.isNextScene) {
        case 1: _scenaControler->GoToNextSceneAfterAnima(); break;
        case 2: _scenaControler->GoToEndMenuAfterAnim(); break;
        case 3: _scenaControler->GoToEditorCharacterAfterAnim(); break;
        case 4: _scenaControler->GoToOwlSceneAfterAnim(); break;
        case 5: _scenaControler->GoToSoundEditorAfterAnim(); break;
        case 6: _scenaControler->GoToOwlRibbonSceneAfterAnim(); break;
        default: _scenaControler->GoToHomeAfterAnim(); break;
    }
}

void AnimationEventController::OnOwlFinished() {
    // Goes on directly, without consulting isNextScene as GoToNextScene above does.
    if (_scenaControler) _scenaControler->GoToNextScene();
}

void AnimationEventController::PrologFinished() {
    if (Node* prolog = Engine::Find(stage_paths::kBackgroundProlog)) prolog->SetActive(false);
    if (Node* chapterName = Engine::Find(stage_paths::kChapterName)) chapterName->SetActive(false);
    // Pressed last, when the prologue background and the chapter name are already hidden, so the
    // next line does not start beneath them.
    PressAt(Engine::Find(stage_paths::kButtonNext));
}

void AnimationEventController::NextLine() {
    Node* canvas = Engine::Find("Canvas");
    PressAt(canvas ? canvas->Find("Panel/Talk/ButtonNext") : nullptr);
}

void AnimationEventController::KissAnimationFinish() {
    // Calls the text box itself, where NextLine goes through the click handlers of the button.
    if (TextBox* textBox = TextBoxOf(_storyManager)) textBox->Next();
}

void AnimationEventController::ActorFinishLeftToRigh() {
    // The same event can arrive from different panels, and the node's name decides. In this
    // direction "Actor_Me" gets its text position, and other actors only leave a log line.
    const std::string& name = GetNode()->Name();
    if (name == "Choiceser") return;
    if (name == "Actor_Me") {
        if (TextBox* textBox = TextBoxOf(_storyManager)) textBox->SetPosition(GetNode());
    } else {
        Log::Info("-+-" + name + " izlazi sa scene");
    }
}

void AnimationEventController::ActorFinishRightToLeft() {
    const std::string& name = GetNode()->Name();
    // The mirror image of ActorFinishLeftToRigh: here the other actors finish the text box's
    // scaling and "Actor_Me" is only logged.
    if (name == "Choiceser") return;
    if (name != "Actor_Me") {
        if (TextBox* textBox = TextBoxOf(_storyManager)) textBox->AnimScaleFinish();
    } else {
        Log::Info("-+-" + name + " izlazi sa scene");
    }
}

void AnimationEventController::CameraOutActor() {
    Node* actors = Engine::Find("Actors");
    if (!actors) return;
    // Every rig is first moved to y = 50, then the one named in actorToShow is put back at the
    // origin, so no earlier rig remains in its place. If no child has that name, all stay at 50
    // and the text panel is left alone.
    for (const auto& child : actors->Children()) child->localPosition = {0, 50, 0};
    Node* inView = actors->FindChild(Session::Current().globals.actorToShow);
    if (!inView) return;
    inView->localPosition = {0, 0, 0};
    Node* textPanel = Engine::Find(stage_paths::kActorText);
    if (!textPanel) return;
    if (TextBox* textBox = TextBoxOf(_storyManager)) textBox->SetPosition(textPanel);
    if (auto* group = textPanel->GetComponent<CanvasGroup>()) {
        // All three are set together: the alpha makes the panel visible, the other two let it take
        // input again.
        group->SetAlpha(1);
        group->interactable = true;
        group->blocksRaycasts = true;
    }
}

void AnimationEventController::SetActiveCurrentActor(int isShow) {
    // Only 1 means show; 0, 2 or any other number hides the actor.
    if (_actorManager) _actorManager->ShowCurrentActor(isShow == 1);
}

void AnimationEventController::AnswerShow(int index) {
    if (_storyManager) _storyManager->AnswerAnimation(index);
}

// Only records the phase in the session's globals; nothing is started from here.
void AnimationEventController::ChoiserAnima(int phase) { Session::Current().globals.isChoserAnima = phase; }

void AnimationEventController::SoundOn(std::string soundName) { PlaySoundEffect(soundName); }
// Takes no argument, so an event can play this fixed sound without passing a name; the next two
// work the same way.
void AnimationEventController::PlayPrasakSound() { PlaySoundEffect("Prasak"); }
void AnimationEventController::PlayVrtlogVetraSound() { PlaySoundEffect("VrtlogVetra"); }
void AnimationEventController::PlayFireBallSound() { PlaySoundEffect("FireBall"); }

void AnimationEventController::PlaySoundEffect(const std::string& soundName) { SoundManager::SoundAction(soundName); }

// Events refer to these strings, so a name must keep its exact spelling, "ActorFinishLeftToRigh"
// included, even if the method is renamed. CameraOnActor and ChoiceserFinish have empty bodies but
// are registered, so those names resolve to an operation too.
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
