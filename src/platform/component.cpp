/*
 * Keeps a component's enabled state in step with its hooks and owns its timed routines. A started
 * routine is moved into the component's list and run to its first wait; stopping takes it off the
 * list and then releases it.
 */
#include "platform/component.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"

namespace dovra {

Component::~Component() {
    StopAllRoutines();
    // An awake component that has not started may still be awaited by the engine, which must not
    // keep a pointer to a destroyed one.
    if (awakeCalled && !startCalled) Engine::ForgetAwaitingStart(this);
}

std::string_view Component::Kind() const {
    const ComponentKind* kind = ComponentRegistry::KindOf(*this);
    return kind ? std::string_view(kind->name) : std::string_view();
}

void Component::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // The flag has changed by now, but the hooks wait until the component is awake on an active
    // node.
    if (!node || !node->ActiveInHierarchy() || !awakeCalled) return;
    if (on && !enabledCalled) {
        // Set before the hook runs, so a hook that calls SetEnabled itself sees the state it is
        // in.
        enabledCalled = true;
        OnEnable();
    } else if (!on && enabledCalled) {
        enabledCalled = false;
        OnDisable();
    }
}

void Component::StartRoutine(std::string name, Routine routine) {
    if (!routine.Valid()) return;
    if (!IsActiveAndEnabled()) {
        Log::Error("Routine \"" + name + "\" couldn't be started because " +
                   (node ? "\"" + node->Path() + "\"" : std::string("its component")) + " is inactive");
        return;  // the routine's frame is destroyed with `routine`
    }
    auto state = std::make_unique<RoutineState>();
    state->name = std::move(name);
    state->owner = this;
    state->root = routine.Release();
    // The coroutine's promise points back to its state, so this must be set before the first
    // resume.
    state->root.promise().state = state.get();
    state->current = state->root;
    RoutineState* raw = state.get();
    routines.push_back(std::move(state));
    // A routine runs at once up to its first wait: the caller sees its first step done.
    ResumeRoutine(*raw);
    if (raw->finished) {
        // Searched by address, because the first step may have started or stopped other routines
        // and shifted the positions.
        auto it = std::find_if(routines.begin(), routines.end(), [raw](auto& s) { return s.get() == raw; });
        if (it != routines.end()) {
            auto done = std::move(*it);
            routines.erase(it);
            ReleaseRoutine(std::move(done));
        }
    }
}

void Component::StopRoutine(std::string_view name) {
    // Matches leave the list before any is released, so nothing that runs during a release can
    // disturb this walk.
    std::vector<std::unique_ptr<RoutineState>> stopped;
    for (auto it = routines.begin(); it != routines.end();) {
        if ((*it)->name == name) {
            stopped.push_back(std::move(*it));
            it = routines.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& s : stopped) ReleaseRoutine(std::move(s));
}

void Component::StopAllRoutines() {
    auto all = std::move(routines);
    routines.clear();
    for (auto& s : all) ReleaseRoutine(std::move(s));
}

bool Component::IsRoutineRunning(std::string_view name) const {
    for (const auto& s : routines)
        if (s->name == name && !s->finished && !s->stopped) return true;
    return false;
}

// Counts each entry still in the list, also those marked finished or stopped, which
// IsRoutineRunning leaves out.
size_t Component::RunningRoutineCount() const { return routines.size(); }

}  // namespace dovra
