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
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_voices.h"
#include "platform/log.h"

namespace dovra {
namespace {
// Both the number of channels Open asks the mixer for and the size of the owner table, so a
// channel number can index that table.
constexpr int kChannels = 32;

bool deviceOpen = false;
std::atomic<bool> toldOff{false};  // the probe may say it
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

// SDL2_mixer, loaded by the probe: linked in, it and its decoders' libraries were a good
// part of every start's dynamic loading, sound card or not.
struct Mixer {
    decltype(&Mix_Init) Init;
    decltype(&Mix_Quit) Quit;
    decltype(&Mix_OpenAudio) OpenAudio;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_LoadMUS) LoadMUS;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_MusicDuration) MusicDuration;
    decltype(&Mix_FreeMusic) FreeMusic;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_PlayMusic) PlayMusic;
    decltype(&Mix_PlayingMusic) PlayingMusic;
    decltype(&Mix_HaltMusic) HaltMusic;
    decltype(&Mix_VolumeMusic) VolumeMusic;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_Volume) Volume;
};
Mixer mix;

// Empty when the library and every function were found, else why not.
std::string LoadMixer() {
    constexpr const char* kLibrary = "libSDL2_mixer-2.0.so.0";
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::string("can't load ") + kLibrary + " (" + dlerror() + ")";
    std::string missing;
    auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        if (!function && missing.empty()) missing = std::string(kLibrary) + " has no " + name;
    };
    find(mix.Init, "Mix_Init");
    find(mix.Quit, "Mix_Quit");
    find(mix.OpenAudio, "Mix_OpenAudio");
    find(mix.CloseAudio, "Mix_CloseAudio");
    find(mix.AllocateChannels, "Mix_AllocateChannels");
    find(mix.LoadMUS, "Mix_LoadMUS");
    find(mix.LoadWAV_RW, "Mix_LoadWAV_RW");
    find(mix.MusicDuration, "Mix_MusicDuration");
    find(mix.FreeMusic, "Mix_FreeMusic");
    find(mix.FreeChunk, "Mix_FreeChunk");
    find(mix.PlayMusic, "Mix_PlayMusic");
    find(mix.PlayingMusic, "Mix_PlayingMusic");
    find(mix.HaltMusic, "Mix_HaltMusic");
    find(mix.VolumeMusic, "Mix_VolumeMusic");
    find(mix.PlayChannelTimed, "Mix_PlayChannelTimed");
    find(mix.HaltChannel, "Mix_HaltChannel");
    find(mix.Volume, "Mix_Volume");
    return missing;
}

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

// Stores the reason before SayOff prints it. The result is false in every case, so Open can return
// it directly.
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
    sound.music = mix.LoadMUS(file.c_str());
    if (sound.music) {
        double seconds = mix.MusicDuration(sound.music);
        if (seconds >= 0 && seconds <= kLongestDecodedSeconds) {
            mix.FreeMusic(sound.music);
            sound.music = nullptr;
            sound.chunk = mix.LoadWAV_RW(SDL_RWFromFile(file.c_str(), "rb"), 1);
        }
    }
    if (!sound.chunk && !sound.music) Log::Error("Sound file \"" + file + "\" can't be played: " + Mix_GetError());
    return sounds.emplace(file, sound).first->second;
}

// Volume 0.5 gives 64, as MIX_MAX_VOLUME is 128. The follower has already clamped the volume to
// 0..1.
int MixerVolume(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME); }

// Each short voice is a mixer channel. A channel whose one-shot sound ended can be taken by
// another voice, so a voice only touches a channel it still owns. A long sound plays on the
// mixer's one stream: the latest long sound started has it.
class MixerOutput : public VoiceOutput {
public:
    bool Start(uint64_t id, const std::string& file, bool loop, float volume) override {
        const Sound& sound = SoundFor(file);
        if (sound.music) {
            if (streamOwner && mix.PlayingMusic())
                Log::Info("One long sound plays at a time: \"" + file + "\" takes the place of the one playing");
            if (mix.PlayMusic(sound.music, loop ? -1 : 1) != 0) return false;
            streamOwner = id;
            mix.VolumeMusic(MixerVolume(volume));
            return true;
        }
        if (!sound.chunk) return false;
        int channel = mix.PlayChannelTimed(-1, sound.chunk, loop ? -1 : 0, -1);
        if (channel < 0 || channel >= kChannels) return false;
        channelOf[id] = channel;
        owner[channel] = id;
        mix.Volume(channel, MixerVolume(volume));
        return true;
    }
    void Stop(uint64_t id) override {
        if (id == streamOwner) {
            mix.HaltMusic();
            streamOwner = 0;
            return;
        }
        auto it = channelOf.find(id);
        if (it == channelOf.end()) return;
        if (owner[it->second] == id) {
            mix.HaltChannel(it->second);
            owner[it->second] = 0;
        }
        channelOf.erase(it);
    }
    void SetVolume(uint64_t id, float volume) override {
        if (id == streamOwner) mix.VolumeMusic(MixerVolume(volume));
        auto it = channelOf.find(id);
        if (it != channelOf.end() && owner[it->second] == id) mix.Volume(it->second, MixerVolume(volume));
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
    if (deviceOpen || toldOff.exchange(true)) return;
    std::cerr << "dovra: sound is off (" + offReason + ")\n";
}

const char* AudioDevice::OffReason() { return offReason.c_str(); }

namespace {
// Opens the sound card: sets deviceOpen, or offReason.
void OpenNow() {
    static const std::string mixerMissing = LoadMixer();
    QuietAlsa();
    std::string why;
    if (!mixerMissing.empty()) {
        why = "no sound library: " + mixerMissing;
    } else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio device: ") + SDL_GetError();
    } else {
        mix.Init(MIX_INIT_OGG);
        if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            why = std::string("no audio device: ") + Mix_GetError();
            mix.Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    if (why.empty()) {
        mix.AllocateChannels(kChannels);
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
    // The probe says a missing device itself: a short run may end before it is asked.
    probe = std::jthread([sayOff] {
        OpenNow();
        if (sayOff && !deviceOpen && !toldOff.exchange(true))
            std::cerr << "dovra: sound is off (" + offReason + ")\n";
        probed.store(true, std::memory_order_release);
        SDL_TLSCleanup();  // what SDL kept for this thread (its last error) goes with it
    });
    return false;
}

void AudioDevice::UnloadSounds() {
    TakeProbe(false);
    if (!deviceOpen) return;
    follower.StopAll(mixer);
    mix.HaltChannel(-1);
    mix.HaltMusic();
    for (auto& [file, sound] : sounds) {
        if (sound.chunk) mix.FreeChunk(sound.chunk);
        if (sound.music) mix.FreeMusic(sound.music);
    }
    sounds.clear();
}

void AudioDevice::Close() {
    TakeProbe(true);
    if (!deviceOpen) return;
    UnloadSounds();
    mix.CloseAudio();
    mix.Quit();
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
