/*
 * Keeps the registry of live timed routines and carries control between nested coroutine frames. A
 * RoutineState joins the id-ordered list when constructed and leaves it when destroyed, or earlier
 * when released while running. ResumeRoutine enters the frame in current; awaiting another Routine
 * moves current inwards, and finishing that one moves it back out to its parent. The wait types
 * just record on the state what is awaited, so the caller of ResumeRoutine has to decide when that
 * has come.
 */
#include "platform/routine.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"

namespace dovra {
namespace {
uint64_t nextRoutineId = 1;
using LiveEntry = LiveRoutine;
uint64_t removals = 0;
// Sorted by id (ids only grow, so a new state goes last): routines resume in the order they
// were started, and a lookup is a binary search. The engine walks this twice a frame.
// Never destroyed: screens torn down during process exit still unregister their routines.
std::vector<LiveEntry>& LiveRoutines() {
    static auto* live = new std::vector<LiveEntry>();
    return *live;
}
std::vector<LiveEntry>::iterator FindLive(uint64_t id) {
    auto& live = LiveRoutines();
    return std::lower_bound(live.begin(), live.end(), id, [](const LiveEntry& e, uint64_t v) { return e.id < v; });
}
// A state released while running comes here twice, from ReleaseRoutine and from its destructor;
// the second call finds no such id and leaves the count alone.
void EraseLive(uint64_t id) {
    auto it = FindLive(id);
    if (it != LiveRoutines().end() && it->id == id) {
        LiveRoutines().erase(it);
        ++removals;
    }
}
// States released while their routine was running; freed once it has suspended.
std::vector<std::unique_ptr<RoutineState>>& Parked() {
    static auto* parked = new std::vector<std::unique_ptr<RoutineState>>();
    return *parked;
}
}  // namespace

RoutineState::RoutineState() : id(nextRoutineId++) { LiveRoutines().push_back({id, this}); }

// Unregisters first, so nothing run by the frame's destruction can find this state by id.
// Destroying the outermost frame also destroys the Routine objects held in it, and with them the
// inner frames.
RoutineState::~RoutineState() {
    EraseLive(id);
    if (root) root.destroy();
}

RoutineState* FindRoutine(uint64_t id) {
    auto it = FindLive(id);
    return it != LiveRoutines().end() && it->id == id ? it->state : nullptr;
}

std::vector<uint64_t> LiveRoutineIds() {
    std::vector<uint64_t> ids;
    ids.reserve(LiveRoutines().size());
    for (const auto& e : LiveRoutines()) ids.push_back(e.id);
    return ids;
}

const std::vector<LiveRoutine>& LiveRoutineList() { return LiveRoutines(); }
uint64_t RoutineRemovals() { return removals; }

void ReleaseRoutine(std::unique_ptr<RoutineState> state) {
    if (!state) return;
    state->stopped = true;
    state->owner = nullptr;
    // A coroutine frame must not be destroyed while it executes, so a running state is parked;
    // otherwise the unique_ptr destroys it on return.
    if (state->running) {
        EraseLive(state->id);  // never resumed again
        Parked().push_back(std::move(state));
    }
}

void ResumeRoutine(RoutineState& state) {
    if (state.finished || state.stopped || !state.current) return;
    state.running = true;
    // Cleared before resuming, because the awaiters set the new wait before control comes back
    // here.
    state.wait = WaitKind::None;
    state.lastResumedFrame = Time::frameCount;
    state.current.resume();
    state.running = false;
    auto& parked = Parked();
    if (!parked.empty()) {
        for (auto it = parked.begin(); it != parked.end();) {
            if (!(*it)->running) it = parked.erase(it);
            else ++it;
        }
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle) handle.destroy();
        handle = o.handle;
        o.handle = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (handle) handle.destroy();
}

coro::coroutine_handle<> Routine::await_suspend(Handle awaiting) noexcept {
    RoutineState* state = awaiting.promise().state;
    handle.promise().parent = awaiting;
    handle.promise().state = state;
    // The next ResumeRoutine must enter the inner frame, not the one waiting for it.
    if (state) state->current = handle;
    return handle;  // run the inner routine now
}

coro::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto& p = h.promise();
    if (p.parent) {
        if (p.state) p.state->current = p.parent;
        return p.parent;  // the awaiting routine carries on
    }
    // The outermost frame is done: the no-op handle returns control to ResumeRoutine.
    if (p.state) p.state->finished = true;
    return coro::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
    Log::Error("A timed routine ended with an exception");
    if (state) state->finished = true;
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    if (auto* s = h.promise().state) {
        s->wait = WaitKind::Seconds;
        s->resumeAt = Time::time + seconds;
    }
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const noexcept {
    if (auto* s = h.promise().state) {
        s->wait = WaitKind::UnscaledSeconds;
        s->resumeAt = Time::realTime + seconds;
    }
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
    if (auto* s = h.promise().state) s->wait = WaitKind::NextFrame;
}

void EndOfFrame::await_suspend(Routine::Handle h) const noexcept {
    if (auto* s = h.promise().state) s->wait = WaitKind::EndOfFrame;
}

}  // namespace dovra
