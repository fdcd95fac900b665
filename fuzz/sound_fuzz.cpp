// A sound file: found as a clip the way the story names one, started, followed for a few
// frames and stopped through the mixer (SDL's disk driver writing to /dev/null, so no
// sound card is needed), short sounds decoded whole and long ones streamed. The mixer is
// opened once for the whole run (opening it costs more than most inputs); after each input
// its sounds are unloaded, so the next input's file is read afresh.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/audio.h"
#include "platform/audio_device.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool mixer = [] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        if (AudioDevice::Open(false)) return true;  // SDL's disk driver is there wherever SDL is
        std::fprintf(stderr, "sound_fuzz: no mixer (%s): nothing is fuzzed\n", AudioDevice::OffReason());
        return false;
    }();
    if (!mixer) return 0;
    fuzz::Start();
    fuzz::WriteContent("Dovra/Audio/Fuzz.ogg", fuzz::AsText(data, size));
    {
        AudioPlayer player;
        player.clip = Resources::LoadAudioClip("Dovra/Audio/Fuzz");
        player.loop = size % 2 == 0;
        player.Play();
        for (int frame = 0; frame < 3; ++frame) AudioDevice::Sync();
        player.Stop();
        AudioDevice::Sync();
    }
    AudioDevice::UnloadSounds();  // the decoded sound goes with it
    return 0;
}
