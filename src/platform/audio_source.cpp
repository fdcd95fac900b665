/*
 * Ties an audio player to a component's life: enabling may start it, each update moves it on and
 * disabling stops it. The clip comes by resource path, from SetClip while running or from
 * LoadContent when a screen is built. A static initializer registers the kind's operations and
 * fields, so bindings and content reach them by name.
 */
#include "platform/audio_source.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace dovra {

void AudioSource::OnEnable() {
    // Has to come before Play, which does nothing on a disabled player.
    player.enabled = true;
    if (playOnAwake) player.Play();
}

void AudioSource::OnDisable() {
    player.Stop();
    player.enabled = false;
}

void AudioSource::Update() { player.Advance(Time::unscaledDeltaTime); }

bool AudioSource::SetClip(std::string resourcePath) {
    // The old clip stops before it is replaced, so after a failed load the player is left stopped
    // and without a clip.
    player.Stop();
    player.clip = Resources::LoadAudioClip(resourcePath);
    if (!player.clip) {
        Log::Error((GetNode() ? GetNode()->Path() + ": " : std::string()) + "no audio clip \"" + resourcePath + "\"");
        return false;
    }
    return true;
}

void AudioSource::LoadContent(const Json& data, LoadContext& ctx) {
    if (!data.contains("clip")) return;
    if (!data["clip"].is_string()) {
        ctx.Error("AudioSource: \"clip\" is a resource path");
        return;
    }
    std::string path = data["clip"].get<std::string>();
    player.clip = Resources::LoadAudioClip(path);
    if (!player.clip) ctx.Error("no audio clip \"" + path + "\"");
}

namespace {
// The player's settings are fields of the source, so content and prefab copies set them.
template <typename F>
void AddPlayerField(ComponentKind& kind, const std::string& name, F AudioPlayer::*member) {
    // The accessor returns the address of the member inside this component's own player, so a
    // write through it changes the player directly.
    kind.fields.insert_or_assign(name, FieldInfo{name, detail::FieldTypeOf<F>(), [member](Component& c) -> void* {
                                                     return &(static_cast<AudioSource&>(c).player.*member);
                                                 }});
}

[[maybe_unused]] const bool registered = [] {
    RegisterKind<AudioSource>("AudioSource")
        .Op("Play", &AudioSource::Play)
        .Op("Stop", &AudioSource::Stop)
        .Op("SetClip", &AudioSource::SetClip)
        .Op("SetVolume", &AudioSource::SetVolume)
        .Op("SetLoop", &AudioSource::SetLoop)
        .Field("playOnAwake", &AudioSource::playOnAwake);
    ComponentKind& kind = ComponentRegistry::Add("AudioSource", typeid(AudioSource));
    // Volume and loop belong to the nested player, not to AudioSource, so they need an accessor of
    // their own.
    AddPlayerField(kind, "volume", &AudioPlayer::volume);
    AddPlayerField(kind, "loop", &AudioPlayer::loop);
    return true;
}();
}  // namespace

}  // namespace dovra
