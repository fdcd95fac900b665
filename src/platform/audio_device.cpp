/*
 * Plays the live headless players through one SDL_mixer output. Once Open has succeeded, each Sync
 * gives the shared follower the mixer output, which turns its starts, stops and volume changes
 * into calls on mixer channels. Sound files are loaded on first use and kept until Close. While
 * the device is closed, Sync and Close do nothing, so a caller need not ask first.
 */
#include "platform/audio_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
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
bool toldOff = false;
std::string offReason;
std::unordered_map<std::string, Mix_Chunk*> chunks;  // by sound file; nullptr: unreadable

// The sound libraries below SDL (ALSA in particular) print their own complaints on stderr
// while devices are probed; the one line that matters is ours.
class QuietStderr {
public:
    // Flushing first sends text already buffered to the real stderr; the duplicate descriptor
    // keeps that stream reachable for the destructor.
    QuietStderr() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        // Text buffered during the probe has to go to /dev/null before the real stderr is put
        // back, or it would show up after all.
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

// Stores the reason before SayOff prints it. The result is false in every case, so Open can return
// it directly.
bool Off(std::string why, bool say) {
    offReason = std::move(why);
    if (say) AudioDevice::SayOff();
    return false;
}

Mix_Chunk* ChunkFor(const std::string& file) {
    auto it = chunks.find(file);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) Log::Error("Sound file \"" + file + "\" can't be played: " + Mix_GetError());
    // A failed load is kept as nullptr too, so a bad file is logged once and not read again until
    // Close empties the map.
    chunks.emplace(file, chunk);
    return chunk;
}

// Volume 0.5 gives 64, as MIX_MAX_VOLUME is 128. The follower has already clamped the volume to
// 0..1.
int MixerVolume(float volume) { return static_cast<int>(volume * MIX_MAX_VOLUME); }

// Each voice is a mixer channel. A channel whose one-shot sound ended can be taken by
// another voice, so a voice only touches a channel it still owns.
class MixerOutput : public VoiceOutput {
public:
    bool Start(uint64_t id, const std::string& file, bool loop, float volume) override {
        Mix_Chunk* chunk = ChunkFor(file);
        if (!chunk) return false;
        // Channel -1 asks for the first free one; a loop count of -1 repeats without end and 0
        // plays once.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return false;
        channelOf[id] = channel;
        // Overwriting the owner is what makes a later Stop or SetVolume from the channel's
        // previous voice leave this sound alone.
        owner[channel] = id;
        Mix_Volume(channel, MixerVolume(volume));
        return true;
    }
    void Stop(uint64_t id) override {
        auto it = channelOf.find(id);
        if (it == channelOf.end()) return;
        if (owner[it->second] == id) {
            Mix_HaltChannel(it->second);
            owner[it->second] = 0;
        }
        channelOf.erase(it);
    }
    void SetVolume(uint64_t id, float volume) override {
        auto it = channelOf.find(id);
        if (it != channelOf.end() && owner[it->second] == id) Mix_Volume(it->second, MixerVolume(volume));
    }

private:
    std::unordered_map<uint64_t, int> channelOf;  // by player id
    std::vector<uint64_t> owner = std::vector<uint64_t>(kChannels, 0);
};

MixerOutput mixer;
VoiceFollower follower;
}  // namespace

void AudioDevice::SayOff() {
    if (toldOff || deviceOpen) return;
    toldOff = true;
    std::cerr << "dovra: sound is off (" << offReason << ")\n";
}

const char* AudioDevice::OffReason() { return offReason.c_str(); }

bool AudioDevice::Open(bool sayOff) {
    if (deviceOpen) return true;
    // SDL's dummy driver would "play" into nothing: it means no sound card.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string(driver) == "dummy") return Off("SDL_AUDIODRIVER=dummy", sayOff);
    std::string why;
    {
        // The guard's block ends before Off is called, so our own line reaches the real stderr.
        QuietStderr quiet;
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
    }
    if (!why.empty()) return Off(why, sayOff);
    Mix_AllocateChannels(kChannels);
    deviceOpen = true;
    return true;
}

void AudioDevice::Close() {
    if (!deviceOpen) return;
    follower.StopAll(mixer);
    // Channels must be silent before the chunks are freed, since a playing channel reads its
    // chunk's samples.
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    chunks.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

bool AudioDevice::IsOpen() { return deviceOpen; }

void AudioDevice::Sync() {
    if (deviceOpen) follower.Sync(mixer);
}

}  // namespace dovra
