// Story content reading against a plain parse of the same bytes, on a large generated story:
// 20 chapters of 50 scenes, chapter titles in 20 languages, 200 actors, and a scene file of
// 400 lines with choices. Prints the two ratios (reader time / plain parse time) at the end.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "story/general_global_variables.h"
#include "story/global_variables.h"
#include "story/parser.h"

namespace fs = std::filesystem;
using namespace dovra;

namespace {

const char* kLanguages[20] = {"_usa", "_eng", "_srb", "_ru", "_fr", "_de", "_es", "_pt", "_ita", "_tr",
                              "_pl",  "_el",  "_hols", "_br", "_ar", "_ir", "_ja", "_id", "_ko",  "_ch"};
const char* kEmotions[9] = {"Neutral", "Joy", "Sad", "Angry", "Surprise", "Contempt", "Laugh", "Fear", "Cry"};
// Lines in the manner of the bundled story: plain sentences, some with the player's (****)
// and the avatar's (++++) name marks, thoughts (#...#) and trailing dots.
const char* kSentences[16] = {
    "The ferry bumps softly against the pier of Saltreed, a village of blue roofs and salty wind.",
    "**** steps onto the old boards. ++++ leaps after, tail wagging like a little flag.",
    "Smell that, ++++! Sea, seaweed and something baking.",
    "There you are! I'd know that face anywhere, ****.",
    "I'm glad you came. The lighthouse has been dark for three nights.",
    "Dark? But the Lantern Festival is in two days!",
    "#A lighthouse that will not shine... that sounds like a mystery.#",
    "I left you a note at the cottage. I'll fetch the cart now.",
    "Welcome, ****! Tea is in the blue tin. The cake is not for ++++. - Mira",
    "The lighthouse smells of oil and old rope. A spiral stair climbs into the dark.",
    "My grandfather said the flame needs its brass key. I never saw one.",
    "A key for a flame? That's a strange kind of lock.",
    "#Where would I even start looking?#",
    "What should we do first?",
    "We could ask Anna at the bakery, she hears everything... eventually.",
    "The wind rattles the shutters while the gulls complain about the weather.",
};

std::string Sentence(int seed, int) { return kSentences[(seed * 7) % 16]; }

struct GeneratedStory {
    fs::path root;
    std::string bookXml, namesXml, editorXml, backgroundJson, sceneXml;
};

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

GeneratedStory Generate() {
    GeneratedStory g;
    char pattern[] = "/tmp/dovra-story-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g.root = pattern;

    std::string& b = g.bookXml;
    b = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<story>\n";
    for (int c = 1; c <= 20; ++c) {
        b += "  <chapter name=\"" + std::to_string(c) + "\" state=\"" + (c == 1 ? "Unlock" : "Lock") + "\">\n";
        b += "    <nameLanguages>\n";
        for (const char* lang : kLanguages)
            b += std::string("      <lang langauge=\"") + lang + "\">Chapter " + std::to_string(c) + " " + lang + "</lang>\n";
        b += "    </nameLanguages>\n";
        for (int s = 1; s <= 50; ++s) {
            int n = (c - 1) * 50 + s;
            b += "    <scene name=\"scene_" + std::to_string(n) + (s == 50 ? "b" : "") +
                 "\" isAvatar=\"0\" background=\"Background_" + std::to_string(n % 17) +
                 "\" side=\"Center\" sound=\"Music_" + std::to_string(n % 9) + "\" isEditAvatar=\"" + (s % 5 ? "0" : "1") +
                 "\" isKapuljacaOn=\"" + (s % 7 ? "0" : "1") + "\">\n";
            for (int a = 0; a < 3; ++a) b += "      <actor name=\"Actor_" + std::to_string((n * 3 + a) % 200) + "\"/>\n";
            if (s % 10 == 0) b += "      <moment name=\"Moment_" + std::to_string(n) + "\"/>\n";
            b += "    </scene>\n";
        }
        b += "  </chapter>\n";
    }
    for (int a = 0; a < 200; ++a) {
        b += "  <actor name=\"Actor_" + std::to_string(a) + "\" texture=\"actor_" + std::to_string(a) +
             "\" isAnima2D=\"" + (a % 2 ? "1" : "0") + "\" isTextOnMe=\"0\">\n";
        for (const char* e : kEmotions) {
            b += std::string("    <emotion name=\"") + e + "\">";
            for (int l = 0; l < 3; ++l) b += std::string("<layer name=\"") + e + "_" + std::to_string(l) + "\"/>";
            b += "</emotion>\n";
        }
        b += "  </actor>\n";
    }
    b += "</story>\n";

    std::string& n = g.namesXml;
    n = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<names>\n  <actors>\n";
    for (int a = 0; a < 200; ++a) {
        n += "    <actor name=\"Actor_" + std::to_string(a) + "\">\n";
        for (const char* lang : kLanguages) {
            std::string l = lang;
            std::string display = (l == "_ar" || l == "_ir") ? "\xD8\xB4\xD8\xAE\xD8\xB5 " + std::to_string(a)
                                                              : "Person " + std::to_string(a);
            n += "      <lang langauge=\"" + l + "\">" + display + "</lang>\n";
        }
        n += "    </actor>\n";
    }
    n += "  </actors>\n</names>\n";

    std::string& e = g.editorXml;
    e = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<editor>\n  <colorSkin>\n";
    for (int i = 0; i < 20; ++i)
        e += "    <color id=\"" + std::to_string(i) + "\" red=\"" + std::to_string(i * 12) + "\" green=\"100\" blue=\"50\" shader=\"Skin\"/>\n";
    e += "  </colorSkin>\n  <colorHair>\n";
    for (int i = 0; i < 20; ++i)
        e += "    <color id=\"" + std::to_string(i) + "\" red=\"" + std::to_string(i * 12) + "\" green=\"30\" blue=\"20\"/>\n";
    e += "  </colorHair>\n  <hairType>\n";
    for (int i = 0; i < 40; ++i)
        e += "    <hair id=\"" + std::to_string(i) + "\" back=\"HairMe_Back" + std::to_string(i) + "\" front=\"HairMe_Front" +
             std::to_string(i) + "\" middle=\"null\" isAvatar=\"0\" isColor=\"1\" isCrown=\"1\"/>\n";
    e += "  </hairType>\n  <clothesType>\n";
    for (int i = 0; i < 80; ++i)
        e += "    <clothes id=\"" + std::to_string(i) + "\" name=\"Outfit" + std::to_string(i) +
             "\" lock=\"0\" category=\"Dresses\" isAvatar=\"" + std::to_string(i % 3) + "\" isColor=\"1\"/>\n";
    e += "  </clothesType>\n</editor>\n";

    nlohmann::json bg;
    for (int i = 0; i < 17; ++i)
        bg["listBackgroundTexture"].push_back(
            {{"backgroundName", "Background_" + std::to_string(i)}, {"prefabName", "Decor_" + std::to_string(i)}});
    g.backgroundJson = bg.dump();

    // Scene: blocks of lines and choices, 400 lines in all (questions and response lines included).
    std::string& s = g.sceneXml;
    s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene>\n";
    int lines = 0, item = 0;
    auto line = [&](const char* tag, int indent) {
        int k = lines++;
        std::string actor = k % 6 == 0 ? "Narator" : "Actor_" + std::to_string(k % 200);
        std::string action = k % 4 == 0 ? " action=\"SoundOn_Wave" + std::to_string(k % 5) + "#MoveBackground_Left\"" : "";
        s += std::string(indent, ' ') + "<" + tag + " actor=\"" + actor + "\" emotion=\"" + kEmotions[k % 9] + "\"" +
             action + ">" + Sentence(k, 10 + k % 8) + "</" + tag + ">\n";
    };
    while (lines < 400) {
        if (item % 4 == 3) {
            s += "  <storyItem type=\"Choices\">\n";
            line("question", 4);
            for (int r = 0; r < 3; ++r) {
                s += "    <storyItem index=\"" + std::to_string(r) + "\">\n";
                line("line", 6);
                line("line", 6);
                s += "    </storyItem>\n";
            }
            for (int a = 0; a < 3; ++a)
                s += "    <answer idResponse=\"" + std::to_string(a) + "\" action=\"NextScene_Answer" + "ABC"[a] + "\">" +
                     Sentence(a + item, 5) + "</answer>\n";
            s += "  </storyItem>\n";
        } else {
            s += std::string("  <storyItem type=\"") + (item % 4 == 0 ? "Narator" : "StoryLine") + "\">\n";
            for (int i = 0; i < 8 && lines < 400; ++i) line("line", 4);
            s += "  </storyItem>\n";
        }
        ++item;
    }
    s += "</scene>\n";

    fs::path xml = g.root / "Dovra" / "XML";
    WriteFile(xml / "StoryBook.xml", g.bookXml);
    WriteFile(xml / "ActorNames.xml", g.namesXml);
    WriteFile(xml / "EditorCharacter.xml", g.editorXml);
    WriteFile(xml / "backgroundAll.json", g.backgroundJson);
    WriteFile(xml / "1" / "_usa" / "scene_1.xml", g.sceneXml);
    return g;
}

GeneratedStory& Story() {
    static GeneratedStory story = [] {
        GeneratedStory g = Generate();
        Log::SetStderr(Log::StderrMode::Off);
        Resources::SetContentRoot(g.root);
        DataFolder::Set(g.root / "data");
        Prefs::OpenInMemory();
        GeneralGlobalVariables::strMyLanguage = "_usa";
        return g;
    }();
    return story;
}

void BM_SetStoryBook(benchmark::State& state) {
    Story();
    for (auto _ : state) {
        GlobalVariables::SetStoryBook();
        benchmark::DoNotOptimize(GlobalVariables::storyBook.get());
        state.PauseTiming();
        Log::ClearCapture();
        state.ResumeTiming();
    }
    state.counters["chapters"] = static_cast<double>(GlobalVariables::storyBook->listChapter.size());
    state.counters["actors"] = static_cast<double>(GlobalVariables::storyBook->dicActorsData.size());
}

void BM_PlainParseOfBookFiles(benchmark::State& state) {
    GeneratedStory& g = Story();
    for (auto _ : state) {
        for (const std::string* text : {&g.bookXml, &g.namesXml, &g.editorXml}) {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(doc.load_buffer(text->data(), text->size()));
        }
        benchmark::DoNotOptimize(nlohmann::json::parse(g.backgroundJson));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(g.bookXml.size() + g.namesXml.size() + g.editorXml.size() +
                                                 g.backgroundJson.size()));
}

void BM_ReadXMLScene(benchmark::State& state) {
    Story();
    if (!GlobalVariables::storyBook) GlobalVariables::SetStoryBook();
    StoryScene& scene = GlobalVariables::storyBook->listChapter[0].listStoryScene[0];
    for (auto _ : state) {
        Parser::ReadXMLScene(scene);
        benchmark::DoNotOptimize(scene.listStoryItems.data());
        state.PauseTiming();
        scene.listStoryItems.clear();
        Log::ClearCapture();
        state.ResumeTiming();
    }
    Parser::ReadXMLScene(scene);
    state.counters["items"] = static_cast<double>(scene.listStoryItems.size());
    state.counters["words"] = Parser::test_sceneNumWord;
    scene.listStoryItems.clear();
}

void BM_PlainParseOfSceneFile(benchmark::State& state) {
    GeneratedStory& g = Story();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(g.sceneXml.data(), g.sceneXml.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g.sceneXml.size()));
}

BENCHMARK(BM_SetStoryBook)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainParseOfBookFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadXMLScene)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainParseOfSceneFile)->Unit(benchmark::kMicrosecond);

// Console output as usual, and the time per iteration of each benchmark kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> cpuTime;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                cpuTime[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::printf("\n");  // the ratios on lines of their own, after the table's colour codes
    auto ratio = [&](const char* reader, const char* plain) {
        auto r = reporter.cpuTime.find(reader), p = reporter.cpuTime.find(plain);
        if (r == reporter.cpuTime.end() || p == reporter.cpuTime.end() || p->second <= 0) return;
        std::printf("ratio %s / %s = %.2f (target <= 1.5)\n", reader, plain, r->second / p->second);
    };
    ratio("BM_SetStoryBook", "BM_PlainParseOfBookFiles");
    ratio("BM_ReadXMLScene", "BM_PlainParseOfSceneFile");
    std::error_code ec;
    fs::remove_all(Story().root, ec);
    benchmark::Shutdown();
    return 0;
}
