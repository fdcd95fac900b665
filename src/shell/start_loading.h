#pragma once
// The loading screen: two timed bars, then the main menu loaded asynchronously with its
// activation held back until the load is ready, the third bar showing the load's progress.
// The device stays awake meanwhile.
#include <memory>

#include "platform/component.h"

namespace dovra {

class Slider;
struct ScreenLoadOperation;

class StartLoading : public Component {
public:
    Slider* loadingBarFirst = nullptr;
    Slider* loadingBarSecond = nullptr;
    Slider* loadingBarScene = nullptr;
    float firstBarTime = 0;
    float secondBarTime = 0;
    std::shared_ptr<ScreenLoadOperation> asyncOperation;
    int oldTimeout = 0;
    bool callOnce = false;

    void Start() override;

private:
    Routine LoadSequence();
    static Routine FillBar(Slider* bar, float duration);
};

}  // namespace dovra
