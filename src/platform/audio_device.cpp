#include "platform/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace dovra {
namespace {
constexpr int kChannels = 32;

struct Voice {
    int channel = -1;
    int plays = 0;
};

bool open = false;
bool toldOff = false;
std::unordered_map<std::string, Mix_Chunk*> chunks;  // by sound file; nullptr: unreadable
std::unordered_map<uint64_t, Voice> voices;          // by player id
std::vector<uint64_t> channelOwner(kChannels, 0);

void SayOff(const std::string& why) {
    if (toldOff) return;
    toldOff = true;
    std::cerr << "dovra: sound is off (" << why << ")\n";
}

// A descriptor names its sound file beside itself; a bare sound file is named from the root.
std::filesystem::path SoundFile(const AudioClip& clip) {
    const auto& root = Resources::ContentRoot();
    std::filesystem::path beside = root / std::filesystem::path(clip.name).parent_path() / clip.file;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside;
    return root / clip.file;
}

Mix_Chunk* ChunkFor(const AudioClip& clip) {
    std::string file = SoundFile(clip).string();
    auto it = chunks.find(file);
    if (it != chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) Log::Error("Sound file \"" + file + "\" can't be played: " + Mix_GetError());
    chunks.emplace(file, chunk);
    return chunk;
}

void Halt(uint64_t id, Voice& voice) {
    if (voice.channel >= 0 && channelOwner[voice.channel] == id) {
        Mix_HaltChannel(voice.channel);
        channelOwner[voice.channel] = 0;
    }
    voice.channel = -1;
}
}  // namespace

bool AudioDevice::Open() {
    if (open) return true;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::string(driver) == "dummy") {
        SayOff("SDL_AUDIODRIVER=dummy");
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SayOff(std::string("no audio device: ") + SDL_GetError());
        return false;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SayOff(std::string("no audio device: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open = true;
    return true;
}

void AudioDevice::Close() {
    if (!open) return;
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    chunks.clear();
    voices.clear();
    std::fill(channelOwner.begin(), channelOwner.end(), 0);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open = false;
}

bool AudioDevice::IsOpen() { return open; }

void AudioDevice::Sync() {
    if (!open) return;
    std::unordered_set<uint64_t> live;
    for (AudioPlayer* player : AudioPlayer::Live()) {
        uint64_t id = player->Id();
        live.insert(id);
        Voice& voice = voices[id];
        if (!player->IsPlaying()) {
            Halt(id, voice);
            voice.plays = player->PlayCount();
            continue;
        }
        if (player->PlayCount() != voice.plays) {
            voice.plays = player->PlayCount();
            Halt(id, voice);
            if (Mix_Chunk* chunk = ChunkFor(*player->clip)) {
                int channel = Mix_PlayChannel(-1, chunk, player->loop ? -1 : 0);
                if (channel >= 0 && channel < kChannels) {
                    voice.channel = channel;
                    channelOwner[channel] = id;
                }
            }
        }
        if (voice.channel >= 0 && channelOwner[voice.channel] == id)
            Mix_Volume(voice.channel, static_cast<int>(std::clamp(player->volume, 0.f, 1.f) * MIX_MAX_VOLUME));
    }
    for (auto it = voices.begin(); it != voices.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        Halt(it->first, it->second);
        it = voices.erase(it);
    }
}

}  // namespace dovra
