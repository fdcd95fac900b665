#include "playback/action_manager.h"

#include <cctype>

#include "actors/actor_control.h"
#include "actors/actor_manager.h"
#include "actors/scene_effects.h"
#include "platform/animator.h"
#include "platform/audio_source.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "playback/phone.h"
#include "playback/story_manager.h"
#include "playback/text_box.h"
#include "sound/sound_manager.h"
#include "shell/aplikacija.h"
#include "story/global_enum.h"
#include "story/global_variables.h"

namespace dovra {

void ActionManager::Awake() { FindReferences(); }

void ActionManager::Start() { FindReferences(); }

void ActionManager::FindReferences() {
    Node* app = Engine::Find("Aplikacija");
    if (!app) return;
    _actorManager = app->GetComponent<ActorManager>();
    _storyManager = app->GetComponent<StoryManager>();
}

void ActionManager::DoActionString(std::string actionString) { DoAction(ActionStory(actionString)); }

void ActionManager::DoAction(const ActionStory& action) {
    if (!action.function) {
        Log::Info("Nema akcije za ovaj deo price!!!");
        return;
    }
    const std::string& name = *action.function;
    const std::vector<std::string>& p = action.listParameter;
    // An action short of its parameters is skipped with one error line.
    auto has = [&](size_t count) {
        if (p.size() >= count) return true;
        Log::Error("Akcija " + name + " trazi " + std::to_string(count) + " parametra, ima " +
                   std::to_string(p.size()));
        return false;
    };
    StoryManager* story = _storyManager;
    ActorManager* actors = _actorManager;
    auto needStory = [&] {
        if (!story) Log::Error("Akcija " + name + ": nema StoryManager na \"Aplikacija\"");
        return story != nullptr;
    };
    auto needActors = [&] {
        if (!actors) Log::Error("Akcija " + name + ": nema ActorManager na \"Aplikacija\"");
        return actors != nullptr;
    };

    if (name == "FadeIn") {
        if (needStory()) story->FadeInAnimation();
    } else if (name == "ShowChapterName") {
        if (needStory()) story->ShowChapterName();
    } else if (name == "FoundItem") {
        if (needStory()) story->FoundItem();
    } else if (name == "ShowItem") {
        if (has(1) && needStory()) story->ShowItem(p[0]);
    } else if (name == "Particle") {
        if (has(1) && needStory()) story->ParticleOn(p[0]);
    } else if (name == "ShowChoiceser") {
        if (needStory()) story->ShowChoiceser();
    } else if (name == "NoteAdd") {
        if (needStory()) story->NoteAdd();
    } else if (name == "Moment") {
        if (has(1) && needStory()) story->MomentAnimationText(p[0]);
    } else if (name == "MomentSplit") {
        if (has(1) && needStory()) story->MomentAnimationSplit(p[0]);
    } else if (name == "MomentAnim") {
        if (needStory()) story->MomentAnimation();
    } else if (name == "MomentAnimShare") {
        if (needStory()) story->MomentAnimationShare();
    } else if (name == "MomentAnimStay1") {
        if (has(1) && needStory()) story->MomentAnimationStay1(p[0]);
    } else if (name == "MomentAnimStay2") {
        if (has(1) && needStory()) story->MomentAnimationStay2(p[0]);
    } else if (name == "MomentGrandpa") {
        if (has(1) && needStory()) story->MomentGrandpa(p[0]);
    } else if (name == "AnimationActor") {
        if (has(1)) AnimationActor(p[0]);
    } else if (name == "AnimationActorStop") {
        if (has(1)) {
            AnimationActor(p[0]);
            if (actors) actors->AnimationActorCurrActor();
        }
    } else if (name == "ClockSet") {
        int hour = 0, minute = 0;
        if (!has(2)) return;
        if (!ParseInt(p[0], hour) || !ParseInt(p[1], minute)) {
            Log::Error("ClockSet: sat i minut nisu brojevi : " + p[0] + " " + p[1]);
            return;
        }
        if (needActors()) actors->ClockSet(hour, minute);
    } else if (name == "ClockAnima") {
        if (has(1) && needActors()) actors->AnimationClock(p[0] == "On");
    } else if (name == "MoveBackground") {
        if (has(1) && needActors()) actors->BackgroundSet(p[0]);
    } else if (name == "Shake") {
        Shake();
    } else if (name == "HorseMove") {
        GlobalVariables::MoveHorseFlag = true;
    } else if (name == "SoundOn") {
        if (has(1)) SoundManager::SoundAction(p[0]);
    } else if (name == "SoundOff") {
        if (has(1)) SoundManager::SoundStopAction(p[0]);
    } else if (name == "SoundBackgroundChange") {
        if (has(1)) SoundManager::SoundBackgroundAction(p[0]);
    } else if (name == "SMSConversation") {
        StartSmsConversation(p.size() > 0 ? p[0] : "", p.size() > 1 ? p[1] : "");
    } else if (name == "LightRoom") {
        if (has(1)) LightRoom(p[0]);
    } else if (name == "ChangeClothes") {
        if (has(1)) ChangeClothes(p[0]);
    } else if (name == "ChangeClothesOther") {
        if (has(2)) ChangeClothesOther(p[0], p[1]);
    } else if (name == "ChangeHairstyle") {
        if (has(1)) ChangeHairstyle(p[0], "Me");
    } else if (name == "ChangeHairstyleOther") {
        if (has(2)) ChangeHairstyle(p[0], p[1]);
    } else if (name == "StopMusic") {
        StopMusic();
    } else if (name == "MenuSlide") {
        PhoneSlideStart();
    } else if (name == "MenuSlideNext") {
        PhoneSlideNext();
    } else if (name == "Piano") {
        StartPiano();
    } else if (name == "ShowEditAvatar") {
        ShowEditAvatar();
    } else if (name == "ShowEditBackground") {
        ShowEditBackground();
    } else if (name == "ShowOwlScene") {
        ShowOwlScene();
    } else if (name == "ShowOwlRibbonScene") {
        ShowOwlRibbonScene();
    } else if (name == "NextScene") {
        if (has(1)) GlobalVariables::SetNextScene(p[0]);
    } else if (name == "Finished") {
        if (has(1)) GlobalVariables::SetFinished(p[0]);
    } else if (name == "AnalitcStoryItem") {
        if (has(2)) AnalitcStoryItem(p[0], p[1]);
    } else {
        Log::Error("Ne postoji HANDLER za funkciju : " + name);
    }
}

void ActionManager::AnimationActor(const std::string& anima) {
    GlobalVariables::strAnimActor = anima;
    if (_actorManager)
        _actorManager->AnimationActorCurrActor();
    else
        Log::Error("AnimationActor: nema ActorManager na \"Aplikacija\"");
}

void ActionManager::Shake() {
    Node* background = Engine::Find("Actor Camera/Background");
    auto* shake = background ? background->GetComponent<BackgroundShake>() : nullptr;
    if (!shake) {
        Log::Error("Nema BackgroundShake na \"Actor Camera/Background\"");
        return;
    }
    shake->Shake();
}

// The line being shown is the next message of the exchange, sent by `me`.
void ActionManager::StartSmsConversation(const std::string& actorConversation, const std::string& me) {
    std::string upper = actorConversation;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (actorConversation.empty() || upper == "OFF") return;
    Node* panel = Engine::Find("Canvas/Panel/Talk/Actor_" + actorConversation);
    PhoneSMSConversation* phone = panel ? panel->GetComponentInChildren<PhoneSMSConversation>() : nullptr;
    if (!phone) {
        Log::Error("Nema PhoneSMSConversation u Canvas/Panel/Talk/Actor_" + actorConversation);
        return;
    }
    const Line* line = _storyManager && _storyManager->_textBox ? _storyManager->_textBox->GetLine() : nullptr;
    phone->mainActor = actorConversation;
    phone->SetText(line ? line->textLine : std::string(), me);
}

void ActionManager::LightRoom(const std::string& parameter) {
    Node* camera = Engine::Find("Actor Camera");
    Node* cover = camera ? camera->FindDeep("BlackCoverLight") : nullptr;
    if (!cover) {
        Log::Error("Nema objekta : Actor Camera/BlackCoverLight");
        return;
    }
    cover->SetActive(parameter != "On");
}

// Only the wedding outfit is a story-driven change of the player's clothes.
void ActionManager::ChangeClothes(const std::string& typeClothe) {
    if (typeClothe != "WeddingDress") return;
    Node* me = Engine::Find("Actors/Me/Me");
    if (auto* control = me ? me->GetComponent<ActorControl>() : nullptr) control->SetClothes("Dresses", "Wedding");
    else Log::Error("ChangeClothes: no rig at Actors/Me/Me");
}

void ActionManager::ChangeClothesOther(const std::string& typeClothe, const std::string& actor) {
    if (actor == "Me") GlobalVariables::SetMyClothes(typeClothe);
}

void ActionManager::ChangeHairstyle(const std::string& typeHair, const std::string& /*actor*/) {
    Log::Info("Menjam hairstyle, promeniti sprite : " + typeHair);
    GlobalEnum::GetEnumType<GlobalEnum::HairType>(typeHair);
}

void ActionManager::StopMusic() {
    Node* canvas = Engine::Find("Canvas");
    AudioSource* music = canvas ? canvas->GetComponent<AudioSource>() : nullptr;
    if (!music) {
        Log::Error("StopMusic: nema AudioSource na \"Canvas\"");
        return;
    }
    music->Stop();
}

void ActionManager::PhoneSlideStart() {
    Node* canvas = Engine::Find("Canvas");
    Node* menu = canvas ? canvas->Find("Panel/Talk/Actor_Menu") : nullptr;
    if (!menu) return;
    if (Node* bg = menu->Find("Phone/Menu Restaurant/Bg")) bg->SetActive(true);
}

void ActionManager::PhoneSlideNext() {
    Node* canvas = Engine::Find("Canvas");
    Node* menu = canvas ? canvas->Find("Panel/Talk/Actor_Menu") : nullptr;
    if (!menu) {
        Log::Error("Nema hga Actor_Menu");
        return;
    }
    if (Node* welcome = menu->Find("Phone/Menu Restaurant/Bg/Texts/Welcome")) welcome->SetActive(false);
    Node* bg = menu->Find("Phone/Menu Restaurant/Bg");
    Animator* animator = bg ? bg->GetComponent<Animator>() : nullptr;
    if (animator) animator->SetTrigger("OnSlide");
}

void ActionManager::StartPiano() {
    Node* app = Engine::Find("Aplikacija");
    Node* piano = app ? app->FindChild("Piano") : nullptr;
    if (!piano) {
        Log::Error("Nema objekta : Aplikacija/Piano");
        return;
    }
    piano->SetActive(true);
}

void ActionManager::ShowEditAvatar() { ScreenDetour("ShowEditAvatar", "Panel/ButtonEditor"); }
void ActionManager::ShowEditBackground() { ScreenDetour("ShowEditBackground", "Panel/ButtonEditorBackground"); }
void ActionManager::ShowOwlScene() { ScreenDetour("DovraShowOwlScene", "Panel/ButtonOWL"); }
void ActionManager::ShowOwlRibbonScene() { ScreenDetour("DovraShowOwlRibbonScene", "Panel/ButtonOWLribbon"); }

// The first time the line is shown the detour is taken; back on the same line, the story
// goes on by itself and the marker is cleared for the next time.
void ActionManager::ScreenDetour(const char* markerKey, const char* buttonPath) {
    Node* canvas = Engine::Find("Canvas");
    auto press = [canvas](const std::string& path) {
        Node* node = canvas ? canvas->Find(path) : nullptr;
        Button* button = node ? node->GetComponent<Button>() : nullptr;
        // The handlers run whether or not the button is shown: the line's own typing
        // has just hidden "ButtonNext".
        if (button)
            button->InvokeClick();
        else
            Log::Error("No button Canvas/" + path + " for a screen detour");
    };
    if (Prefs::HasKey(markerKey)) {
        press("Panel/Talk/ButtonNext");
        Prefs::DeleteKey(markerKey);
    } else {
        press(buttonPath);
        Prefs::SetInt(markerKey, 1);
    }
    Prefs::Save();
}

void ActionManager::AnalitcStoryItem(const std::string& scene, const std::string& item) {
    const std::string event = "StortyItem|scene|" + scene + "|item|" + item;
    if (Aplikacija* app = Aplikacija::Instance())
        app->FlurryEvent(event);
    else
        Device().CallActivity("flurryAnalytics", event);
}

DOVRA_COMPONENT(ActionManager, "ActionManager")
    .Op("DoAction", &ActionManager::DoActionString);

}  // namespace dovra
