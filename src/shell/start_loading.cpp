/*
 * Runs the loading screen as one sequence: two bars filled by time, then screen 1 loaded in the
 * background with its progress on the third bar. Start prepares the bars and the sleep setting
 * before the sequence begins.
 */
#include "shell/start_loading.h"

#include "platform/input.h"
#include "platform/registry.h"
#include "platform/screens.h"
#include "platform/widgets.h"

namespace dovra {

namespace {
void SetBar(Slider* bar, float value) {
    if (bar) bar->SetValue(value);
}
}  // namespace

void StartLoading::Start() {
    // Saved before it is overwritten, since LoadSequence puts this value back.
    oldTimeout = Screen::sleepTimeout;
    Screen::sleepTimeout = Screen::NeverSleep;
    SetBar(loadingBarFirst, 0);
    SetBar(loadingBarSecond, 0);
    SetBar(loadingBarScene, 0);
    StartRoutine("LoadSequence", LoadSequence());
}

// Adds equal steps to the bar's current value, so the bar must start at 0. A duration of 2 gives a
// step of 0.005, about 200 steps. Zero or less returns before the division.
Routine StartLoading::FillBar(Slider* bar, float duration) {
    if (duration <= 0) co_return;
    float step = 1.f / (duration / 0.01f);
    for (float elapsed = 0; elapsed < duration; elapsed += 0.01f) {
        co_await WaitSeconds(0.01f);
        if (bar) bar->SetValue(bar->value + step);
    }
}

Routine StartLoading::LoadSequence() {
    co_await FillBar(loadingBarFirst, firstBarTime);
    co_await FillBar(loadingBarSecond, secondBarTime);
    asyncOperation = ScreenManager::LoadScreenAsync(1);
    if (!asyncOperation) co_return;
    asyncOperation->allowSceneActivation = false;
    while (!asyncOperation->isDone) {
        SetBar(loadingBarScene, asyncOperation->progress);
        // From 0.9 on, the screen may activate. `callOnce` limits this to one pass while the loop
        // keeps updating the bar until the load is done.
        if (asyncOperation->progress >= 0.9f && !callOnce) {
            callOnce = true;
            Screen::sleepTimeout = oldTimeout;
            asyncOperation->allowSceneActivation = true;
        }
        co_await NextFrame();
    }
}

DOVRA_COMPONENT(StartLoading, "StartLoading")
    .Field("loadingBarFirst", &StartLoading::loadingBarFirst)
    .Field("loadingBarSecond", &StartLoading::loadingBarSecond)
    .Field("loadingBarScene", &StartLoading::loadingBarScene)
    .Field("firstBarTime", &StartLoading::firstBarTime)
    .Field("secondBarTime", &StartLoading::secondBarTime)
    .Field("oldTimeout", &StartLoading::oldTimeout)
    .Field("callOnce", &StartLoading::callOnce);

}  // namespace dovra
