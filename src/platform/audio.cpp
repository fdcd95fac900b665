/*
 * Tracks playback as one clock per player: Play starts it, Advance moves it on and wraps or ends
 * it, while a shared list holds every living player.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>

namespace dovra {
namespace {
std::vector<AudioPlayer*> livePlayers;
int totalPlays = 0;
uint64_t nextId = 1;
}  // namespace

AudioPlayer::AudioPlayer() : id(nextId++) { livePlayers.push_back(this); }

// Playback state is not copied; the copy enters the list itself, under a new id.
AudioPlayer::AudioPlayer(const AudioPlayer& other)
    : clip(other.clip), volume(other.volume), loop(other.loop), enabled(other.enabled), id(nextId++) {
    livePlayers.push_back(this);
}

AudioPlayer& AudioPlayer::operator=(const AudioPlayer& other) {
    clip = other.clip;
    volume = other.volume;
    loop = other.loop;
    enabled = other.enabled;
    return *this;
}

AudioPlayer::~AudioPlayer() { std::erase(livePlayers, this); }

void AudioPlayer::Play() {
    if (!clip || !enabled) return;
    playing = true;
    time = 0;
    ++playCount;
    ++totalPlays;
}

void AudioPlayer::Stop() {
    playing = false;
    time = 0;
}

void AudioPlayer::Advance(float seconds) {
    if (!IsPlaying() || seconds <= 0) return;
    time += seconds;
    float length = clip->length;
    // Without a positive length Advance never ends the clip, and fmod below never gets a zero
    // divisor.
    if (length <= 0 || time < length) return;
    // Looping keeps the overshoot: length 2 and time 5 give 1.
    if (loop) time = std::fmod(time, length);
    else Stop();
}

const std::vector<AudioPlayer*>& AudioPlayer::Live() { return livePlayers; }
int AudioPlayer::TotalPlays() { return totalPlays; }
void AudioPlayer::ResetCounts() { totalPlays = 0; }

}  // namespace dovra
