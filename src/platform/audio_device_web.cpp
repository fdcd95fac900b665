// The audio players made audible in the browser: each live player is a voice of the page's
// Web Audio graph (web/page.js), started, stopped, looped and set in volume as the players
// say. The page starts its audio on the first tap, as browsers ask.
#include <emscripten.h>

#include <string>

#include "platform/audio_device.h"
#include "platform/audio_voices.h"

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

class PageOutput : public VoiceOutput {
public:
    bool Start(uint64_t id, const std::string& file, bool loop, float volume) override {
        PageAudioPlay(static_cast<double>(id), file.c_str(), loop, volume);
        return true;
    }
    void Stop(uint64_t id) override { PageAudioStop(static_cast<double>(id)); }
    void SetVolume(uint64_t id, float volume) override { PageAudioVolume(static_cast<double>(id), volume); }
};

bool deviceOpen = false;
PageOutput page;
VoiceFollower follower;

}  // namespace

bool AudioDevice::Open(bool) {
    deviceOpen = true;
    return true;
}

void AudioDevice::WaitUntilProbed() {}
const char* AudioDevice::OffReason() { return ""; }
void AudioDevice::SayOff() {}

// The page keeps its decoded files for the visit (web/page.js): only the sounds stop.
void AudioDevice::UnloadSounds() { follower.StopAll(page); }

void AudioDevice::Close() {
    UnloadSounds();
    deviceOpen = false;
}

bool AudioDevice::IsOpen() { return deviceOpen; }

void AudioDevice::Sync() {
    if (deviceOpen) follower.Sync(page);
}

}  // namespace dovra
