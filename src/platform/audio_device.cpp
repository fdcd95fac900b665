#include "platform/audio_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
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

bool deviceOpen = false;
bool toldOff = false;
std::string offReason;
std::unordered_map<std::string, Mix_Chunk*> chunks;  // by sound file; nullptr: unreadable
std::unordered_map<uint64_t, Voice> voices;          // by player id
std::vector<uint64_t> channelOwner(kChannels, 0);

// The sound libraries below SDL (ALSA in particular) print their own complaints on stderr
// while devices are probed; the one line that matters is ours.
class QuietStderr {
public:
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

bool Off(std::string why, bool say) {
    offReason = std::move(why);
    if (say) AudioDevice::SayOff();
    return false;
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
    Mix_HaltChannel(-1);
    for (auto& [file, chunk] : chunks)
        if (chunk) Mix_FreeChunk(chunk);
    chunks.clear();
    voices.clear();
    std::fill(channelOwner.begin(), channelOwner.end(), 0);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceOpen = false;
}

bool AudioDevice::IsOpen() { return deviceOpen; }

void AudioDevice::Sync() {
    if (!deviceOpen) return;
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
