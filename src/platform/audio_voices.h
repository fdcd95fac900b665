#pragma once
// What the sound back ends share: the loop that follows every live player (starts, stops,
// loops, volumes) and how a clip names its sound file. A back end says only how one voice
// is started, stopped and set in volume.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/audio.h"

namespace dovra {

class VoiceOutput {
public:
    virtual ~VoiceOutput() = default;
    // False when the sound could not be started (unreadable file, no free channel).
    virtual bool Start(uint64_t id, const std::string& file, bool loop, float volume) = 0;
    virtual void Stop(uint64_t id) = 0;
    virtual void SetVolume(uint64_t id, float volume) = 0;
};

class VoiceFollower {
public:
    // Called once a frame: a player started again (its play count moved) restarts its voice,
    // a stopped or gone player's voice stops, a changed volume is passed on.
    void Sync(VoiceOutput& out);
    void StopAll(VoiceOutput& out);

private:
    struct Voice {
        int plays = 0;
        bool sounding = false;
        float volume = -1;
    };
    void Halt(VoiceOutput& out, uint64_t id, Voice& voice);
    std::unordered_map<uint64_t, Voice> voices;  // by player id
};

// A descriptor names its sound file beside itself; a bare sound file is named from the root.
std::string SoundFile(const AudioClip& clip);

}  // namespace dovra
