#include "platform/audio_device.h"

#include <dlfcn.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_voices.h"
#include "platform/log.h"

namespace dovra {
namespace {
constexpr int kChannels = 32;

bool deviceOpen = false;
bool toldOff = false;
std::string offReason;
// The device is opened beside the main thread (SDL's probe of the sound servers can take
// 100 ms): the story starts at once, silent until the device is there. `probed` is set by
// the probe when it has set `deviceOpen` or `offReason`; the main thread reads them after.
std::jthread probe;
std::atomic<bool> probed{false};
bool sayWhenProbed = false;

// Takes the probe's result once it has one (or, with `wait`, once it ends).
void TakeProbe(bool wait) {
    if (!probe.joinable() || (!wait && !probed.load(std::memory_order_acquire))) return;
    probe.join();
    if (!deviceOpen && sayWhenProbed) AudioDevice::SayOff();
}
// A sound up to this long is decoded whole into memory; a longer one is streamed from its
// file as it plays, so a long file costs a buffer, not its whole length decoded.
constexpr double kLongestDecodedSeconds = 15;

// A sound file ready to play: decoded whole (chunk) or opened for streaming (music). Both
// null: unreadable.
struct Sound {
    Mix_Chunk* chunk = nullptr;
    Mix_Music* music = nullptr;
};
std::unordered_map<std::string, Sound> sounds;  // by sound file

// ALSA prints its own complaints on stderr while devices are probed; the one line that
// matters is ours. Its handler is silenced where SDL loaded it (no fd tricks: the probe runs
// beside the main thread, whose own lines must get through).
void Silent(const char*, int, const char*, int, const char*, ...) {}
void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"))) set(Silent);
}

bool Off(std::string why, bool say) {
    offReason = std::move(why);
    if (say) AudioDevice::SayOff();
    return false;
}

// The length comes from the file's headers (opening it for streaming decodes nothing); a
// sound whose length can't be told is streamed too.
const Sound& SoundFor(const std::string& file) {
    auto it = sounds.find(file);
    if (it != sounds.end()) return it->second;
    Sound sound;
    sound.music = Mix_LoadMUS(file.c_str());
    if (sound.music) {
        double seconds = Mix_MusicDuration(sound.music);
        if (seconds >= 0 && seconds <= kLongestDecodedSeconds) {
            Mix_FreeMusic(sound.music);
            sound.music = nullptr;
            sound.chunk = Mix_LoadWAV(file.c_str());
        }
    }
    if (!sound.chunk && !sound.music) Log::Error("Sound file \"" + file + "\" can't be played: " + Mix_GetError());
    return sounds.emplace(file, sound).first->second;
}

int MixerVolume(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME); }

// Each short voice is a mixer channel. A channel whose one-shot sound ended can be taken by
// another voice, so a voice only touches a channel it still owns. A long sound plays on the
// mixer's one stream: the latest long sound started has it.
class MixerOutput : public VoiceOutput {
public:
    bool Start(uint64_t id, const std::string& file, bool loop, float volume) override {
        const Sound& sound = SoundFor(file);
        if (sound.music) {
            if (streamOwner && Mix_PlayingMusic())
                Log::Info("One long sound plays at a time: \"" + file + "\" takes the place of the one playing");
            if (Mix_PlayMusic(sound.music, loop ? -1 : 1) != 0) return false;
            streamOwner = id;
            Mix_VolumeMusic(MixerVolume(volume));
            return true;
        }
        if (!sound.chunk) return false;
        int channel = Mix_PlayChannel(-1, sound.chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return false;
        channelOf[id] = channel;
        owner[channel] = id;
        Mix_Volume(channel, MixerVolume(volume));
        return true;
    }
    void Stop(uint64_t id) override {
        if (id == streamOwner) {
            Mix_HaltMusic();
            streamOwner = 0;
            return;
        }
        auto it = channelOf.find(id);
        if (it == channelOf.end()) return;
        if (owner[it->second] == id) {
            Mix_HaltChannel(it->second);
            owner[it->second] = 0;
        }
        channelOf.erase(it);
    }
    void SetVolume(uint64_t id, float volume) override {
        if (id == streamOwner) Mix_VolumeMusic(MixerVolume(volume));
        auto it = channelOf.find(id);
        if (it != channelOf.end() && owner[it->second] == id) Mix_Volume(it->second, MixerVolume(volume));
    }

private:
    std::unordered_map<uint64_t, int> channelOf;  // by player id
    std::vector<uint64_t> owner = std::vector<uint64_t>(kChannels, 0);
    uint64_t streamOwner = 0;  // the player id whose long sound has the stream
};

MixerOutput mixer;
VoiceFollower follower;
}  // namespace

void AudioDevice::SayOff() {
    TakeProbe(true);
    if (toldOff || deviceOpen) return;
    toldOff = true;
    std::cerr << "dovra: sound is off (" << offReason << ")\n";
}

const char* AudioDevice::OffReason() { return offReason.c_str(); }

namespace {
// Opens the sound card: sets deviceOpen, or offReason.
void OpenNow() {
    QuietAlsa();
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio device: ") + SDL_GetError();
    } else {
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            why = std::string("no audio device: ") + Mix_GetError();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (why.empty()) {
        Mix_AllocateChannels(kChannels);
        deviceOpen = true;
    } else {
        offReason = why;
    }
}
}  // namespace

bool AudioDevice::Open(bool sayOff) {
    TakeProbe(false);
    if (deviceOpen) return true;
    if (probe.joinable()) {
        sayWhenProbed |= sayOff;
        return false;
    }
    // SDL's dummy driver would "play" into nothing: it means no sound card.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string(driver) == "dummy") return Off("SDL_AUDIODRIVER=dummy", sayOff);
    sayWhenProbed = sayOff;
    probed = false;
    probe = std::jthread([] {
        OpenNow();
        probed.store(true, std::memory_order_release);
    });
    return false;
}

void AudioDevice::UnloadSounds() {
    TakeProbe(false);
    if (!deviceOpen) return;
    follower.StopAll(mixer);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, sound] : sounds) {
        if (sound.chunk) Mix_FreeChunk(sound.chunk);
        if (sound.music) Mix_FreeMusic(sound.music);
    }
    sounds.clear();
}

void AudioDevice::Close() {
    TakeProbe(true);
    if (!deviceOpen) return;
    UnloadSounds();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

void AudioDevice::WaitUntilProbed() { TakeProbe(true); }

bool AudioDevice::IsOpen() {
    TakeProbe(false);
    return deviceOpen;
}

void AudioDevice::Sync() {
    TakeProbe(false);
    if (deviceOpen) follower.Sync(mixer);
}

}  // namespace dovra
