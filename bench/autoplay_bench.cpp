// The auto-play tester playing headless on the bundled story screen: chapter 1 of the bundled
// story, a generated chapter of 1,000 lines and 50 choices in one scene, and chapter 1 of the
// large-story table's story (50 scenes). Reports the frame time of the story screen, how much
// faster than real time the story runs (target >= 5,000), and the peak memory of the process
// (target <= 40 MB).
//
// The same table chapter played by the story runner alone, as `autoplay --runs` plays each
// seed (no story screen, the random tester's pacing on the story clock): lines a second
// (target >= 35,770) and story time over wall time (target >= 20,000). Measured 2 January
// 2027, load 12-24, taskset -c 0-1: 372,000-378,000 lines/s and 326,000-331,000 times real
// time, against 8,030-8,120 lines/s and 7,360-7,440 times for the same chapter on the screen.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/runner_play.h"
#include "app/story_session.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/node.h"
#include "platform/prefs.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "playback/story_runner.h"
#include "story/general_global_variables.h"
#include "story/session.h"
#include "story_generator.h"

using namespace dovra;
namespace fs = std::filesystem;

namespace {

constexpr int kBlocks = 50;         // one choice after each block
constexpr int kLinesPerBlock = 19;  // plus one response line per choice: 1,000 lines

std::string GeneratedScene() {
    std::ostringstream x;
    x << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene>\n";
    for (int b = 0; b < kBlocks; ++b) {
        x << "  <storyItem type=\"StoryLine\">\n";
        for (int i = 0; i < kLinesPerBlock; ++i)
            x << "    <line actor=\"" << (i % 2 ? "Mira" : "Me") << "\" emotion=\"" << (i % 3 ? "Joy" : "Neutral")
              << "\">Line " << i << " of block " << b << ": the lamp, the key and the long way up, ****.</line>\n";
        x << "  </storyItem>\n  <storyItem type=\"Choices\">\n"
          << "    <question actor=\"Me\" emotion=\"Neutral\">Which way now, ++++?</question>\n"
          << "    <storyItem index=\"0\"><line actor=\"Mira\" emotion=\"Joy\">Up the stair it is.</line></storyItem>\n"
          << "    <storyItem index=\"1\"><line actor=\"Mira\" emotion=\"Sad\">Down to the harbour, "
             "then.</line></storyItem>\n"
          << "    <answer idResponse=\"0\">Up.</answer>\n    <answer idResponse=\"1\">Down.</answer>\n"
          << "  </storyItem>\n";
    }
    x << "</scene>\n";
    return x.str();
}

// A copy of the bundled content whose first chapter is the one generated scene.
fs::path MakeContent() {
    fs::path root = fs::temp_directory_path() / ("dovra-autoplay-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::copy(DOVRA_DEFAULT_CONTENT, root, fs::copy_options::recursive);
    fs::path book = root / "Dovra/XML/StoryBook.xml";
    std::ifstream in(book);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Chapter 1 keeps only its first scene.
    size_t from = text.find("<scene name=\"scene_2\"");
    size_t to = text.find("</chapter>", from);
    text.erase(from, to - from);
    std::ofstream(book, std::ios::trunc) << text;
    std::ofstream(root / "Dovra/XML/1/_usa/scene_1.xml", std::ios::trunc) << GeneratedScene();
    return root;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// SelfDrive1 plays `chapter` of the story under `content` on the story screen until the
// story leaves for a screen this program doesn't have (the end menu), with the preference
// store in memory: what is timed is the story runtime, not the disk.
void PlayChapter(benchmark::State& state, const fs::path& content, int chapter) {
    fs::path data = fs::temp_directory_path() / ("dovra-autoplay-bench-data-" + std::to_string(getpid()));
    fs::create_directories(data);
    double storyFrameSeconds = 0, simulated = 0, wall = 0;
    int64_t storyFrames = 0, lines = 0;
    for (auto _ : state) {
        Engine::Reset();
        ScreenManager::Reset();
        Resources::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Session::StartNew();
        ScreenLoader::ReleaseCachedPrefabs();
        ReleaseAnimatorControllers();
        Resources::SetContentRoot(content);
        DataFolder::Set(data);
        Prefs::OpenInMemory();
        double lastEvent = 0;
        int subscription = StoryRunner::Events().Add([&](const StoryEvent& e) {
            lastEvent = Time::time;
            lines += e.kind == StoryEventKind::LineShown;
        });
        StorySession session;
        if (session.Enter(chapter, "SelfDrive1")) {
            state.SkipWithError("chapter can't be entered");
            return;
        }
        auto start = std::chrono::steady_clock::now();
        bool speedSet = false;
        while (!session.Ended() && Time::time - lastEvent < 30) {
            bool onStory = ScreenManager::CurrentScreenName() == "scene_Template";
            auto t0 = std::chrono::steady_clock::now();
            Engine::Step();
            if (onStory) {
                storyFrameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                ++storyFrames;
            }
            if (!speedSet)
                if (Node* canvas = Engine::Find("Canvas"))
                    if (Component* menus = canvas->GetComponent("MenuManager")) {
                        ComponentRegistry::Invoke(*menus, "SetSpeed", OpArg::Float(2));
                        speedSet = true;
                    }
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += Time::time;
        StoryRunner::Events().Remove(subscription);
        if (!session.Ended()) state.SkipWithError("the tester stopped before the end of the chapter");
    }
    state.counters["story_frame_us"] = storyFrames ? storyFrameSeconds / storyFrames * 1e6 : 0;
    state.counters["sim_to_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["lines_per_s"] = wall > 0 ? static_cast<double>(lines) / wall : 0;
    state.counters["simulated_s"] = simulated / state.iterations();
    state.counters["lines"] = static_cast<double>(lines) / state.iterations();
    state.counters["peak_rss_MB"] = PeakRssKb() / 1024.0;
    // The screens go before the program's statics do: their objects unsubscribe from
    // managers whose lists would otherwise be gone already at exit.
    Engine::Reset();
    ScreenManager::Reset();
    fs::remove_all(data);
}

void BM_AutoplayBundledChapter1(benchmark::State& state) { PlayChapter(state, DOVRA_DEFAULT_CONTENT, 1); }

void BM_AutoplayGeneratedChapter(benchmark::State& state) {
    fs::path content = MakeContent();
    PlayChapter(state, content, 1);
    fs::remove_all(content);
}

// Chapter 1 of the story of the large-story table: 50 scenes, about 2,000 lines.
void BM_AutoplayTableChapter1(benchmark::State& state) {
    fs::path content = fs::temp_directory_path() / ("dovra-autoplay-bench-table-" + std::to_string(getpid()));
    bench::StoryShape shape = bench::TableStory();
    shape.chapters = 1;  // the other chapters are never read by chapter 1's play
    bench::GenerateStory(shape, content, DOVRA_DEFAULT_CONTENT);
    PlayChapter(state, content, 1);
    fs::remove_all(content);
}
// The table chapter played by the story runner with no screen, one seed after another from
// the same start (each run a fresh session on an in-memory store).
void BM_AutoplayTableChapter1ByRunner(benchmark::State& state) {
    fs::path content = fs::temp_directory_path() / ("dovra-autoplay-bench-runner-" + std::to_string(getpid()));
    fs::path data = content.string() + "-data";
    bench::StoryShape shape = bench::TableStory();
    shape.chapters = 1;
    bench::GenerateStory(shape, content, DOVRA_DEFAULT_CONTENT);
    fs::create_directories(data);
    double simulated = 0, wall = 0;
    int64_t lines = 0;
    uint32_t seed = 1;
    for (auto _ : state) {
        Resources::Reset();
        Log::Reset();
        Log::SetStderr(Log::StderrMode::Off);
        Session::StartNew();
        Resources::SetContentRoot(content);
        DataFolder::Set(data);
        Prefs::OpenInMemory();
        auto start = std::chrono::steady_clock::now();
        StorySession session;
        if (session.Open(1, "Player")) {
            state.SkipWithError("chapter can't be entered");
            break;
        }
        std::mt19937 random(seed++);
        RunnerPlay run = PlayByRunner(random, 4 * 3600, 30);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        simulated += run.seconds;
        lines += run.lines;
        if (run.reason != "screen") state.SkipWithError("the run did not reach the chapter's end");
    }
    state.counters["lines_per_s"] = wall > 0 ? static_cast<double>(lines) / wall : 0;
    state.counters["sim_to_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["simulated_s"] = simulated / state.iterations();
    state.counters["lines"] = static_cast<double>(lines) / state.iterations();
    state.counters["peak_rss_MB"] = PeakRssKb() / 1024.0;
    fs::remove_all(data);
    fs::remove_all(content);
}

BENCHMARK(BM_AutoplayBundledChapter1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoplayGeneratedChapter)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoplayTableChapter1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoplayTableChapter1ByRunner)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
