// Self-voicing through the program: `dovra play --voice-out` writes what would be said for a
// whole chapter, one WAV a line or answer, each measured with sox as audible speech; the
// right-to-left stories are said in their own voices from their written (unshaped) text.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "../platform/run_dovra.h"
#include "../platform/temp_folder.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::RunDovra;
using testing::TempFolder;

struct Said {
    int n = 0;
    std::string file, text, voice;
    double seconds = 0;
};

std::vector<Said> ReadUtterances(const fs::path& folder) {
    std::vector<Said> out;
    std::istringstream lines(ReadAll(folder / "utterances.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        Json j = Json::parse(line);
        out.push_back({j["n"], j["file"], j["text"], j["voice"], j["seconds"]});
    }
    return out;
}

// sox's measure of the file: its RMS amplitude (0 to 1) and its length in seconds.
std::pair<double, double> Measure(const fs::path& wav) {
    const std::string command = "sox '" + wav.string() + "' -n stat 2>&1";
    std::string report;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) report += buffer;
        pclose(pipe);
    }
    std::smatch rms, length;
    const bool found = std::regex_search(report, rms, std::regex(R"(RMS\s+amplitude:\s+([0-9.]+))"));
    std::regex_search(report, length, std::regex(R"(Length \(seconds\):\s+([0-9.]+))"));
    EXPECT_TRUE(found) << command << "\n" << report;
    return {found ? std::stod(rms[1]) : 0.0, length.size() > 1 ? std::stod(length[1]) : 0.0};
}

void ExpectAudible(const fs::path& folder, const Said& said) {
    ASSERT_FALSE(said.file.empty()) << said.n << " " << said.text;
    char name[16];
    std::snprintf(name, sizeof name, "%04d.wav", said.n);
    EXPECT_EQ(said.file, name);
    auto [rms, seconds] = Measure(folder / said.file);
    EXPECT_GT(rms, 0.01) << said.file << " \"" << said.text << "\" is silent";
    EXPECT_GT(seconds, 0.3) << said.file << " \"" << said.text << "\"";
    EXPECT_NEAR(seconds, said.seconds, 0.01) << said.file;
}

TEST(VoiceOut, ChapterOneIsSaidLineByLineAsAudibleSpeech) {
    TempFolder home;
    const fs::path out = home / "voice";
    std::string input;
    for (int i = 0; i < 400; ++i) input += "1\n\n";  // the first answer at every choice
    auto run = RunDovra(home.path,
                        {"--data-dir", (home / "data").string(), "play", "--chapter", "1", "--name", "Lena",
                         "--voice-out", out.string()},
                        &input);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Said> said = ReadUtterances(out);
    ASSERT_GT(said.size(), 30u);
    // In the order shown: the narrator without a speaker, then each speaker before the line.
    const std::vector<std::string> opening{
        "The ferry bumps softly against the pier of Saltreed, a village of blue roofs and salty wind.",
        "Lena steps onto the old boards. Pip leaps after, tail wagging like a little flag.",
        "Lena: Smell that, Pip! Sea, seaweed and something baking.",
        "Aunt Mira: There you are! I'd know that face anywhere, Lena.",
    };
    for (size_t i = 0; i < opening.size(); ++i) EXPECT_EQ(said[i].text, opening[i]) << i;
    // A choice: its answers follow one another, numbered as the keys that choose them.
    bool answersSaid = false;
    for (size_t i = 0; i + 1 < said.size(); ++i)
        if (said[i].text.starts_with("1. ") && said[i + 1].text.starts_with("2. ")) answersSaid = true;
    EXPECT_TRUE(answersSaid);
    for (size_t i = 0; i < said.size(); ++i) {
        EXPECT_EQ(said[i].n, static_cast<int>(i) + 1);
        EXPECT_EQ(said[i].voice, "en-us");
        EXPECT_EQ(said[i].text.find("****"), std::string::npos) << said[i].text;
        ExpectAudible(out, said[i]);
    }
}

// Arabic and Persian: their own voices, and the text as written, never the shaped letter
// forms the screen draws (a synthesizer reads those as unknown symbols).
TEST(VoiceOut, RightToLeftStoriesAreSaidInTheirOwnVoicesFromTheWrittenText) {
    for (auto [language, voice] : {std::pair{"_ar", "ar"}, std::pair{"_ir", "fa"}}) {
        TempFolder home;
        const std::string data = (home / "data").string();
        ASSERT_EQ(RunDovra(home.path, {"--data-dir", data, "prefs", "set", "choosenLanguage", language}).exitCode, 0);
        const fs::path out = home / "voice";
        std::string input = "\n\n\n\n\n\nq\n";
        auto run = RunDovra(home.path, {"--data-dir", data, "play", "--chapter", "1", "--name", "Lena",
                                        "--voice-out", out.string()},
                            &input);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Said> said = ReadUtterances(out);
        ASSERT_GE(said.size(), 3u) << language;
        for (const Said& s : said) {
            EXPECT_EQ(s.voice, voice);
            // Presentation forms: U+FB50-U+FDFF (EF AD 90 - EF B7 BF) and U+FE70-U+FEFF (EF B9 B0 - EF BB BF).
            for (size_t i = 0; i + 2 < s.text.size(); ++i) {
                const unsigned char a = s.text[i], b = s.text[i + 1];
                const bool shaped = a == 0xEF && ((b >= 0xAD && b <= 0xB7) || (b >= 0xB9 && b <= 0xBB));
                ASSERT_FALSE(shaped) << language << ": shaped text is said: " << s.text;
            }
            ExpectAudible(out, s);
        }
    }
}

TEST(VoiceOut, IsRefusedForAFolderThatCantBeMade) {
    TempFolder home;
    std::ofstream(home / "plain-file") << "x";
    std::string input = "q\n";
    auto run = RunDovra(home.path, {"--data-dir", (home / "data").string(), "play", "--chapter", "1", "--voice-out",
                                    (home / "plain-file").string()},
                        &input);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("--voice-out"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace dovra
