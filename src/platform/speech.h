#pragma once
// Speech for self-voicing. In the program it is espeak-ng: a text is synthesized in the
// voice of a story language, then played through the sound card or written as a WAV file.
// In the web build the browser's speech synthesis speaks instead (speech_web.cpp).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dovra::speech {

// The voice that reads a story language ("_usa" -> "en-us", "_ar" -> "ar", "_ir" -> "fa");
// English for a suffix it does not know.
std::string VoiceOf(std::string_view languageSuffix);

struct Samples {
    std::vector<int16_t> mono;  // 16-bit, one channel
    int rate = 0;               // per second; 0 when nothing could be synthesized
};

// The text spoken in the voice of the language; empty samples (and one error line) when
// the synthesizer or the voice can't be had. Not in the web build.
Samples Synthesize(std::string_view text, std::string_view languageSuffix);
// What is left of `current` after `elapsed` seconds of it were played, a quarter second's
// pause, then `next`: the answers said after their question without cutting it off. Just
// `next` when `current` is over or of another rate.
Samples AfterWhatIsLeft(const Samples& current, double elapsed, Samples next);
// A 16-bit mono PCM WAV file, written whole.
bool WriteWav(const std::filesystem::path& file, const Samples& samples);

// Says the text aloud now, cutting off whatever was being said; with afterWhatIsSaid it
// is said once what is being said has been (a choice's answers after its question).
void Speak(std::string_view text, std::string_view languageSuffix, bool afterWhatIsSaid = false);
void StopSpeaking();

}  // namespace dovra::speech
