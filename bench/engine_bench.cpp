// One engine frame over a screen the size of a busy story screen: 2,000 nodes, 200 running
// timed routines and 50 panel animators opening and closing.
#include <benchmark/benchmark.h>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/log.h"

using namespace dovra;

namespace {

// A widget-like component that does a little work every frame.
struct Widget : Component {
    float value = 0;
    void Update() override { value += Time::deltaTime; }
};

// Ticks only count resumptions. Neither loop ends, so each routine stays alive for the whole run
// and hands control back only at its co_await.
struct Ticker : Component {
    int ticks = 0;
    Routine EveryFrame() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    Routine Blink(float seconds) {
        for (;;) {
            ++ticks;
            co_await WaitSeconds(seconds);
        }
    }
    void Start() override {
        // Odd siblings resume every frame and even ones sleep between ticks, so both kinds of wait
        // are exercised. The pause depends on the index: sibling 2 waits 0.05 + 0.01 * 2 = 0.07
        // seconds.
        if (GetNode()->SiblingIndex() % 2) StartRoutine("Tick", EveryFrame());
        else StartRoutine("Tick", Blink(0.05f + 0.01f * static_cast<float>(GetNode()->SiblingIndex() % 7)));
    }
};

// Flips its panel's "IsOpen" every `period` frames, starting at a different frame per panel.
struct Toggler : Component {
    Animator* animator = nullptr;
    int period = 40, frame = 0;
    void Update() override {
        // The counter is raised before the test, so a panel starting at 39 flips on its first
        // Update and one starting at 0 on its 40th. Starts of 40 to 49 share the phase of 0 to 9,
        // which gives one or two flips per round of updates. The animator must be set before the
        // first Update.
        if (++frame % period == 0) animator->SetBool("IsOpen", !animator->GetBool("IsOpen"));
    }
};

// Gives the panel an alpha to animate: it is just stored, with nothing drawn.
struct Fader : Component, AlphaTarget {
    float alpha = 1;
    void SetAlpha(float a) override { alpha = a; }
    float GetAlpha() const override { return alpha; }
};

void BuildScreen() {
    Engine::Reset();
    Log::SetStderr(Log::StderrMode::Off);
    auto controller = ReadAnimatorController(Json::parse(R"({
        "template": "Panel", "openDuration": 0.3, "closeDuration": 0.2,
        "tracks": [{"property": "anchoredPosition", "closed": [0, -1500], "open": [0, 0]},
                   {"property": "alpha", "closed": 0, "open": 1},
                   {"property": "scale", "path": "Item0", "closed": 0.8, "open": 1}]})"),
                                             "Dovra/Animators/Bench");
    auto scene = std::make_unique<Scene>("Bench");
    Node* canvas = scene->CreateRoot("Canvas");
    int nodes = 1, routines = 0;
    for (int p = 0; p < 50; ++p) {
        Node* panel = canvas->CreateChild("Panel" + std::to_string(p));
        ++nodes;
        panel->Rect();
        panel->AddComponent<Fader>();
        auto* animator = panel->AddComponent<Animator>();
        animator->SetController(controller);
        auto* toggler = panel->AddComponent<Toggler>();
        toggler->animator = animator;
        toggler->frame = p;
        // A full panel adds 40 nodes, itself and 39 items. With the canvas, 49 panels make 1,961,
        // so the last panel stops at 38 items and the total is exactly 2,000.
        for (int i = 0; nodes < 2000 && i < 39; ++i, ++nodes) {
            Node* item = panel->CreateChild("Item" + std::to_string(i));
            item->Rect();
            if (i % 2 == 0) item->AddComponent<Widget>();
            // Four items in each of 50 panels give the 200 routines.
            if (i < 4 && routines < 200) {
                item->AddComponent<Ticker>();
                ++routines;
            }
        }
    }
    // The canvas pointer stays valid, since the move hands over ownership without relocating the
    // scene.
    Engine::SetActiveScene(std::move(scene));
    AwakeTree(canvas);
    Engine::Step();  // every component starts, every routine is running
}

void BM_EngineFrame(benchmark::State& state) {
    // Building stays outside the timed loop, but is repeated whenever the library calls this
    // function again with another iteration count.
    BuildScreen();
    for (auto _ : state) Engine::Step();
    state.counters["frames"] = static_cast<double>(Time::frameCount);
    Engine::Reset();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
