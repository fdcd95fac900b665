#pragma once
// Timed routines: C++20 coroutines owned by a component and driven by the engine loop.
//
//   Routine TextBox::ShowText(std::string text) {
//       for (...) { ...; co_await WaitSeconds(0.03f); }
//   }
//   StartRoutine("ShowText", ShowText(text));
//
// A routine may co_await another Routine: the inner one runs to its end first.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/coroutine_compat.h"

namespace dovra {

class Component;
struct RoutineState;

class Routine {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineState* state = nullptr;  // the running entry this frame belongs to
        Handle parent;                  // the routine that awaits this one, if any
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            coro::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(handle); }
    Handle Release() {
        Handle h = handle;
        handle = nullptr;
        return h;
    }

    // Awaiting a routine runs it inside the awaiting one.
    bool await_ready() const noexcept { return !handle || handle.done(); }
    coro::coroutine_handle<> await_suspend(Handle awaiting) noexcept;
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : handle(h) {}
    Handle handle;
};

// What a suspended routine waits for.
enum class WaitKind { None, Seconds, UnscaledSeconds, NextFrame, EndOfFrame };

struct RoutineState {
    uint64_t id = 0;  // unique while the state lives; the engine looks states up by it
    std::string name;
    Component* owner = nullptr;
    Routine::Handle root;     // outermost coroutine frame (owned)
    Routine::Handle current;  // innermost running frame
    WaitKind wait = WaitKind::NextFrame;
    double resumeAt = 0;  // for Seconds: scaled time; UnscaledSeconds: real time
    bool finished = false;
    bool stopped = false;
    bool running = false;  // inside ResumeRoutine right now
    int64_t lastResumedFrame = -1;
    RoutineState();
    ~RoutineState();
};

struct WaitSeconds {
    float seconds;
    explicit WaitSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits in real seconds, unaffected by the time scale.
struct WaitRealSeconds {
    float seconds;
    explicit WaitRealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Runs the routine until it suspends again or finishes.
void ResumeRoutine(RoutineState& state);
// The live routine with this id, or nullptr.
RoutineState* FindRoutine(uint64_t id);
// Every live routine id, in start order (a snapshot for the engine loop).
std::vector<uint64_t> LiveRoutineIds();
// Every live routine in start order. The engine walks a copy; the states it points at stay
// valid as long as RoutineRemovals() hasn't changed since the copy was taken.
struct LiveRoutine {
    uint64_t id;
    RoutineState* state;
};
const std::vector<LiveRoutine>& LiveRoutineList();
uint64_t RoutineRemovals();
// Destroys a state, or parks it until its routine has suspended when it is running now.
void ReleaseRoutine(std::unique_ptr<RoutineState> state);

}  // namespace dovra
