/*
 * Queues screen changes and carries them out at the end of a frame. A request only appends an
 * entry and makes sure Tick is registered; Tick counts frames down, builds the front screen, swaps
 * it in, wakes it and tells the listeners, registering again while entries remain. Requesters
 * follow progress through the shared operation. The state is file-level and has no locking, so
 * calls belong on one thread.
 */
#include "platform/screens.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "platform/animator.h"
#include "platform/diagnostics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/screen_loader.h"

namespace dovra {
namespace {
const char* const kListFile = "Dovra/Screens/ScreenList";

// scene holds the built tree until the swap, so dropping an entry also destroys a screen that was
// never shown.
struct PendingLoad {
    std::shared_ptr<ScreenLoadOperation> op;
    int framesLeft = 0;
    bool built = false;
    std::unique_ptr<Scene> scene;
    std::string unlisted;  // the error for a screen that isn't registered, told at the frame's end
};

std::optional<std::vector<std::string>> screenNames;
std::deque<PendingLoad> queue;  // loads run one after another, in request order
bool tickQueued = false;
std::vector<std::pair<int, ScreenManager::LoadedCallback>> listeners;
int nextListenerId = 1;
std::string lastLoadError;

void Notify(const std::string& name, bool loaded) {
    // One that leaves during the round is still called this once.
    auto snapshot = listeners;  // a listener may subscribe or leave
    for (auto& [id, callback] : snapshot) callback(name, loaded);
}

// The operation is marked done before listeners run, so they see its final state. p stays valid if
// one of them queues a load, because push_back on a deque keeps references to elements intact.
void Fail(PendingLoad& p, const std::string& error) {
    lastLoadError = error;
    p.op->isDone = true;
    p.op->failed = true;
    Notify(p.op->name, false);
}

void Tick();
void EnsureTick() {
    if (tickQueued) return;
    tickQueued = true;
    Engine::OnEndOfFrame(Tick);
}

// End of a frame: the front load moves on by one frame, is built when its frames are over,
// and becomes the current screen once its activation is allowed. One screen change a frame.
void Tick() {
    // Cleared first so that requests made during this tick, or the last line here, can register
    // the next one; left set, the queue would stall.
    tickQueued = false;
    while (!queue.empty()) {
        PendingLoad& p = queue.front();
        if (!p.unlisted.empty()) {
            Fail(p, p.unlisted);
            queue.pop_front();
            continue;
        }
        if (!p.built) {
            if (p.framesLeft > 0) {
                --p.framesLeft;
                int total = std::max(1, ScreenManager::loadingFrames);
                // With loadingFrames at 3 the ticks give 0.3, 0.6 and 0.9, and the third goes on
                // to build. A load queued with 0 frames builds on its first turn.
                p.op->progress = 0.9f * static_cast<float>(total - p.framesLeft) / static_cast<float>(total);
                if (p.framesLeft > 0) break;
            }
            // Without the count, LastError could supply an older, unrelated message.
            int64_t errorsBefore = Log::ErrorCount();
            p.scene = ScreenLoader::BuildScreen(p.op->name);
            p.built = true;
            if (!p.scene) {
                std::string error = Log::ErrorCount() > errorsBefore
                                        ? Log::LastError()
                                        : "Screen \"" + p.op->name + "\" could not be loaded";
                Fail(p, error);
                queue.pop_front();
                continue;
            }
            p.op->progress = 0.9f;
        }
        // The built entry keeps its place at the front, so later loads wait behind it.
        if (!p.op->allowSceneActivation) break;
        // op and scene are taken out first because pop_front ends the life of p.
        auto op = p.op;
        auto scene = std::move(p.scene);
        queue.pop_front();
        Scene* raw = scene.get();
        Engine::SetActiveScene(std::move(scene));  // the old screen is destroyed here
        op->progress = 1;
        op->isDone = true;
        // Waking follows the swap so that code run here finds this screen current.
        ScreenLoader::AwakeScene(*raw);
        Notify(op->name, true);
        break;
    }
    if (!queue.empty()) EnsureTick();
}

std::shared_ptr<ScreenLoadOperation> Queue(std::string_view name, int frames) {
    auto op = std::make_shared<ScreenLoadOperation>();
    op->name = std::string(name);
    PendingLoad p;
    p.op = op;
    // An unregistered name is logged now but fails on its turn in Tick, so the requester already
    // holds the operation by then.
    if (ScreenManager::PositionOf(name) < 0) {
        p.unlisted = "Screen \"" + op->name + "\" is not in " + kListFile;
        Log::Error(p.unlisted);
    } else {
        p.framesLeft = frames;
    }
    queue.push_back(std::move(p));
    EnsureTick();
    return op;
}
}  // namespace

const std::vector<std::string>& ScreenManager::ScreenNames() {
    if (screenNames) return *screenNames;
    // Set before reading, so a missing or malformed list is remembered as empty and not read again
    // until Reset.
    screenNames.emplace();
    auto res = Resources::LoadTextWithExtension(kListFile, ".json");
    if (!res) {
        Diagnostics::ContentError(kListFile, "", "no screen list");
        return *screenNames;
    }
    auto json = ParseJson(res->text, kListFile);
    if (!json) return *screenNames;
    const Json& list = json->is_object() && json->contains("screens") ? (*json)["screens"] : *json;
    if (!list.is_array()) {
        Diagnostics::ContentError(kListFile, "", "the screen list is a list of names");
        return *screenNames;
    }
    // Entries that aren't strings take no position: ["A", 5, "B"] puts B at 1.
    for (const auto& n : list)
        if (n.is_string()) screenNames->push_back(n.get<std::string>());
    return *screenNames;
}

int ScreenManager::PositionOf(std::string_view name) {
    const auto& names = ScreenNames();
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

void ScreenManager::LoadScreen(std::string_view name) { Queue(name, 0); }

std::shared_ptr<ScreenLoadOperation> ScreenManager::LoadScreenAsync(int position) {
    const auto& names = ScreenNames();
    if (position < 0 || static_cast<size_t>(position) >= names.size()) {
        std::string error = "No screen at position " + std::to_string(position) + " of " + kListFile;
        Log::Error(error);
        lastLoadError = error;
        // Nothing was queued, so listeners hear nothing of this failure.
        return nullptr;
    }
    return Queue(names[position], std::max(1, loadingFrames));
}

std::shared_ptr<ScreenLoadOperation> ScreenManager::LoadScreenAsync(std::string_view name) {
    return Queue(name, std::max(1, loadingFrames));
}

std::string ScreenManager::CurrentScreenName() {
    Scene* s = Engine::ActiveScene();
    return s ? s->Name() : std::string();
}

int ScreenManager::OnScreenLoaded(LoadedCallback callback) {
    listeners.emplace_back(nextListenerId, std::move(callback));
    return nextListenerId++;
}

void ScreenManager::Unsubscribe(int id) {
    std::erase_if(listeners, [id](auto& l) { return l.first == id; });
}

// A later successful load doesn't clear the message.
const std::string& ScreenManager::LastLoadError() { return lastLoadError; }

void ScreenManager::ReleaseUnusedResources() {
    // Pictures go; parsed screens, prefabs and animator controllers stay for the run, so a
    // screen loaded again (the story screen, for every scene) is built from its parsed form.
    Resources::ReleaseUnused();
}

void ScreenManager::Reset() {
    screenNames.reset();
    // Operations that callers still hold for these loads stay neither done nor failed.
    queue.clear();
    tickQueued = false;
    listeners.clear();
    nextListenerId = 1;
    lastLoadError.clear();
    // Repeats the initial value in the header; change both together.
    loadingFrames = 3;
    ScreenLoader::Reset();
    ReleaseAnimatorControllers();
}

}  // namespace dovra
