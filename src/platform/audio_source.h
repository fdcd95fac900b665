#pragma once
// A sound on a screen object: an AudioPlayer that lives and stops with its component.
#include <string>

#include "platform/audio.h"
#include "platform/component.h"
#include "platform/screen_loader.h"

namespace dovra {

class AudioSource : public Component, public ContentLoadable {
public:
    AudioPlayer player;
    bool playOnAwake = false;  // starts playing whenever it becomes active

    void OnEnable() override;
    void OnDisable() override;  // an inactive source is silent and stopped
    void Update() override;     // playback runs in real time, whatever the time scale

    // By resource path; an unknown clip leaves none and logs an error line. False then.
    bool SetClip(std::string resourcePath);
    void Play() { player.Play(); }
    void Stop() { player.Stop(); }
    bool IsPlaying() const { return player.IsPlaying(); }
    void SetVolume(float v) { player.volume = v; }
    float Volume() const { return player.volume; }
    void SetLoop(bool on) { player.loop = on; }
    void LoadContent(const Json& data, LoadContext& ctx) override;  // "clip": resource path
    std::string ClipName() const { return player.clip ? player.clip->name : std::string(); }
};

}  // namespace dovra
