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

template <typename F>
void ForEachActiveEverywhere(int pass, F&& f) {
    for (Scene* scene : {activeScene.get(), persistentScene.get()}) {
        if (!scene) continue;
        for (size_t i = 0; i < scene->Roots().size(); ++i) ForEachActive(scene->Roots()[i].get(), pass, f);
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
    if (!persistentScene) persistentScene = std::make_unique<Scene>("DontDestroyOnLoad");
    return *persistentScene;
}

void Engine::SetActiveScene(std::unique_ptr<Scene> scene) {
    activeScene.reset();  // the old screen's objects are destroyed first
    activeScene = std::move(scene);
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
