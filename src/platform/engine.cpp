#include "platform/engine.h"

#include <algorithm>

#include "platform/component.h"
#include "platform/node.h"
#include "platform/routine.h"

namespace dovra {
namespace {
// Defined before the scenes so it outlives them: their components leave it as they go.
std::vector<Component*> awaitingStart;
std::unique_ptr<Scene> activeScene;
std::unique_ptr<Scene> persistentScene;
std::vector<Node*> destroyQueue;
std::vector<std::function<void()>> endOfFrameWork;

// Calls f on every enabled component of active nodes, in tree order. Children added during
// the walk are visited; the walk reads sizes afresh at every step for that reason.
// `pass` names the frame walk (0 Update, 1 LateUpdate): a subtree found to hold no component
// with work for that walk is skipped until the tree or a node's activity changes (see
// Node::WalkVersion).
template <typename F>
void ForEachActive(Node* node, int pass, F&& f) {
    if (!node->ActiveSelf() || node->IsMarkedForDestroy()) return;
    Node::WalkCache& cache = node->walkCache[pass];
    uint64_t version = Node::WalkVersion();
    if (cache.version == version && !cache.needed) return;
    bool needed = false;
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        if (c->IsEnabled() && c->awakeCalled) f(c);
        needed = needed || !(pass == 0 ? c->updateIsEmpty : c->lateUpdateIsEmpty);
    }
    const auto& children = node->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i].get();
        ForEachActive(child, pass, f);
        // A hidden child is reached again only once shown, which changes the walk version;
        // one waiting to be destroyed never is.
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        const Node::WalkCache& c = child->walkCache[pass];
        needed = needed || c.version != Node::WalkVersion() || c.needed;
    }
    if (Node::WalkVersion() == version) cache = {version, needed};
}

// Whether the engine's walks reach this node this frame: active, not waiting to be destroyed,
// and under a root of the current screen or of the surviving objects.
bool Reached(const Node* node) {
    const Node* n = node;
    for (; n; n = n->Parent()) {
        if (!n->ActiveSelf() || n->IsMarkedForDestroy()) return false;
        if (!n->Parent()) break;
    }
    Scene* scene = n ? n->OwnerScene() : nullptr;
    return scene && (scene == activeScene.get() || scene == persistentScene.get());
}

// Start for every woken component that is active and enabled, in the order they woke;
// components woken by a Start are started in the same frame.
void StartAwaiting() {
    for (size_t i = 0; i < awaitingStart.size(); ++i) {
        Component* c = awaitingStart[i];
        if (!c || c->startCalled || !c->IsEnabled() || !Reached(c->GetNode())) continue;
        awaitingStart[i] = nullptr;
        c->startCalled = true;
        c->Start();
    }
    std::erase_if(awaitingStart, [](Component* c) { return !c || c->startCalled; });
}

// A frame walk's calls written down in order, so that the frames between two changes of what
// the walk reaches (most frames) go through a list instead of the tree. Every component with
// work for the walk is listed whatever its flags, which are read at the call as the walk read
// them. Each listed node keeps its place in its parent (or its scene) as the walk found it:
// when a call changes the tree or a node's activity, the walk goes on from that place in the
// tree as it now is, exactly as the tree walk would have.
struct WalkSchedule {
    struct Place {
        Node* node;
        int parent;     // the enclosing place; -1 for a root
        size_t index;   // position among the parent's children (or the scene's roots)
        int scene;      // 0 the current screen, 1 the surviving objects
    };
    struct Call {
        Component* component;
        int place;
        size_t index;  // position among the node's components
    };
    uint64_t version = 0, scenes = 0;
    Scene* sceneAt[2] = {nullptr, nullptr};
    std::vector<Place> places;
    std::vector<Call> calls;
};
WalkSchedule schedules[2];
uint64_t sceneChanges = 1;  // the current screen or the surviving objects' scene replaced

// Lists the walk's calls below `node` (the tree walk's order and skipping) into `s`.
void ListActive(Node* node, int parent, size_t index, int scene, int pass, WalkSchedule& s) {
    if (!node->ActiveSelf() || node->IsMarkedForDestroy()) return;
    Node::WalkCache& cache = node->walkCache[pass];
    uint64_t version = Node::WalkVersion();
    if (cache.version == version && !cache.needed) return;
    int place = static_cast<int>(s.places.size());
    s.places.push_back({node, parent, index, scene});
    bool needed = false;
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        bool work = !(pass == 0 ? c->updateIsEmpty : c->lateUpdateIsEmpty);
        if (work) s.calls.push_back({c, place, i});
        needed = needed || work;
    }
    const auto& children = node->Children();
    for (size_t i = 0; i < children.size(); ++i) {
        Node* child = children[i].get();
        ListActive(child, place, i, scene, pass, s);
        if (!child->ActiveSelf() || child->IsMarkedForDestroy()) continue;
        const Node::WalkCache& c = child->walkCache[pass];
        needed = needed || c.version != version || c.needed;
    }
    cache = {version, needed};
}

// The tree walk from just after call `at`, as the tree now stands: the rest of that node's
// components and its children, then the later children of each enclosing node, then the
// later roots and scenes.
template <typename F>
void WalkOnFrom(const WalkSchedule& s, size_t at, int pass, F& f) {
    const WalkSchedule::Call& call = s.calls[at];
    const WalkSchedule::Place* place = &s.places[call.place];
    Node* node = place->node;
    for (size_t i = call.index + 1; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        if (c->IsEnabled() && c->awakeCalled) f(c);
    }
    for (size_t i = 0; i < node->Children().size(); ++i) ForEachActive(node->Children()[i].get(), pass, f);
    for (; place->parent >= 0; place = &s.places[place->parent]) {
        Node* parent = s.places[place->parent].node;
        for (size_t i = place->index + 1; i < parent->Children().size(); ++i)
            ForEachActive(parent->Children()[i].get(), pass, f);
    }
    for (int k = place->scene; k < 2; ++k) {
        Scene* scene = s.sceneAt[k];
        if (!scene) continue;
        for (size_t i = k == place->scene ? place->index + 1 : 0; i < scene->Roots().size(); ++i)
            ForEachActive(scene->Roots()[i].get(), pass, f);
    }
}

template <typename F>
void ForEachActiveEverywhere(int pass, F&& f) {
    WalkSchedule& s = schedules[pass];
    if (s.version != Node::WalkVersion() || s.scenes != sceneChanges) {
        s.places.clear();
        s.calls.clear();
        s.sceneAt[0] = activeScene.get();
        s.sceneAt[1] = persistentScene.get();
        for (int k = 0; k < 2; ++k)
            if (Scene* scene = s.sceneAt[k])
                for (size_t i = 0; i < scene->Roots().size(); ++i)
                    ListActive(scene->Roots()[i].get(), -1, i, k, pass, s);
        s.version = Node::WalkVersion();
        s.scenes = sceneChanges;
    }
    const uint64_t version = s.version;
    for (size_t i = 0; i < s.calls.size(); ++i) {
        Component* c = s.calls[i].component;
        if (c->IsEnabled() && c->awakeCalled) f(c);
        if (Node::WalkVersion() != version) return WalkOnFrom(s, i, pass, f);
    }
}

void ResumeRoutinesWaitingFor(bool endOfFrame) {
    std::vector<LiveRoutine> snapshot = LiveRoutineList();
    uint64_t removalsAtSnapshot = RoutineRemovals();
    for (auto [id, s] : snapshot) {
        if (RoutineRemovals() != removalsAtSnapshot) s = FindRoutine(id);  // some state went away
        if (!s || s->finished || s->stopped || s->lastResumedFrame == Time::frameCount) continue;
        bool due = false;
        if (endOfFrame) {
            due = s->wait == WaitKind::EndOfFrame;
        } else {
            due = s->wait == WaitKind::NextFrame || (s->wait == WaitKind::Seconds && Time::time >= s->resumeAt) ||
                  (s->wait == WaitKind::UnscaledSeconds && Time::realTime >= s->resumeAt);
        }
        if (!due) continue;
        Component* owner = s->owner;
        ResumeRoutine(*s);
        // A finished routine leaves its owner's list.
        if (owner && (s = FindRoutine(id)) && s->finished) {
            auto& list = owner->Routines();
            auto it = std::find_if(list.begin(), list.end(), [routineId = id](auto& r) { return r->id == routineId; });
            if (it != list.end()) {
                auto done = std::move(*it);
                list.erase(it);
                ReleaseRoutine(std::move(done));
            }
        }
    }
}
}  // namespace

Scene* Engine::ActiveScene() { return activeScene.get(); }

Scene& Engine::Persistent() {
    if (!persistentScene) {
        persistentScene = std::make_unique<Scene>("DontDestroyOnLoad");
        ++sceneChanges;
    }
    return *persistentScene;
}

void Engine::SetActiveScene(std::unique_ptr<Scene> scene) {
    activeScene.reset();  // the old screen's objects are destroyed first
    activeScene = std::move(scene);
    ++sceneChanges;
}

void Engine::DontDestroyOnLoad(Node* root) {
    if (!root) return;
    root = root->Root();
    Scene* owner = root->OwnerScene();
    if (!owner || owner == persistentScene.get()) return;
    if (auto taken = owner->TakeRoot(root)) Persistent().AddRoot(std::move(taken));
}

Node* Engine::Find(std::string_view path) {
    if (activeScene)
        if (Node* n = activeScene->Find(path)) return n;
    return persistentScene ? persistentScene->Find(path) : nullptr;
}

void Engine::Step() {
    Time::unscaledDeltaTime = Time::frameTime;
    Time::deltaTime = Time::frameTime * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::realTime += Time::unscaledDeltaTime;
    ++Time::frameCount;

    StartAwaiting();
    ForEachActiveEverywhere(0, [](Component* c) {
        if (c->startCalled && !c->updateIsEmpty) c->Update();
    });
    ResumeRoutinesWaitingFor(false);
    ForEachActiveEverywhere(1, [](Component* c) {
        if (c->startCalled && !c->lateUpdateIsEmpty) c->LateUpdate();
    });
    ResumeRoutinesWaitingFor(true);

    while (!destroyQueue.empty()) {
        Node* n = destroyQueue.front();
        DestroyNodeImmediate(n);  // removes itself (and its descendants) from the queue
    }
    auto work = std::move(endOfFrameWork);
    endOfFrameWork.clear();
    for (auto& w : work) w();
}

void Engine::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) Step();
}

void Engine::StepSeconds(double scaledSeconds) {
    double until = Time::time + scaledSeconds - 1e-9;
    while (Time::time < until) Step();
}

int64_t Engine::RunUntil(const std::function<bool()>& stop, int64_t maxFrames) {
    int64_t frames = 0;
    while (frames < maxFrames && !stop()) {
        Step();
        ++frames;
    }
    return frames;
}

void Engine::OnEndOfFrame(std::function<void()> work) { endOfFrameWork.push_back(std::move(work)); }

void Engine::AwaitStart(Component* component) { awaitingStart.push_back(component); }

void Engine::ForgetAwaitingStart(Component* component) {
    std::replace(awaitingStart.begin(), awaitingStart.end(), component, static_cast<Component*>(nullptr));
}

void Engine::QueueDestroy(Node* node) { destroyQueue.push_back(node); }

void Engine::ForgetQueued(Node* node) {
    destroyQueue.erase(std::remove(destroyQueue.begin(), destroyQueue.end(), node), destroyQueue.end());
}

void Engine::Reset() {
    activeScene.reset();
    persistentScene.reset();
    ++sceneChanges;
    destroyQueue.clear();
    endOfFrameWork.clear();
    awaitingStart.clear();
    Time::frameTime = 1.f / 60.f;
    Time::timeScale = 1.f;
    Time::deltaTime = Time::unscaledDeltaTime = 0;
    Time::time = Time::realTime = 0;
    Time::frameCount = 0;
}

}  // namespace dovra
