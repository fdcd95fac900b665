#pragma once
// The magnifier of the editor's horizontal card list: while the list scrolls, the card at
// the middle of the visible area grows, its neighbours less, the rest rest small, and cards
// out of view hide their face so only visible cards are drawn.
#include <vector>

#include "platform/component.h"

namespace dovra {

class ScrollView;

class ScrollEditor : public Component {
public:
    ScrollView* scrollRect = nullptr;  // the parent's scroll view
    // Blend factor by closeness to the middle, as values at evenly spaced points of 0..1
    // joined linearly.
    std::vector<float> animationCurve{0, 1};
    float overPositionFactor = 200;

    void Awake() override;
    void Start() override;
    // New cards (a list opened again) are scaled the frame they are placed.
    void LateUpdate() override;
    void OnScrolling();

    float EvaluateCurve(float t) const;

private:
    Routine FirstScaling();
    size_t lastCardCount = 0;
};

}  // namespace dovra
