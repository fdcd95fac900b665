/*
 * Compares each live player with the voice remembered under its id and passes just the differences
 * to the output. Players gone from the live list are found by a second walk over the voices.
 */
#include "platform/audio_voices.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "platform/resources.h"

namespace dovra {

void VoiceFollower::Halt(VoiceOutput& out, uint64_t id, Voice& voice) {
    if (voice.sounding) out.Stop(id);
    voice.sounding = false;
}

void VoiceFollower::Sync(VoiceOutput& out) {
    std::unordered_set<uint64_t> live;
    for (AudioPlayer* player : AudioPlayer::Live()) {
        uint64_t id = player->Id();
        live.insert(id);
        Voice& voice = voices[id];
        if (!player->IsPlaying()) {
            Halt(out, id, voice);
            voice.plays = player->PlayCount();
            continue;
        }
        float volume = std::clamp(player->volume, 0.f, 1.f);
        // A count that went from 1 to 2 between two syncs means a new Play, even if the player
        // never looked stopped; the old voice is halted and the clip starts over.
        if (player->PlayCount() != voice.plays) {
            voice.plays = player->PlayCount();
            Halt(out, id, voice);
            voice.sounding = out.Start(id, SoundFile(*player->clip), player->loop, volume);
            voice.volume = volume;
        } else if (voice.sounding && volume != voice.volume) {
            out.SetVolume(id, volume);
            voice.volume = volume;
        }
    }
    for (auto it = voices.begin(); it != voices.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        Halt(out, it->first, it->second);
        it = voices.erase(it);
    }
}

void VoiceFollower::StopAll(VoiceOutput& out) {
    for (auto& [id, voice] : voices) Halt(out, id, voice);
    voices.clear();
}

// A clip named "ui/tap" with file "tap.ogg" is looked for as ui/tap.ogg under the root, then as
// tap.ogg in the root itself.
std::string SoundFile(const AudioClip& clip) {
    const auto& root = Resources::ContentRoot();
    std::filesystem::path beside = root / std::filesystem::path(clip.name).parent_path() / clip.file;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) return beside.string();
    return (root / clip.file).string();
}

}  // namespace dovra
