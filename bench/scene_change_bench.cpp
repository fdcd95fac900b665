// A scene change on the story screen: from the request to load the story screen again (what
// the story does when a scene ends) to the end of the frame in which the new screen is
// built, awake and current, with the next scene's items read. Bundled story, chapter 1, its
// scenes in turn; preference store in memory. Target: 1 ms.
// And `play --watch`: from the save of an edited scene file to the frame in which the story
// screen, built again, shows the line the player was on. Target: half a second.
//   scene_change_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/scene_watch.h"
#include "app/story_session.h"
#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"
#include "platform/screens.h"
#include "playback/story_runner.h"
#include "story/general_global_variables.h"
#include "story/session.h"

using namespace dovra;
namespace fs = std::filesystem;

namespace {

// Steps frames until the story screen has been loaded `loads` times in all; false when it
// takes more than `maxFrames`.
bool StepUntilLoaded(const int& loaded, int loads, int maxFrames) {
    for (int i = 0; i < maxFrames && loaded < loads; ++i) Engine::Step();
    return loaded >= loads;
}

void BM_StoryScreenSceneChange(benchmark::State& state) {
    fs::path data = fs::temp_directory_path() / ("dovra-scene-change-bench-" + std::to_string(getpid()));
    fs::create_directories(data);
    Engine::Reset();
    ScreenManager::Reset();
    Resources::Reset();
    Log::Reset();
    Log::SetStderr(Log::StderrMode::Off);
    Session::StartNew();
    ScreenLoader::ReleaseCachedPrefabs();
    ReleaseAnimatorControllers();
    DataFolder::Set(data);
    Prefs::OpenInMemory();
    int loaded = 0;
    int subscription = ScreenManager::OnScreenLoaded(
        [&](const std::string& name, bool ok) { loaded += ok && name == "scene_Template"; });
    {
        StorySession session;
        if (session.Enter(1, "SelfDrive1")) {
            state.SkipWithError("chapter 1 can't be entered");
            return;
        }
        if (!StepUntilLoaded(loaded, 1, 100)) {
            state.SkipWithError("the story screen did not load");
            return;
        }
        StoryBook& book = *Session::Current().globals.storyBook;
        const int scenes = static_cast<int>(book.listChapter[0].listStoryScene.size());
        int scene = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // The next scene from its start, as the story moves on when a scene ends.
            scene = (scene + 1) % scenes;
            book.SetCurrentScene(scene);
            book.SetCurrentStoryItem(0);
            book.SetCurrentLine(0);
            int target = loaded + 1;
            state.ResumeTiming();
            ScreenManager::LoadScreen("scene_Template");
            if (!StepUntilLoaded(loaded, target, 10)) {
                state.SkipWithError("the story screen did not load again");
                break;
            }
        }
        state.counters["scenes"] = scenes;
    }
    ScreenManager::Unsubscribe(subscription);
    Engine::Reset();
    fs::remove_all(data);
}
BENCHMARK(BM_StoryScreenSceneChange)->Unit(benchmark::kMicrosecond);

// Each save puts a line in before the one shown, or takes it out again: either way the story
// goes on from the same line, found where it went.
void BM_WatchedSceneSaved(benchmark::State& state) {
    fs::path home = fs::temp_directory_path() / ("dovra-watch-bench-" + std::to_string(getpid()));
    fs::create_directories(home / "data");
    fs::copy(DOVRA_DEFAULT_CONTENT, home / "content", fs::copy_options::recursive);
    Engine::Reset();
    ScreenManager::Reset();
    Resources::Reset();
    Resources::SetContentRoot(home / "content");
    Log::Reset();
    Log::SetStderr(Log::StderrMode::Off);
    Session::StartNew();
    ScreenLoader::ReleaseCachedPrefabs();
    ReleaseAnimatorControllers();
    DataFolder::Set(home / "data");
    Prefs::OpenInMemory();
    int loaded = 0;
    int subscription = ScreenManager::OnScreenLoaded(
        [&](const std::string& name, bool ok) { loaded += ok && name == "scene_Template"; });
    {
        StorySession session;
        SceneWatch watch;
        const fs::path scene = home / "content/Dovra/XML/1/_usa/scene_1.xml";
        std::string text;
        {
            std::ifstream in(scene);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::string mine = "<line actor=\"Mira\" emotion=\"Joy\">There you are!";
        std::string edited = text;
        edited.insert(edited.find(mine), "<line actor=\"Me\" emotion=\"Joy\">A line put in.</line>");
        if (session.Enter(1, "Tess") || !StepUntilLoaded(loaded, 1, 100)) {
            state.SkipWithError("chapter 1 can't be entered");
            return;
        }
        // On to Mira's first line.
        for (int i = 0; i < 2000 && StoryRunner::Current().storedText.find("There you are!") != 0; ++i) {
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            else if (StoryRunner::LineEnded()) StoryRunner::Next();
            Engine::Step();
            watch.Poll();
        }
        bool withLine = false;
        for (auto _ : state) {
            withLine = !withLine;
            const int target = loaded + 1;
            std::ofstream(scene, std::ios::trunc) << (withLine ? edited : text);
            int frames = 0;
            while ((loaded < target || StoryRunner::Current().storedText.find("There you are!") != 0) &&
                   frames < 100000) {
                watch.Poll();
                Engine::Step();
                ++frames;
            }
            if (frames == 100000) {
                state.SkipWithError("the edited scene was not shown again");
                break;
            }
        }
    }
    ScreenManager::Unsubscribe(subscription);
    Engine::Reset();
    fs::remove_all(home);
}
BENCHMARK(BM_WatchedSceneSaved)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
