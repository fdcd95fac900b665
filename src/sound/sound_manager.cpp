/*
 * Routes sound requests to players held in one shared map, keyed by clip name, with soundOn
 * deciding whether they play. The first manager to awake fills that map, restores the stored
 * switch and subscribes to screen loads; Start then keeps its node alive, and OnDestroy ends the
 * subscription and clears the shared state. A screen load stops the phone effects, matches the
 * canvas music to the switch, and on the two story screens sets the current scene's music. The
 * request methods are static, so an effect asked for before a manager has filled the map counts as
 * unknown.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <array>

#include "platform/audio_source.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screens.h"
#include "story/line_fault.h"
#include "story/session.h"

namespace dovra {

bool SoundManager::soundOn = true;
OrderedMap<std::string, AudioSource*> SoundManager::dicAudioSourcesEffect;
SoundManager* SoundManager::instance = nullptr;

namespace {
// The manager whose effect map is in use: the first one created in the run.
SoundManager* survivor = nullptr;

// An effect is known by its clip's name: the last part of the clip's resource path.
std::string ClipShortName(const AudioSource& source) {
    std::string name = source.ClipName();
    // Cuts after the last slash, so "Game/Effects/0.Phone" becomes the key "0.Phone"; a name
    // without a slash is the key as it stands.
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

AudioSource* CanvasMusic() {
    Node* canvas = Engine::Find("Canvas");
    return canvas ? canvas->GetComponent<AudioSource>() : nullptr;
}

// A disabled music source is silent; enabling it lets its music play (again).
void SetMusicEnabled(AudioSource* source, bool on) {
    if (!source) return;
    source->player.enabled = on;
    // Music that is already playing is left alone, so this can run at each screen load without
    // starting it again. A source without a clip, or on an inactive object, is enabled but not
    // played.
    if (on && source->player.clip && !source->IsPlaying() && source->IsActiveAndEnabled()) source->Play();
}

bool Quiet(const std::string& sound, bool stopping) {
    static constexpr std::array<const char*, 6> kPlain{"Phone",       "Calling",      "PhoneSMS",
                                                       "PhotoCamera", "PhoneEndCall", "MainTheme"};
    // Stopping leaves out the last entry, so it searches 5 of the 6 names: starting "MainTheme"
    // logs nothing, while stopping it does. "MainTheme" must therefore stay last in the array.
    size_t count = stopping ? kPlain.size() - 1 : kPlain.size();
    return std::find(kPlain.begin(), kPlain.begin() + count, sound) != kPlain.begin() + count;
}
}  // namespace

void SoundManager::Awake() {
    instance = this;
    if (survivor && survivor != this) {
        // The first manager, with its effect map, stays.
        instance = survivor;
        // Returning here keeps a later manager from refilling the map or subscribing, so its
        // screenListener stays -1 and its OnDestroy leaves the survivor's state alone.
        DestroyNode(GetNode());
        return;
    }
    survivor = this;
    dicAudioSourcesEffect.clear();
    // Sources without a clip have no name to be found by and are skipped. When two hold clips of
    // the same short name, the later component replaces the earlier one.
    for (const auto& c : GetNode()->Components())
        if (auto* source = dynamic_cast<AudioSource*>(c.get()); source && source->player.clip)
            dicAudioSourcesEffect.insert_or_assign(ClipShortName(*source), source);
    // With no stored choice the sound starts on, and SoundOn stores that as 1. Otherwise a stored
    // 0 means off and any other number means on.
    if (!Prefs::HasKey("SoundOn")) {
        SoundOn();
    } else {
        soundOn = Prefs::GetInt("SoundOn") != 0;
        CheckBackgroundMusic();
    }
    // The callback holds this manager's pointer, so the subscription must end before the manager
    // does; OnDestroy sees to that. Notices with loaded false are ignored.
    screenListener = ScreenManager::OnScreenLoaded([this](const std::string& name, bool loaded) {
        if (loaded) OnScreenLoaded(name);
    });
}

// Moved to the screens' common home once every object of its first screen is created.
void SoundManager::Start() {
    if (survivor == this) Engine::DontDestroyOnLoad(GetNode());
}

void SoundManager::OnDestroy() {
    if (screenListener >= 0) ScreenManager::Unsubscribe(screenListener);
    screenListener = -1;
    // A duplicate that removed itself in Awake stops here; clearing the map for it would leave the
    // surviving manager without effects.
    if (survivor != this) return;
    survivor = nullptr;
    instance = nullptr;
    dicAudioSourcesEffect.clear();
}

void SoundManager::OnScreenLoaded(const std::string& screenName) {
    // The manager outlives the screen, so a ring or call begun on the previous one would otherwise
    // carry on into the new one.
    StopPhone();
    StopCalling();
    CheckBackgroundMusic();
    if (screenName != "scene_Template" && screenName != "SoundEditor") return;
    StoryBook* book = Session::Current().globals.storyBook.get();
    StoryScene* scene = book ? book->GetCurrentScene() : nullptr;
    if (!scene) return;
    const std::string music = MusicForScene(scene->nameScene, scene->sound);
    SoundBackgroundSet(music);
    const std::string clip = GlobalVariables::projectName + "/Audio/" + music;
    // Any one of the three files is enough to avoid the report. A scene with an empty music name
    // is meant to have none and is not reported.
    if (!music.empty() && !Resources::Exists(clip, ".json") && !Resources::Exists(clip, ".ogg") &&
        !Resources::Exists(clip, ".wav"))
        ReportSceneFault("the music \"" + music + "\" of scene \"" + scene->nameScene +
                         "\" does not exist: add Audio/" + music + ".ogg and its descriptor Audio/" + music +
                         ".json, or name a clip of Audio/; the scene plays without music");
}

std::string SoundManager::MusicForScene(const std::string& sceneName, const std::string& sceneSound) {
    // A stored value wins even when it is empty; the scene's own music is used only when nothing
    // is stored under its name.
    if (auto stored = Prefs::TryGetString("backAudio_" + sceneName)) return *stored;
    return sceneSound;
}

void SoundManager::SoundOn() {
    // The flag has to change before CheckBackgroundMusic runs, because that call reads it to
    // enable or disable the music sources.
    soundOn = true;
    Prefs::SetInt("SoundOn", 1);
    Prefs::Save();
    CheckBackgroundMusic();
}

void SoundManager::SoundOff() {
    soundOn = false;
    Prefs::SetInt("SoundOn", 0);
    Prefs::Save();
    CheckBackgroundMusic();
}

void SoundManager::SoundSwitch() {
    if (soundOn) SoundOff();
    else SoundOn();
}

void SoundManager::CheckBackgroundMusic() {
    Node* canvas = Engine::Find("Canvas");
    // Music may sit on the canvas itself, on its "Panel" child, or on both, and each source
    // follows the switch. A screen without a canvas has nothing to adjust.
    if (!canvas) return;
    SetMusicEnabled(canvas->GetComponent<AudioSource>(), soundOn);
    if (Node* panel = canvas->FindChild("Panel")) SetMusicEnabled(panel->GetComponent<AudioSource>(), soundOn);
}

void SoundManager::SoundBackgroundSet(std::string sound) {
    AudioSource* music = CanvasMusic();
    if (!music) return;
    // A missing music file leaves the source without a clip: the screen is silent.
    if (!music->SetClip(GlobalVariables::projectName + "/Audio/" + sound)) music->player.clip.reset();
    PlayOnObject(music->GetNode());
}

void SoundManager::SoundBackgroundAction(std::string sound) {
    StoryBook* book = Session::Current().globals.storyBook.get();
    StoryScene* scene = book ? book->GetCurrentScene() : nullptr;
    // OnScreenLoaded reads this value back through MusicForScene, so the changed music returns
    // when the scene is loaded again. Without a current scene the music changes for now and
    // nothing is stored.
    if (scene) {
        // Saved with the scene's end (or the story left), as the scene's other values.
        Prefs::SetString("backAudio_" + scene->nameScene, sound);
    }
    SoundBackgroundSet(std::move(sound));
}

void SoundManager::PlayOnObject(Node* childSource) {
    AudioSource* source = childSource ? childSource->GetComponent<AudioSource>() : nullptr;
    if (source && soundOn) source->Play();
}

void SoundManager::SoundAction(std::string sound) {
    // The list only decides whether a log line is written; the effect is looked up and played
    // either way.
    if (!Quiet(sound, false)) Log::Info("Nema Dodatnih podesavanja za zvuk : " + sound);
    PlayOnObject(sound);
    ReportUnknownEffect(sound);
}

void SoundManager::SoundStopAction(std::string sound) {
    if (!Quiet(sound, true)) Log::Info("Nema Dodatnih podesavanja za zvuk : " + sound);
    StopOnObject(sound);
    ReportUnknownEffect(sound);
}

// A line's sound action naming an effect the screen has no source for.
void SoundManager::ReportUnknownEffect(const std::string& sound) {
    // Searches the same map as PlayOnObject and StopOnObject, so a name reported here is exactly
    // one they could not find.
    if (dicAudioSourcesEffect.find(sound) != dicAudioSourcesEffect.end()) return;
    ReportLineFault("unknown sound effect \"" + sound + "\": add Audio/Effects/" + sound +
                    ".ogg with its descriptor Audio/Effects/" + sound +
                    ".json, or name an effect of Audio/Effects; the line goes on without it");
}

void SoundManager::PlayOnObject(const std::string& effectName) {
    auto it = dicAudioSourcesEffect.find(effectName);
    // The lookup comes before the switch is tested, so an unknown name is logged even when the
    // sound is off.
    if (it == dicAudioSourcesEffect.end()) {
        Log::Error("Ne postoji akcija za SoundAction_" + effectName);
        return;
    }
    if (soundOn) it->second->Play();
}

void SoundManager::StopOnObject(const std::string& effectName) {
    auto it = dicAudioSourcesEffect.find(effectName);
    if (it == dicAudioSourcesEffect.end()) {
        Log::Error("Ne postoji akcija za SoundAction_" + effectName);
        return;
    }
    if (soundOn) it->second->Stop();
}

void SoundManager::StopAllEffect() {
    // Covers "0.Phone" and "0.Calling"; other effects in the map are not touched.
    StopPhone();
    StopCalling();
}

void SoundManager::ResetForTests() {
    // Forgets the survivor without destroying its node, so the next manager to awake becomes the
    // first one again. The stored "SoundOn" value is left as it is.
    soundOn = true;
    dicAudioSourcesEffect.clear();
    instance = nullptr;
    survivor = nullptr;
}

DOVRA_COMPONENT(SoundManager, "SoundManager")
    .Op("SoundOn", &SoundManager::SoundOn)
    .Op("SoundOff", &SoundManager::SoundOff)
    .Op("SoundSwitch", &SoundManager::SoundSwitch)
    .Op("SoundAction", &SoundManager::SoundAction)
    .Op("SoundStopAction", &SoundManager::SoundStopAction)
    .Op("SoundBackgroundSet", &SoundManager::SoundBackgroundSet)
    .Op("SoundBackgroundAction", &SoundManager::SoundBackgroundAction)
    .Op("StopAllEffect", &SoundManager::StopAllEffect)
    .Op("PlayPhone", &SoundManager::PlayPhone)
    .Op("StopPhone", &SoundManager::StopPhone)
    .Op("PlayCalling", &SoundManager::PlayCalling)
    .Op("StopCalling", &SoundManager::StopCalling)
    .Op("PlayPhoneSMS", &SoundManager::PlayPhoneSMS)
    .Op("StopPhoneSMS", &SoundManager::StopPhoneSMS)
    .Op("PlayPhotoCamera", &SoundManager::PlayPhotoCamera)
    .Op("StopPhotoCamera", &SoundManager::StopPhotoCamera)
    .Op("PlayPhoneEndCall", &SoundManager::PlayPhoneEndCall)
    .Op("StopPhoneEndCall", &SoundManager::StopPhoneEndCall)
    .Op("PlayClickInterface", &SoundManager::PlayClickInterface)
    .Op("PlayClickChoiceser", &SoundManager::PlayClickChoiceser)
    .Op("PlayClickNext", &SoundManager::PlayClickNext);

}  // namespace dovra
