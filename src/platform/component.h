#pragma once
// Components carry behaviour on nodes. Lifecycle, as the engine loop drives it:
//   Awake      once, when the component's node is first active after its screen (or
//              prefab copy) has been built completely
//   OnEnable / OnDisable   each time the component becomes active / inactive
//   Start      once, before its first Update
//   Update     every frame;  LateUpdate  after all of the frame's updates
//   OnDestroy  when its node is destroyed
// Timed routines belong to a component: they stop when it is destroyed or goes inactive.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/node.h"
#include "platform/routine.h"

namespace dovra {

class Component {
public:
    Component() = default;
    // A copy (prefab instantiation) copies fields, never the owner or running routines.
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    // The base versions do nothing and say so: the engine's frame walks then skip the
    // component (most kinds have no per-frame work).
    virtual void Update() { updateIsEmpty = true; }
    virtual void LateUpdate() { lateUpdateIsEmpty = true; }
    virtual void OnDestroy() {}

    Node* GetNode() const { return node; }
    // The registered kind name ("StoryManager"), or "" for unregistered kinds.
    std::string_view Kind() const;
    bool IsActiveAndEnabled() const { return enabled && node && node->ActiveInHierarchy(); }
    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on);

    // Timed routines, by name. Starting one on an inactive component logs an error and
    // does nothing. Stopping by name stops every routine of that name.
    void StartRoutine(std::string name, Routine routine);
    void StopRoutine(std::string_view name);
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;
    size_t RunningRoutineCount() const;

    // Engine bookkeeping.
    bool awakeCalled = false;
    bool startCalled = false;
    bool enabledCalled = false;  // OnEnable ran and OnDisable has not since
    bool updateIsEmpty = false, lateUpdateIsEmpty = false;
    std::vector<std::unique_ptr<RoutineState>>& Routines() { return routines; }

protected:
    bool enabled = true;

private:
    friend class Node;
    Node* node = nullptr;
    std::vector<std::unique_ptr<RoutineState>> routines;
};

}  // namespace dovra
