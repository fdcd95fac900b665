// The program's speech: every story language has an espeak-ng voice that says its own text
// audibly (the right-to-left ones included), and answers queued after a question keep what
// is left of it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "platform/speech.h"

namespace dovra {
namespace {

double Rms(const speech::Samples& s) {
    double sum = 0;
    for (int16_t v : s.mono) sum += static_cast<double>(v) * v;
    return s.mono.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.mono.size())) / 32768.0;
}

TEST(Speech, EveryStoryLanguageIsSaidAudiblyInItsOwnVoice) {
    const std::pair<const char*, const char*> lines[] = {
        {"_usa", "The lamp is lit."},   {"_eng", "The lamp is lit."},      {"_srb", "Лампа је упаљена."},
        {"_ru", "Лампа горит."},        {"_fr", "La lampe est allumée."}, {"_de", "Die Lampe brennt."},
        {"_es", "La lámpara está encendida."}, {"_pt", "A lâmpada está acesa."}, {"_ita", "La lampada è accesa."},
        {"_tr", "Lamba yanıyor."},      {"_pl", "Lampa się pali."},       {"_el", "Η λάμπα ανάβει."},
        {"_hols", "De lamp brandt."},   {"_br", "A lâmpada está acesa."}, {"_ar", "المصباح مضاء."},
        {"_ir", "چراغ روشن است."},      {"_ja", "あかりがついた。"},        {"_id", "Lampunya menyala."},
        {"_ko", "등불이 켜졌다."},        {"_ch", "灯亮了。"},
    };
    std::set<std::string> voices;
    for (auto [language, text] : lines) {
        const speech::Samples said = speech::Synthesize(text, language);
        ASSERT_GT(said.rate, 0) << language;
        EXPECT_GT(static_cast<double>(said.mono.size()) / said.rate, 0.3) << language;
        EXPECT_GT(Rms(said), 0.01) << language << " is silent";
        voices.insert(speech::VoiceOf(language));
    }
    EXPECT_EQ(voices.size(), std::size(lines));  // a voice of its own for each
    EXPECT_EQ(speech::VoiceOf("_ar"), "ar");
    EXPECT_EQ(speech::VoiceOf("_ir"), "fa");
}

TEST(Speech, AnAnswerFollowsWhatIsLeftOfTheQuestionAfterAPause) {
    speech::Samples question{std::vector<int16_t>(1000, 7), 1000};  // one second
    speech::Samples answer{std::vector<int16_t>(300, 9), 1000};
    const speech::Samples joined = speech::AfterWhatIsLeft(question, 0.4, answer);
    ASSERT_EQ(joined.mono.size(), 600u + 250u + 300u);
    EXPECT_EQ(joined.mono.front(), 7);
    EXPECT_EQ(joined.mono[600 + 100], 0);  // the pause
    EXPECT_EQ(joined.mono.back(), 9);
    // The question already said, or of another rate: the answer alone.
    EXPECT_EQ(speech::AfterWhatIsLeft(question, 1.5, answer).mono.size(), 300u);
    EXPECT_EQ(speech::AfterWhatIsLeft(speech::Samples{question.mono, 22050}, 0.1, answer).mono.size(), 300u);
}

}  // namespace
}  // namespace dovra
