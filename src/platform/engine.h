#pragma once
// The engine loop: a deterministic frame of fixed length under a time scale. Headless runs
// step as fast as the CPU allows; interactive front ends pace Step() in real time.
//
// One frame: Start for components that have not started, Update, routines waiting for the
// next frame or for their time, LateUpdate, routines waiting for the end of the frame,
// end-of-frame work (deferred destroys, screen changes).
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/scene.h"

namespace dovra {

class Component;

struct Time {
    static inline float frameTime = 1.f / 60.f;  // unscaled length of one frame
    static inline float timeScale = 1.f;
    static inline float deltaTime = 0;  // scaled, of the current frame
    static inline float unscaledDeltaTime = 0;
    static inline double time = 0;      // scaled seconds since start
    static inline double realTime = 0;  // unscaled seconds since start
    static inline int64_t frameCount = 0;
};

class Engine {
public:
    // The current screen and the objects that survive screen changes.
    static Scene* ActiveScene();
    static Scene& Persistent();
    // Replaces the current screen at once (the old one is destroyed). Screen loading calls
    // this at the end of a frame.
    static void SetActiveScene(std::unique_ptr<Scene> scene);
    // Moves a root of the current screen to the objects that survive screen changes.
    static void DontDestroyOnLoad(Node* root);
    // Path lookup in the current screen, then in the surviving objects.
    static Node* Find(std::string_view path);

    static void Step();
    static void StepFrames(int frames);
    static void StepSeconds(double scaledSeconds);  // frames until that much scaled time passed
    // Runs Step() until stop() is true, at most maxFrames frames. Returns the frames run.
    static int64_t RunUntil(const std::function<bool()>& stop, int64_t maxFrames);

    // Work to do after the frame's end-of-frame routines (deferred destroys run first).
    static void OnEndOfFrame(std::function<void()> work);
    // Nodes waiting to be destroyed at the end of the frame.
    static void QueueDestroy(Node* node);
    static void ForgetQueued(Node* node);

    // Components woken but not yet started; the frame's start step walks this list rather
    // than the whole tree. The node code adds to it, a component's destructor leaves it.
    static void AwaitStart(Component* component);
    static void ForgetAwaitingStart(Component* component);

    // Back to process start: screens destroyed, clock at zero, default frame time and scale.
    static void Reset();
};

}  // namespace dovra
