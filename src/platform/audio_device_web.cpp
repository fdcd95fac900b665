// The audio players made audible in the browser: each live player is a voice of the page's
// Web Audio graph (web/page.js), started, stopped, looped and set in volume as the players
// say. The page starts its audio on the first tap, as browsers ask.
#include <emscripten.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/audio.h"
#include "platform/audio_device.h"
#include "platform/resources.h"

namespace dovra {
namespace {

// The bodies are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, PageAudioPlay, (double id, const char* file, int loop, double volume), {
    dovraPage.audioPlay(id, UTF8ToString(file), loop != 0, volume);
});
EM_JS(void, PageAudioStop, (double id), { dovraPage.audioStop(id); });
EM_JS(void, PageAudioVolume, (double id, double volume), { dovraPage.audioVolume(id, volume); });
// clang-format on

struct Voice {
    int plays = 0;
    bool sounding = false;
    float volume = -1;
};

bool deviceOpen = false;
std::unordered_map<uint64_t, Voice> voices;  // by player id

// A descriptor names its sound file beside itself; a bare sound file is named from the root.
std::string SoundFile(const AudioClip& clip) {
    const auto& root = Resources::ContentRoot();
    std::filesystem::path beside = root / std::filesystem::path(clip.name).parent_path() / clip.file;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside.string();
    return (root / clip.file).string();
}

void Halt(uint64_t id, Voice& voice) {
    if (voice.sounding) PageAudioStop(static_cast<double>(id));
    voice.sounding = false;
}

}  // namespace

bool AudioDevice::Open(bool) {
    deviceOpen = true;
    return true;
}

const char* AudioDevice::OffReason() { return ""; }
void AudioDevice::SayOff() {}

void AudioDevice::Close() {
    for (auto& [id, voice] : voices) Halt(id, voice);
    voices.clear();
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
        float volume = std::clamp(player->volume, 0.f, 1.f);
        if (player->PlayCount() != voice.plays) {
            voice.plays = player->PlayCount();
            Halt(id, voice);
            PageAudioPlay(static_cast<double>(id), SoundFile(*player->clip).c_str(), player->loop, volume);
            voice.sounding = true;
            voice.volume = volume;
        } else if (voice.sounding && volume != voice.volume) {
            PageAudioVolume(static_cast<double>(id), volume);
            voice.volume = volume;
        }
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
