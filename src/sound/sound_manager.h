#pragma once
// The one sound service of the app: the player's sound switch, short effects by name, and
// each screen's background music (the story screen takes the scene's music, or the one
// stored for that scene). The first manager created survives screen changes; a later one
// removes itself at once.
#include <string>

#include "platform/component.h"
#include "platform/ordered_map.h"

namespace dovra {

class AudioSource;

class SoundManager : public Component {
public:
    static bool soundOn;
    // The effect players of the surviving manager, keyed by the name of the clip each holds.
    static OrderedMap<std::string, AudioSource*> dicAudioSourcesEffect;
    static SoundManager* instance;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    static void SoundOn();
    static void SoundOff();
    static void SoundSwitch();
    static void CheckBackgroundMusic();
    static void SoundBackgroundSet(std::string sound);
    static void SoundBackgroundAction(std::string sound);
    static void PlayOnObject(Node* childSource);
    static void SoundAction(std::string sound);
    static void SoundStopAction(std::string sound);
    static void PlayOnObject(const std::string& effectName);
    static void StopOnObject(const std::string& effectName);
    static void ReportUnknownEffect(const std::string& effectName);
    static void StopAllEffect();

    static void PlayPhone() { PlayOnObject("0.Phone"); }
    static void StopPhone() { StopOnObject("0.Phone"); }
    static void PlayCalling() { PlayOnObject("0.Calling"); }
    static void StopCalling() { StopOnObject("0.Calling"); }
    static void PlayPhoneSMS() { PlayOnObject("0.PhoneSMS"); }
    static void StopPhoneSMS() { StopOnObject("0.PhoneSMS"); }
    static void PlayPhotoCamera() { PlayOnObject("0.PhotoCamera"); }
    static void StopPhotoCamera() { StopOnObject("0.PhotoCamera"); }
    static void PlayPhoneEndCall() { PlayOnObject("0.PhoneEndCall"); }
    static void StopPhoneEndCall() { StopOnObject("0.PhoneEndCall"); }
    static void PlayClickInterface() { PlayOnObject("0.ClickInterface"); }
    static void StopClickInterface() { StopOnObject("0.ClickInterface"); }
    static void PlayClickChoiceser() { PlayOnObject("0.ClickChoiser"); }
    static void StopClickChoiceser() { StopOnObject("0.ClickChoiser"); }
    static void PlayClickNext() { PlayOnObject("0.ClickNext"); }
    static void StopClickNext() { StopOnObject("0.ClickNext"); }

    // The music a story scene plays: the one stored under "backAudio_" + scene, else its own.
    static std::string MusicForScene(const std::string& sceneName, const std::string& sceneSound);

    static void ResetForTests();

private:
    void OnScreenLoaded(const std::string& screenName);
    int screenListener = -1;
};

}  // namespace dovra
