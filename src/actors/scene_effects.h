#pragma once
// Small stage effects of the story screen: the background slides and shakes behind the
// actors, a horse walks across, a canvas changes drawing order, an owl ribbon hides.
#include <string>

#include "platform/component.h"
#include "platform/routine.h"

namespace dovra {

class Camera;
class Canvas;

class BackgroundMover : public Component {
public:
    Node* anchoreBackgroundLeft = nullptr;
    Node* anchoreBackgroundRight = nullptr;
    Node* backgroundHolder = nullptr;
    Camera* camera = nullptr;
    float sizeBackground = 16.72f;  // world units
    float speedMove = 20;
    int factorSide = 1;
    float maxLeft = 0, maxRight = 0;
    float maxFactor = 0;  // target x of the running slide

    void Awake() override;

    void MoveLeft();
    void MoveRight();
    void MoveCenter();

private:
    void Slide(int direction, float target);
    Routine MoveBackgroundRight();
    Routine MoveBackgroundLeft();
};

class BackgroundShake : public Component {
public:
    Node* background = nullptr;  // its own object

    void Awake() override;
    void Shake();

private:
    Routine ShakeRoutine();
};

class HorseWalk : public Component {
public:
    float maxLeft = -15;
    float maxRight = 17;
    float speed = 0.1f;  // world units per second

    void Update() override;
    void StartWalk();

private:
    Routine Walk();
};

class ChangeCanvasLayer : public Component {
public:
    Canvas* currentCanvas = nullptr;

    void SetTo_0();
    void SetTo_20();
};

class OwlStripeAnimationEvent : public Component {
public:
    Node* ribbon = nullptr;

    void Start() override;
    void AnimationEventRibbonHandler();
};

}  // namespace dovra
