// Drawing the bundled story screen at the 1080×1920 reference: the draw list built from the
// scene graph (target <= 0.2 ms) and its pixels drawn offscreen (target <= 8 ms per frame),
// the window's frame time under a display (run under Xvfb: xvfb-run build/bench/render_bench),
// and the memory every bundled picture takes once decoded (target <= 150 MB).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

#include "app/process_state.h"
#include "app/story_session.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "playback/story_runner.h"
#include "render/draw_list.h"
#include "render/painter.h"

using namespace dovra;
namespace fs = std::filesystem;

namespace {

// The story screen on the third line of chapter 1, with its actors on stage.
class StoryScreen {
public:
    StoryScreen() {
        ResetProcessState();
        Log::SetStderr(Log::StderrMode::Off);
        data = fs::temp_directory_path() / ("dovra-render-bench-" + std::to_string(getpid()));
        fs::create_directories(data);
        Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
        DataFolder::Set(data);
        Prefs::OpenInMemory();
        if (session.Enter(1, "Player")) return;
        for (int lines = 0, frames = 0; frames < 60 * 60 && lines < 3; ++frames) {
            Engine::Step();
            if (StoryRunner::Typing()) StoryRunner::ShowWholeLine();
            if (StoryRunner::LineEnded() && ++lines < 3) StoryRunner::Next();
        }
        Engine::StepSeconds(1);
        ready = true;
    }
    ~StoryScreen() {
        ResetProcessState();
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    bool ready = false;

private:
    fs::path data;
    StorySession session;
};

void BM_DrawList(benchmark::State& state) {
    StoryScreen screen;
    if (!screen.ready) return state.SkipWithError("the story screen didn't start");
    size_t commands = 0;
    for (auto _ : state) {
        DrawList list = BuildDrawList(1080, 1920);
        commands = list.commands.size();
        benchmark::DoNotOptimize(list);
    }
    state.counters["commands"] = static_cast<double>(commands);
}
BENCHMARK(BM_DrawList)->Unit(benchmark::kMillisecond);

void BM_OffscreenPixels(benchmark::State& state) {
    StoryScreen screen;
    if (!screen.ready) return state.SkipWithError("the story screen didn't start");
    DrawList list = BuildDrawList(1080, 1920);
    OffscreenRenderer offscreen;
    offscreen.Render(list);  // pictures decoded, text drawn once
    for (auto _ : state) benchmark::DoNotOptimize(offscreen.Render(list));
    // What the painter holds for this screen: its sheets, texts and scaled sprites.
    if (Painter* painter = offscreen.CurrentPainter())
        state.counters["held_MB"] = static_cast<double>(painter->TextureBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_OffscreenPixels)->Unit(benchmark::kMillisecond);

// One frame of the window: engine step, draw list, pixels, present; with the renderer SDL
// picks first (under Xvfb, OpenGL drawn by Mesa's llvmpipe) and with SDL's software one.
void BM_WindowFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return state.SkipWithError("no display: run under xvfb-run");
    StoryScreen screen;
    if (!screen.ready) return state.SkipWithError("the story screen didn't start");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError(SDL_GetError());
    SDL_Window* window = SDL_CreateWindow("Dovra bench", 0, 0, 540, 960, 0);
    Uint32 flags = state.range(0) ? SDL_RENDERER_SOFTWARE : 0;
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, flags) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
    } else {
        Painter painter(renderer);
        for (auto _ : state) {
            Engine::Step();
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(renderer, &w, &h);
            painter.Draw(BuildDrawList(w, h));
            SDL_RenderPresent(renderer);
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        state.SetLabel(info.name ? info.name : "");
    }
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_WindowFrame)->Arg(0)->Arg(1)->ArgName("software")->Unit(benchmark::kMillisecond);

// Every sheet under Dovra/Texture decoded into one painter.
void BM_AllPicturesLoaded(benchmark::State& state) {
    Resources::SetContentRoot(DOVRA_DEFAULT_CONTENT);
    size_t bytes = 0;
    long rssBefore = 0, rssAfter = 0;
    for (auto _ : state) {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        rssBefore = u.ru_maxrss;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        {
            Painter painter(renderer);
            for (const auto& name : Resources::ListFolder("Dovra/Texture"))
                if (name.ends_with(".json")) painter.Preload("Dovra/Texture/" + name.substr(0, name.size() - 5));
            bytes = painter.TextureBytes();
            getrusage(RUSAGE_SELF, &u);
            rssAfter = u.ru_maxrss;
        }
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    state.counters["picture_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = static_cast<double>(rssAfter) / 1024.0;
    state.counters["rss_growth_MB"] = static_cast<double>(rssAfter - rssBefore) / 1024.0;
}
BENCHMARK(BM_AllPicturesLoaded)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
