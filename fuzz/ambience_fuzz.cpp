// The ambience sound file (the shipped one and the player's copy have one form): the reader,
// then what the sound editor would write read back, which must give the same entries.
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
    auto back = ReadAmbience(WriteAmbience(*read), again);
    if (!back || !again.empty() || back->sounds.size() != read->sounds.size()) abort();
    for (size_t i = 0; i < back->sounds.size(); ++i) {
        const auto& a = read->sounds[i];
        const auto& b = back->sounds[i];
        if (a.name != b.name || a.effects.size() != b.effects.size()) abort();
        for (size_t j = 0; j < a.effects.size(); ++j)
            if (a.effects[j].name != b.effects[j].name || a.effects[j].volume != b.effects[j].volume ||
                a.effects[j].repeatDelay != b.effects[j].repeatDelay)
                abort();
    }
    return 0;
}
