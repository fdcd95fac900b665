/*
 * Moves and toggles stage objects by writing position, rotation, scale, active state or sorting
 * order straight onto them. The timed effects share one pattern: a public call stops the named
 * routine that may still be running and starts it afresh, and the routine advances by
 * Time::deltaTime, yielding after each step. The slide depends on Awake, which derives its limits
 * from the camera, while the walk can also be set off by a flag in the session's globals. The
 * registrations at the end bind string names to the operations and fields.
 */
#include "actors/scene_effects.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/effects.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/widgets.h"
#include "story/session.h"

namespace dovra {
namespace {
// Stream output drops trailing zeros: 3.5 gives "3.5", where std::to_string would give "3.500000".
std::string FormatFloat(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}
}  // namespace

// ---------------------------------------------------------------- background slide

void BackgroundMover::Awake() {
    Node* self = GetNode();
    anchoreBackgroundLeft = self->FindChild("AnchoreBackgroundLeft");
    anchoreBackgroundRight = self->FindChild("AnchoreBackgroundRight");
    backgroundHolder = self->FindChild("Background");
    camera = self->GetComponent<Camera>();
    // On this early return both limits stay 0. A missing holder is not reported here; the slide
    // routines check for it themselves.
    if (!anchoreBackgroundLeft || !anchoreBackgroundRight || !camera) {
        Log::Error("BackgroundMover: " + self->Path() + " lacks its anchors or camera");
        return;
    }
    // The anchors sit on the screen's bottom corners; the limits are the holder positions at
    // which the background's edge meets the screen's edge.
    float depth = anchoreBackgroundLeft->localPosition.z;
    Vec3 left = camera->ScreenToWorldPoint({0, 0, depth});
    Vec3 right = camera->ScreenToWorldPoint({static_cast<float>(Screen::width), 0, depth});
    anchoreBackgroundLeft->SetWorldPosition({left.x, left.y, anchoreBackgroundLeft->WorldPosition().z});
    anchoreBackgroundRight->SetWorldPosition({right.x, right.y, anchoreBackgroundRight->WorldPosition().z});
    // Reads the local x just set through the world position, so the anchors must be placed first.
    // With the default size 16.72 and anchors at -5 and 5, the limits are -8.36 + 5 = -3.36 and
    // 8.36 - 5 = 3.36.
    maxLeft = sizeBackground * -0.5f - anchoreBackgroundLeft->localPosition.x;
    maxRight = sizeBackground * 0.5f - anchoreBackgroundRight->localPosition.x;
}

// The directions are the view's: to look left, the background itself travels right, towards
// maxRight.
void BackgroundMover::MoveLeft() { Slide(+1, maxRight); }
void BackgroundMover::MoveRight() { Slide(-1, maxLeft); }
void BackgroundMover::MoveCenter() {
    // At exactly 0 the else branch is taken, and its loop ends without moving anything.
    if (backgroundHolder && backgroundHolder->localPosition.x < 0) Slide(+1, 0);
    else Slide(-1, 0);
}

// Both routines write the holder's x and read the shared factorSide and maxFactor, so both are
// stopped before these change; otherwise two slides could pull against each other.
void BackgroundMover::Slide(int direction, float target) {
    StopRoutine("MoveBackgroundRight");
    StopRoutine("MoveBackgroundLeft");
    factorSide = direction;
    maxFactor = target;
    if (direction > 0) StartRoutine("MoveBackgroundRight", MoveBackgroundRight());
    else StartRoutine("MoveBackgroundLeft", MoveBackgroundLeft());
}

Routine BackgroundMover::MoveBackgroundRight() {
    co_await NextFrame();
    if (!backgroundHolder) co_return;
    Log::Info("MoveBackgroundRight()" + FormatFloat(backgroundHolder->localPosition.x) + " < " +
              FormatFloat(maxFactor));
    while (backgroundHolder->localPosition.x < maxFactor) {
        // With the default speedMove of 20 this is 0.2 * 20 = 4 units a second. The clamp below
        // makes the last step land on the target exactly.
        float x = backgroundHolder->localPosition.x + Time::deltaTime * 0.2f * speedMove * factorSide;
        backgroundHolder->localPosition.x = std::min(x, maxFactor);
        co_await NextFrame();
    }
}

Routine BackgroundMover::MoveBackgroundLeft() {
    co_await NextFrame();
    if (!backgroundHolder) co_return;
    Log::Info("MoveBackgroundLeft()" + FormatFloat(backgroundHolder->localPosition.x) + " > " + FormatFloat(maxFactor));
    while (backgroundHolder->localPosition.x > maxFactor) {
        float x = backgroundHolder->localPosition.x + Time::deltaTime * 0.2f * speedMove * factorSide;
        backgroundHolder->localPosition.x = std::max(x, maxFactor);
        co_await NextFrame();
    }
}

// ---------------------------------------------------------------- shake

void BackgroundShake::Awake() { background = GetNode(); }

void BackgroundShake::Shake() {
    StopRoutine("Shake");
    StartRoutine("Shake", ShakeRoutine());
}

// 0 → +3 → −3 → +3 degrees at 10 degrees a second, growing the background by up to 6 %.
Routine BackgroundShake::ShakeRoutine() {
    co_await NextFrame();
    float angle = 0;
    float direction = 1;
    int reversals = 0;
    background->localScale = {1.05f, 1.05f, 1.05f};
    // The third reversal ends the loop: 0.3 s up to +3, then 0.6 s for each full swing, about 1.5
    // s in all.
    while (reversals <= 2) {
        angle += Time::deltaTime * direction * 10;
        if (angle > 3) {
            angle = 3;
            direction = -1;
            ++reversals;
        } else if (angle < -3) {
            angle = -3;
            direction = 1;
            ++reversals;
        }
        float scale = 1 + std::fabs(angle) * 0.02f;
        background->localScale = {scale, scale, scale};
        background->localRotationZ = -angle;
        co_await NextFrame();
    }
    // The shake stops at a full tilt, so the pose is reset here. Any other scale or rotation the
    // object had before is not restored.
    background->localRotationZ = 0;
    background->localScale = {1, 1, 1};
}

// ---------------------------------------------------------------- horse

void HorseWalk::Update() {
    if (!Session::Current().globals.MoveHorseFlag) return;
    // Cleared before the walk starts; left set, it would put the horse back at maxLeft on every
    // update.
    Session::Current().globals.MoveHorseFlag = false;
    StartWalk();
}

void HorseWalk::StartWalk() {
    GetNode()->localPosition.x = maxLeft;
    StopRoutine("Walk");
    StartRoutine("Walk", Walk());
}

Routine HorseWalk::Walk() {
    co_await NextFrame();
    // There is no clamp, so the horse may stop up to one step past maxRight, and it stays there
    // until the next walk.
    while (GetNode()->localPosition.x < maxRight) {
        GetNode()->localPosition.x += speed * Time::deltaTime;
        co_await NextFrame();
    }
}

// ---------------------------------------------------------------- canvas order, owl ribbon

void ChangeCanvasLayer::SetTo_0() {
    if (currentCanvas) currentCanvas->sortingOrder = 0;
}

void ChangeCanvasLayer::SetTo_20() {
    if (currentCanvas) currentCanvas->sortingOrder = 20;
}

void OwlStripeAnimationEvent::Start() {
    if (!ribbon) Log::Error("Nije namestena ribbon");
}

void OwlStripeAnimationEvent::AnimationEventRibbonHandler() {
    if (ribbon) ribbon->SetActive(false);
}

// The computed limits are not registered as fields, since Awake overwrites them.
DOVRA_COMPONENT(BackgroundMover, "BackgroundMover")
    .Op("MoveLeft", &BackgroundMover::MoveLeft)
    .Op("MoveRight", &BackgroundMover::MoveRight)
    .Op("MoveCenter", &BackgroundMover::MoveCenter)
    .Field("sizeBackground", &BackgroundMover::sizeBackground)
    .Field("speedMove", &BackgroundMover::speedMove);

DOVRA_COMPONENT(BackgroundShake, "BackgroundShake").Op("Shake", &BackgroundShake::Shake);

DOVRA_COMPONENT(HorseWalk, "HorseWalk")
    .Op("StartWalk", &HorseWalk::StartWalk)
    .Field("maxLeft", &HorseWalk::maxLeft)
    .Field("maxRight", &HorseWalk::maxRight)
    .Field("speed", &HorseWalk::speed);

DOVRA_COMPONENT(ChangeCanvasLayer, "ChangeCanvasLayer")
    .Op("SetTo_0", &ChangeCanvasLayer::SetTo_0)
    .Op("SetTo_20", &ChangeCanvasLayer::SetTo_20)
    .Field("currentCanvas", &ChangeCanvasLayer::currentCanvas);

DOVRA_COMPONENT(OwlStripeAnimationEvent, "OwlStripeAnimationEvent")
    .Op("AnimationEventRibbonHandler", &OwlStripeAnimationEvent::AnimationEventRibbonHandler)
    .Field("ribbon", &OwlStripeAnimationEvent::ribbon);

}  // namespace dovra
