#pragma once
// A headless audio player: it holds a clip and the playing state a sound back end or a
// front end reads to make it audible. Every live player is listed in Live().
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/resources.h"

namespace dovra {

class AudioPlayer {
public:
    AudioPlayer();
    AudioPlayer(const AudioPlayer& other);
    // Copies take the settings (clip, volume, loop, enabled), not the playing state.
    AudioPlayer& operator=(const AudioPlayer& other);
    ~AudioPlayer();

    std::optional<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    // A disabled player is silent and can't start; enabling it again lets a started clip
    // play on.
    bool enabled = true;

    // Starts the clip from its beginning. Does nothing without a clip or while disabled.
    void Play();
    void Stop();
    bool IsPlaying() const { return playing && enabled; }
    float Time() const { return time; }
    int PlayCount() const { return playCount; }

    // Moves playback on by `seconds`: a clip of known length that doesn't loop stops at its end.
    void Advance(float seconds);

    // Unique for the run: a sound back end tells players apart by it.
    uint64_t Id() const { return id; }

    static const std::vector<AudioPlayer*>& Live();
    // Plays started on any player since the last ResetCounts.
    static int TotalPlays();
    static void ResetCounts();

private:
    uint64_t id;
    bool playing = false;
    float time = 0;
    int playCount = 0;
};

}  // namespace dovra
