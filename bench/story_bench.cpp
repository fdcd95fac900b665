// Story content reading against a plain pugixml parse and walk of the same files, in one run:
// the story book (with actor names, catalogues and backgrounds) and every scene file of every
// chapter. Runs on the bundled story, on a generated story of the large-story table's size
// (20 chapters x 50 scenes, 40,000 lines), and ten times that; or on one content folder:
//   story_bench [--content DIR] [benchmark flags]
// Prints, per story, reader time / parse time (from the two benchmarks, and the median of
// pairs of reads timed in turn) and reader peak memory / parse peak memory; and, in pairs,
// `dovra check --no-layout`'s work / parse time.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/screen_check.h"
#include "i18n/font_check.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "story/content_check.h"
#include "story/general_global_variables.h"
#include "story/parser.h"
#include "story/session.h"
#include "story_generator.h"

namespace fs = std::filesystem;
using namespace dovra;

// ---- heap accounting: live bytes and their peak, for the memory ratios ----------------
namespace {
std::atomic<long long> liveBytes{0}, peakBytes{0};
// The peak is followed only while PeakOf runs: the timed runs pay for no accounting.
std::atomic<bool> trackPeak{false};
void Count(long long delta) {
    if (!trackPeak.load(std::memory_order_relaxed)) {
        liveBytes.fetch_add(delta, std::memory_order_relaxed);
        return;
    }
    long long now = liveBytes.fetch_add(delta) + delta;
    long long peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
}
// Each block carries its size in front, so that frees can be counted.
constexpr size_t kHeader = alignof(std::max_align_t);
void* CountedAlloc(size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p) return nullptr;
    std::memcpy(p, &n, sizeof n);
    Count(static_cast<long long>(n));
    return p + kHeader;
}
void CountedFree(void* q) {
    if (!q) return;
    auto* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n;
    std::memcpy(&n, p, sizeof n);
    Count(-static_cast<long long>(n));
    std::free(p);
}
}  // namespace

void* operator new(size_t n) {
    if (void* p = CountedAlloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

struct Story {
    std::string label;
    fs::path content;
};
std::vector<Story> stories;
fs::path generatedRoot;

// Resets the peak to what is live now and returns the bytes added at the peak of `work`.
template <typename F>
long long PeakOf(F&& work) {
    long long base = liveBytes.load();
    peakBytes.store(base);
    trackPeak = true;
    work();
    trackPeak = false;
    return peakBytes.load() - base;
}

void UseStory(const Story& story) {
    Log::SetStderr(Log::StderrMode::Off);
    Resources::SetContentRoot(story.content);
    Prefs::OpenInMemory();
    Session::Current().general.strMyLanguage = "_usa";
}

// The reader: the story book as the main menu builds it, then every scene file as the story
// screen reads it, all kept.
void ReadWholeStory() {
    Session::Current().globals.SetStoryBook();
    for (auto& chapter : Session::Current().globals.storyBook->listChapter)
        for (auto& scene : chapter.listStoryScene) Parser::ReadXMLScene(scene);
    Log::ClearCapture();
}

// The reference: the same files read from disk, parsed by pugixml (JSON by nlohmann), and
// every element, attribute and text visited once, all documents kept.
struct PlainRead {
    std::vector<std::unique_ptr<pugi::xml_document>> docs;
    std::vector<nlohmann::json> jsons;
    size_t visited = 0;
};

void Walk(pugi::xml_node node, size_t& visited) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) visited += a.value()[0] != 0;
        visited += child.value()[0] != 0;
        Walk(child, visited);
    }
}

std::vector<fs::path> StoryFiles(const fs::path& content) {
    fs::path xml = content / "Dovra/XML";
    std::vector<fs::path> files = {xml / "StoryBook.xml", xml / "ActorNames.xml", xml / "EditorCharacter.xml"};
    for (const auto& entry : fs::directory_iterator(xml)) {
        if (!entry.is_directory() || !std::isdigit(static_cast<unsigned char>(entry.path().filename().string()[0])))
            continue;
        fs::path usa = entry.path() / "_usa";
        if (!fs::is_directory(usa)) continue;
        for (const auto& scene : fs::directory_iterator(usa)) files.push_back(scene.path());
    }
    return files;
}

void PlainParse(const std::vector<fs::path>& files, const fs::path& backgrounds, PlainRead& out) {
    for (const auto& file : files) {
        auto text = ReadWholeFile(file);
        if (!text) continue;
        auto doc = std::make_unique<pugi::xml_document>();
        doc->load_buffer(text->data(), text->size());
        Walk(*doc, out.visited);
        out.docs.push_back(std::move(doc));
    }
    if (auto text = ReadWholeFile(backgrounds)) out.jsons.push_back(nlohmann::json::parse(*text));
}

void BM_ReadStory(benchmark::State& state, const Story* story) {
    UseStory(*story);
    for (auto _ : state) {
        ReadWholeStory();
        state.PauseTiming();
        Session::Current().globals.storyBook.reset();
        // Freeing the book leaves its many small blocks for the allocator to merge at its
        // next large request, inside the next read; one large request here merges them, so
        // that the teardown stays out of the timing as a whole.
        void* large = std::malloc(1 << 16);
        benchmark::DoNotOptimize(large);
        std::free(large);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = static_cast<double>(PeakOf([] { ReadWholeStory(); })) / 1e6;
    size_t scenes = 0;
    for (auto& chapter : Session::Current().globals.storyBook->listChapter) scenes += chapter.listStoryScene.size();
    state.counters["scenes"] = static_cast<double>(scenes);
    Session::Current().globals.storyBook.reset();
}

void BM_PlainParseAndWalk(benchmark::State& state, const Story* story) {
    auto files = StoryFiles(story->content);
    fs::path backgrounds = story->content / "Dovra/XML/backgroundAll.json";
    for (auto _ : state) {
        PlainRead read;
        PlainParse(files, backgrounds, read);
        benchmark::DoNotOptimize(read.visited);
    }
    state.counters["peak_MB"] = static_cast<double>(PeakOf([&] {
                                    PlainRead read;
                                    PlainParse(files, backgrounds, read);
                                })) /
                                1e6;
    state.counters["files"] = static_cast<double>(files.size());
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The two reads in turn, in the order alternating, each pair timed on this thread's CPU
// clock and the teardowns left out of both: the ratio of a pair is measured on the same
// machine in the same second, so that a change in the machine's speed between two
// benchmarks (this machine is shared) does not show as a change of the ratio. The median
// pair's ratio is kept.
void BM_ReadAgainstPlain(benchmark::State& state, const Story* story) {
    UseStory(*story);
    auto files = StoryFiles(story->content);
    fs::path backgrounds = story->content / "Dovra/XML/backgroundAll.json";
    std::vector<double> ratios;
    bool readerFirst = true;
    for (auto _ : state) {
        double reader = 0, plain = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == readerFirst) {
                double start = ThreadSeconds();
                ReadWholeStory();
                reader = ThreadSeconds() - start;
                state.PauseTiming();
                Session::Current().globals.storyBook.reset();
                void* large = std::malloc(1 << 16);  // as in BM_ReadStory
                benchmark::DoNotOptimize(large);
                std::free(large);
                state.ResumeTiming();
            } else {
                auto read = std::make_unique<PlainRead>();
                double start = ThreadSeconds();
                PlainParse(files, backgrounds, *read);
                plain = ThreadSeconds() - start;
                benchmark::DoNotOptimize(read->visited);
                state.PauseTiming();
                read.reset();
                state.ResumeTiming();
            }
        }
        readerFirst = !readerFirst;
        if (plain > 0) ratios.push_back(reader / plain);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["pairs"] = static_cast<double>(ratios.size());
}

// `dovra check --no-layout` (the screens, the story's files, the fonts) against the plain
// parse, in pairs as above. The fonts' matches are made once a run and kept, as in one
// `dovra check`; the first pair pays for them.
void BM_CheckAgainstPlain(benchmark::State& state, const Story* story) {
    UseStory(*story);
    auto files = StoryFiles(story->content);
    fs::path backgrounds = story->content / "Dovra/XML/backgroundAll.json";
    std::vector<double> ratios;
    bool checkFirst = true;
    size_t messages = 0;
    for (auto _ : state) {
        double check = 0, plain = 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == checkFirst) {
                double start = ThreadSeconds();
                CheckReport screenReport;
                CheckScreenContent(screenReport);
                const auto screens = ReadScreenFacts();
                CheckReport report = CheckContent(screens ? &*screens : nullptr);
                CheckFonts(report);
                check = ThreadSeconds() - start;
                messages = report.messages.size() + screenReport.messages.size();
                Log::ClearCapture();
            } else {
                auto read = std::make_unique<PlainRead>();
                double start = ThreadSeconds();
                PlainParse(files, backgrounds, *read);
                plain = ThreadSeconds() - start;
                benchmark::DoNotOptimize(read->visited);
                state.PauseTiming();
                read.reset();
                state.ResumeTiming();
            }
        }
        checkFirst = !checkFirst;
        if (plain > 0) ratios.push_back(check / plain);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["pairs"] = static_cast<double>(ratios.size());
    state.counters["messages"] = static_cast<double>(messages);
}

// Console output as usual; each run's time and peak memory kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::pair<double, double>> runs;  // name -> (cpu time, peak MB)
    std::map<std::string, double> pairedRatios;             // story label -> median pair's ratio
    std::map<std::string, double> checkRatios;              // the same for the check
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                auto peak = run.counters.find("peak_MB");
                runs[run.run_name.function_name] = {run.GetAdjustedCPUTime(),
                                                    peak == run.counters.end() ? 0.0 : double(peak->second)};
                const std::string& name = run.run_name.function_name;
                if (auto ratio = run.counters.find("ratio");
                    ratio != run.counters.end() && name.starts_with("ReadAgainstPlain/"))
                    pairedRatios[name.substr(std::strlen("ReadAgainstPlain/"))] = ratio->second;
                if (auto ratio = run.counters.find("ratio");
                    ratio != run.counters.end() && name.starts_with("CheckAgainstPlain/"))
                    checkRatios[name.substr(std::strlen("CheckAgainstPlain/"))] = ratio->second;
            }
        ConsoleReporter::ReportRuns(reports);
    }
};

void AddStory(std::string label, fs::path content) { stories.push_back({std::move(label), std::move(content)}); }

}  // namespace

int main(int argc, char** argv) {
    std::string content;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--content" && i + 1 < argc) {
            content = argv[i + 1];
            for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    // pugixml allocates through malloc unless told otherwise; its documents count too.
    pugi::set_memory_management_functions(CountedAlloc, CountedFree);
    // Each run frees all it made: the allocator would hand the heap's top back to the system
    // and fault it in again in the next run, a cost of the benchmark loop and not of either
    // read, which weighed on whichever read freed most (the plain parse, which keeps every
    // document) and more on a small story than after the large ones were generated.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    if (!content.empty()) {
        AddStory("given", content);
    } else {
        char pattern[] = "/tmp/dovra-story-bench-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        generatedRoot = pattern;
        AddStory("bundled", DOVRA_DEFAULT_CONTENT);
        for (int factor : {1, 10}) {
            fs::path dir = generatedRoot / ("table" + std::to_string(factor));
            auto counts = bench::GenerateStory(bench::TableStory(factor), dir, DOVRA_DEFAULT_CONTENT);
            std::printf("table%s: %s\n", factor == 1 ? "" : "x10", bench::Describe(counts).c_str());
            AddStory(factor == 1 ? "table" : "table_x10", dir);
        }
    }
    for (const Story& story : stories) {
        benchmark::RegisterBenchmark(("ReadStory/" + story.label).c_str(), BM_ReadStory, &story)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PlainParseAndWalk/" + story.label).c_str(), BM_PlainParseAndWalk, &story)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ReadAgainstPlain/" + story.label).c_str(), BM_ReadAgainstPlain, &story)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("CheckAgainstPlain/" + story.label).c_str(), BM_CheckAgainstPlain, &story)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    std::printf("\n");  // the ratios on lines of their own, after the table's colour codes
    // Time: the two runs' times, and the median pair's ratio. Neither alone is the whole
    // truth on a shared machine: runs apart can meet different speeds, and in a pair each
    // read finds the heap the other one left.
    for (const Story& story : stories) {
        auto r = reporter.runs.find("ReadStory/" + story.label),
             p = reporter.runs.find("PlainParseAndWalk/" + story.label);
        auto paired = reporter.pairedRatios.find(story.label);
        bool separate = r != reporter.runs.end() && p != reporter.runs.end() && p->second.first > 0;
        if (!separate && paired == reporter.pairedRatios.end()) continue;
        std::printf("%-10s read / plain parse: time", story.label.c_str());
        if (separate) std::printf(" %.2f in separate runs", r->second.first / p->second.first);
        if (paired != reporter.pairedRatios.end())
            std::printf("%s %.2f in pairs", separate ? "," : "", paired->second);
        std::printf(" (target <= 1.5)");
        if (separate && p->second.second > 0)
            std::printf(", peak memory %.2f (target <= 2)", r->second.second / p->second.second);
        std::printf("\n");
        if (auto check = reporter.checkRatios.find(story.label); check != reporter.checkRatios.end())
            std::printf("%-10s check --no-layout / plain parse: time %.2f in pairs (target <= 1.5)\n",
                        story.label.c_str(), check->second);
    }
    std::error_code ec;
    if (!generatedRoot.empty()) fs::remove_all(generatedRoot, ec);
    benchmark::Shutdown();
    return 0;
}
