// The ambience sound file (the shipped one and the player's copy have one form): the reader,
// then what the sound editor would write read back, which must give the same entries (the
// writer keeps volumes to four decimals) and, written again, the same text.
#include <cmath>

#include "fuzz_support.h"
#include "story/ambience.h"

using namespace dovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Start();
    std::vector<std::string> problems;
    auto read = ReadAmbience(fuzz::AsText(data, size), problems);
    if (!read) return 0;
    for (const auto& sound : read->sounds)
        for (const auto& effect : sound.effects)
            if (!(effect.volume >= 0 && effect.volume <= 1) || effect.startDelay < 0 || effect.repeatDelay < 0) abort();
    std::vector<std::string> again;
    std::string written = WriteAmbience(*read);
    auto back = ReadAmbience(written, again);
    if (!back || !again.empty() || back->sounds.size() != read->sounds.size()) abort();
    for (size_t i = 0; i < back->sounds.size(); ++i) {
        const auto& a = read->sounds[i];
        const auto& b = back->sounds[i];
        if (a.name != b.name || a.effects.size() != b.effects.size()) abort();
        for (size_t j = 0; j < a.effects.size(); ++j)
            if (a.effects[j].name != b.effects[j].name || std::fabs(a.effects[j].volume - b.effects[j].volume) > 5.1e-5f ||
                a.effects[j].startDelay != b.effects[j].startDelay || a.effects[j].repeatDelay != b.effects[j].repeatDelay)
                abort();
    }
    if (WriteAmbience(*back) != written) abort();
    return 0;
}
