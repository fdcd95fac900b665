/*
 * Synthesizes text with espeak-ng, writes the samples as a WAV file into a temporary folder of
 * this process and plays that file. Speak drives the path: Synthesize collects the samples,
 * AfterWhatIsLeft may put the unplayed rest of the last utterance before them, WriteWav stores
 * them and the player takes over. The collecting pointer and the one SpokenFiles object are shared
 * without a lock, so calls must come one at a time.
 */
#include "platform/speech.h"

#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/log.h"

namespace dovra::speech {

namespace {

struct VoiceEntry {
    std::string_view suffix, voice;
};
constexpr VoiceEntry kVoices[] = {
    {"_usa", "en-us"}, {"_eng", "en"},    {"_srb", "sr"},  {"_ru", "ru"},   {"_fr", "fr"},
    {"_de", "de"},     {"_es", "es"},     {"_pt", "pt"},   {"_ita", "it"},  {"_tr", "tr"},
    {"_pl", "pl"},     {"_el", "el"},     {"_hols", "nl"}, {"_br", "pt-br"}, {"_ar", "ar"},
    {"_ir", "fa"},     {"_ja", "ja"},     {"_id", "id"},   {"_ko", "ko"},   {"_ch", "cmn"},
};

// espeak-ng hands its samples to one callback; the synthesis in progress collects them here.
std::vector<int16_t>* collecting = nullptr;

int Collect(short* wav, int count, espeak_EVENT*) {
    if (collecting && wav && count > 0) collecting->insert(collecting->end(), wav, wav + count);
    return 0;  // go on
}

// The synthesizer, started on first use: its sample rate, or 0 when it can't be started.
int Rate() {
    // The lambda runs once, so a failed start is remembered too: it is logged once and not tried
    // again.
    static const int rate = [] {
        const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        if (r <= 0) {
            Log::Error("Speech: espeak-ng can't be started (is espeak-ng-data installed?)");
            return 0;
        }
        espeak_SetSynthCallback(Collect);
        return r;
    }();
    return rate;
}

// Appends the lowest byte first, as WAV wants: 16 in four bytes goes out as 10 00 00 00.
void PutLE(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Where the utterances said aloud are kept while they play; gone when the program ends.
struct SpokenFiles {
    std::filesystem::path folder;
    AudioPlayer player;
    std::filesystem::path playing;
    Samples current;  // what the player was given, since `started`
    std::chrono::steady_clock::time_point started;
    int count = 0;
    // The error_code overload keeps a failed removal from throwing out of the destructor. The
    // folder is empty when nothing was spoken.
    ~SpokenFiles() {
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

SpokenFiles& Spoken() {
    static SpokenFiles files;
    return files;
}

}  // namespace

std::string VoiceOf(std::string_view languageSuffix) {
    for (const VoiceEntry& entry : kVoices)
        if (entry.suffix == languageSuffix) return std::string(entry.voice);
    return "en-us";
}

Samples Synthesize(std::string_view text, std::string_view languageSuffix) {
    Samples out;
    const int rate = Rate();
    if (rate <= 0 || text.empty()) return out;
    const std::string voice = VoiceOf(languageSuffix);
    if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) {
        Log::Error("Speech: espeak-ng has no voice \"" + voice + "\" for " + std::string(languageSuffix));
        return out;
    }
    const std::string buffer(text);
    // Collect appends to this local vector, so the pointer must be cleared before the function
    // returns.
    collecting = &out.mono;
    // The size counts the terminating null, hence the + 1.
    const espeak_ERROR result = espeak_Synth(buffer.c_str(), buffer.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    // Waits until the last samples have come in; only then may the pointer be cleared.
    espeak_Synchronize();
    collecting = nullptr;
    if (result != EE_OK) {
        Log::Error("Speech: espeak-ng could not say \"" + buffer + "\"");
        // Samples that arrived before the failure are dropped, and the rate stays 0, which Speak
        // takes as nothing to say.
        out.mono.clear();
        return out;
    }
    out.rate = rate;
    return out;
}

Samples AfterWhatIsLeft(const Samples& current, double elapsed, Samples next) {
    // After StopSpeaking the current rate is 0 and differs from a real one, so `next` starts at
    // once. A negative time must not reach the cast below.
    if (current.rate != next.rate || elapsed < 0) return next;
    // At 22050 samples a second, 2 seconds played skip 44100 samples; of 66150, 22050 are left,
    // followed by 5512 zeros of pause.
    const size_t done = static_cast<size_t>(elapsed * current.rate);
    if (done >= current.mono.size()) return next;
    std::vector<int16_t> joined(current.mono.begin() + static_cast<long>(done), current.mono.end());
    joined.resize(joined.size() + static_cast<size_t>(current.rate / 4), 0);
    joined.insert(joined.end(), next.mono.begin(), next.mono.end());
    next.mono = std::move(joined);
    return next;
}

bool WriteWav(const std::filesystem::path& file, const Samples& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.mono.size() * sizeof(int16_t));
    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // The size of all that follows this field: the 44 header bytes less the first 8, plus the
    // data.
    PutLE(bytes, 36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    PutLE(bytes, 16, 4);  // the format chunk's size
    PutLE(bytes, 1, 2);   // PCM
    PutLE(bytes, 1, 2);   // one channel
    PutLE(bytes, static_cast<uint32_t>(samples.rate), 4);
    PutLE(bytes, static_cast<uint32_t>(samples.rate) * 2, 4);  // bytes a second
    PutLE(bytes, 2, 2);                                         // bytes a frame
    PutLE(bytes, 16, 2);                                        // bits a sample
    bytes += "data";
    PutLE(bytes, dataBytes, 4);
    for (int16_t sample : samples.mono) PutLE(bytes, static_cast<uint16_t>(sample), 2);
    std::string why;
    if (!WriteFileAtomic(file, bytes, &why)) {
        Log::Error("Speech: " + file.string() + " can't be written: " + why);
        return false;
    }
    return true;
}

void Speak(std::string_view text, std::string_view languageSuffix, bool afterWhatIsSaid) {
    Samples samples = Synthesize(text, languageSuffix);
    // Returns before the player is touched, so a text that can't be synthesized leaves the current
    // utterance playing.
    if (samples.rate <= 0 || samples.mono.empty()) return;
    SpokenFiles& spoken = Spoken();
    if (afterWhatIsSaid) {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - spoken.started).count();
        samples = AfterWhatIsLeft(spoken.current, elapsed, std::move(samples));
    }
    std::error_code error;
    // Made once, on the first utterance; the process id keeps programs running side by side apart.
    if (spoken.folder.empty()) {
        spoken.folder = std::filesystem::temp_directory_path(error) / ("dovra-voice-" + std::to_string(getpid()));
        std::filesystem::create_directories(spoken.folder, error);
    }
    // A new file each time: the sound card's mixer keeps a file it has read by its name.
    const std::filesystem::path file = spoken.folder / ("said-" + std::to_string(++spoken.count) + ".wav");
    if (!WriteWav(file, samples)) return;
    spoken.player.Stop();
    spoken.player.clip = AudioClip{"speech", file.string(), static_cast<float>(samples.mono.size()) / samples.rate};
    spoken.player.Play();
    // The previous file goes only after the player has moved on to the new one.
    if (!spoken.playing.empty()) std::filesystem::remove(spoken.playing, error);
    spoken.playing = file;
    spoken.started = std::chrono::steady_clock::now();
    // Keeps the joined samples, so a third utterance can be queued behind the second. The move
    // comes last because the clip's length was computed from them.
    spoken.current = std::move(samples);
}

void StopSpeaking() {
    Spoken().player.Stop();
    // Without this, a later queued Speak would replay the rest of what was stopped.
    Spoken().current = {};
}

}  // namespace dovra::speech
