// A scene change on the story screen: from the request to load the story screen again (what
// the story does when a scene ends) to the end of the frame in which the new screen is
// built, awake and current, with the next scene's items read. Bundled story, chapter 1, its
// scenes in turn; preference store in memory. Target: 1 ms.
//   scene_change_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <filesystem>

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

}  // namespace

BENCHMARK_MAIN();
