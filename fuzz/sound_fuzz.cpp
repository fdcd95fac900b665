// A sound file: found as a clip the way the story names one, started, followed for a few
// frames and stopped through the mixer (SDL's disk driver writing to /dev/null, so no
// sound card is needed), short sounds decoded whole and long ones streamed.
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/audio.h"
#include "platform/audio_device.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool environment = [] {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        return true;
    }();
    (void)environment;
    fuzz::Start();
    fuzz::WriteContent("Dovra/Audio/Fuzz.ogg", fuzz::AsText(data, size));
    if (!AudioDevice::Open(false)) {  // SDL's disk driver is there wherever SDL is
        static bool told = false;
        if (!told) std::fprintf(stderr, "sound_fuzz: no mixer (%s): nothing is fuzzed\n", AudioDevice::OffReason());
        told = true;
        return 0;
    }
    {
        AudioPlayer player;
        player.clip = Resources::LoadAudioClip("Dovra/Audio/Fuzz");
        player.loop = size % 2 == 0;
        player.Play();
        for (int frame = 0; frame < 3; ++frame) AudioDevice::Sync();
        player.Stop();
        AudioDevice::Sync();
    }
    AudioDevice::Close();  // the decoded sound goes with it
    return 0;
}
