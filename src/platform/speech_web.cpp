// The browser's side of speech: the page's speech synthesis (web/voice.js) says the text in
// the story language's voice. Nothing is synthesized into samples here.
#include "platform/speech.h"

#include <emscripten.h>

namespace dovra::speech {

namespace {

// clang-format off
EM_JS(void, dovra_speak, (const char* text, const char* lang, int queued), {
    if (globalThis.dovraVoice) globalThis.dovraVoice.speak(UTF8ToString(text), UTF8ToString(lang), queued != 0);
});
EM_JS(void, dovra_stop_speaking, (), {
    if (globalThis.dovraVoice) globalThis.dovraVoice.stop();
});
// clang-format on

}  // namespace

std::string VoiceOf(std::string_view languageSuffix) {
    // The browser picks a voice by a BCP 47 tag.
    static constexpr std::pair<std::string_view, std::string_view> kTags[] = {
        {"_usa", "en-US"}, {"_eng", "en-GB"}, {"_srb", "sr"},   {"_ru", "ru"},    {"_fr", "fr"},
        {"_de", "de"},     {"_es", "es"},     {"_pt", "pt-PT"}, {"_ita", "it"},   {"_tr", "tr"},
        {"_pl", "pl"},     {"_el", "el"},     {"_hols", "nl"},  {"_br", "pt-BR"}, {"_ar", "ar"},
        {"_ir", "fa"},     {"_ja", "ja"},     {"_id", "id"},    {"_ko", "ko"},    {"_ch", "zh-CN"},
    };
    for (const auto& [suffix, tag] : kTags)
        if (suffix == languageSuffix) return std::string(tag);
    return "en-US";
}

Samples Synthesize(std::string_view, std::string_view) { return {}; }
Samples AfterWhatIsLeft(const Samples&, double, Samples next) { return next; }
bool WriteWav(const std::filesystem::path&, const Samples&) { return false; }

void Speak(std::string_view text, std::string_view languageSuffix, bool afterWhatIsSaid) {
    dovra_speak(std::string(text).c_str(), VoiceOf(languageSuffix).c_str(), afterWhatIsSaid ? 1 : 0);
}

void StopSpeaking() { dovra_stop_speaking(); }

}  // namespace dovra::speech
