/*
 * Keeps the tree of nodes, where a parent owns its children, and turns changes of activity, parent
 * or lifetime into component callbacks. A component gets Awake when its node is first both awake
 * and active; OnEnable and OnDisable then follow its visibility. AwakeTree starts this for a tree
 * that is already built, and SetActive, SetParent and Attach carry it on for live nodes.
 * Instantiate copies a tree while it is asleep, redirects its internal references, attaches it and
 * only then wakes it. Two counters shared by all nodes let callers tell when a kept lookup is
 * stale.
 */
#include "platform/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/scene.h"
#include "platform/text.h"

namespace dovra {

namespace {
Vec3 Rotate(Vec3 v, float degrees) {
    float r = degrees * std::numbers::pi_v<float> / 180.f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

void EnableComponents(Node* node) {
    // Walks by index and reads the size each time, because a callback may add components and so
    // move the vector's storage.
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        if (!c->awakeCalled) {
            // Set before the call, so that Awake hiding and showing its own node doesn't run it a
            // second time.
            c->awakeCalled = true;
            Engine::AwaitStart(c);
            c->Awake();
        }
        // Read after Awake returns, so a component that switched itself off there gets no
        // OnEnable.
        if (c->IsEnabled() && !c->enabledCalled) {
            c->enabledCalled = true;
            c->OnEnable();
        }
    }
}

void DisableComponents(Node* node) {
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        c->StopAllRoutines();
        if (c->enabledCalled) {
            c->enabledCalled = false;
            c->OnDisable();
        }
    }
}

// Runs the farewell callbacks for the whole subtree, parents before children, and frees nothing:
// the caller does that afterwards. OnDisable goes only to components whose OnEnable ran, OnDestroy
// only to those whose Awake ran.
void CallOnDestroy(Node* node) {
    Engine::ForgetQueued(node);
    for (size_t i = 0; i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        c->StopAllRoutines();
        if (c->enabledCalled) {
            c->enabledCalled = false;
            c->OnDisable();
        }
        if (c->awakeCalled) c->OnDestroy();
    }
    for (size_t i = 0; i < node->ChildCount(); ++i) CallOnDestroy(node->Child(i));
}
}  // namespace

namespace {
// Starts at 1 because a WalkCache starts at version 0: a fresh cache never looks current.
uint64_t treeVersion = 1;
uint64_t activityChanges = 0;
}  // namespace

uint64_t Node::TreeVersion() { return treeVersion; }
// Both counts only grow, so their sum changes whenever either does.
uint64_t Node::WalkVersion() { return treeVersion + activityChanges; }

void Node::NoteRootsChanged() { ++treeVersion; }

Node::Node(std::string n) : name(std::move(n)) { ++treeVersion; }

void Node::SetName(std::string newName) {
    name = std::move(newName);
    ++treeVersion;
}

// Members are destroyed in reverse order of declaration, which would take components before
// children; the explicit clears turn that round.
Node::~Node() {
    ++treeVersion;
    // Children first, then components, so a component's destructor never sees a half-gone child.
    children.clear();
    components.clear();
}

std::string Node::Path() const {
    std::string path = name;
    for (const Node* p = parent; p; p = p->parent) path = p->name + "/" + path;
    return path;
}

Scene* Node::OwnerScene() const {
    const Node* n = this;
    while (n->parent) n = n->parent;
    return n->ownerScene;
}

Node* Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent)
        if (!n->activeSelf) return false;
    return true;
}

void Node::SetActive(bool active) {
    if (activeSelf == active) return;
    ++activityChanges;
    // Under an inactive ancestor the flag is only recorded, since nothing changes in effect; the
    // same goes for a node not yet awake, whose flag AwakeTree reads later.
    bool parentActive = !parent || parent->ActiveInHierarchy();
    activeSelf = active;
    if (parentActive && awake) OnHierarchyActiveChanged(active);
}

void Node::OnHierarchyActiveChanged(bool nowActive) {
    if (nowActive) EnableComponents(this);
    else DisableComponents(this);
    // A child with its own flag off was inactive before and stays so, hence its whole branch is
    // skipped.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->activeSelf) children[i]->OnHierarchyActiveChanged(nowActive);
}

// Hands ownership to the caller, by way of the parent's list or the scene's roots. Dropping the
// result deletes this node and its subtree.
std::unique_ptr<Node> Node::Detach() {
    ++treeVersion;
    if (parent) {
        auto& sib = parent->children;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
        auto self = std::move(*it);
        sib.erase(it);
        parent = nullptr;
        return self;
    }
    if (ownerScene) return ownerScene->TakeRoot(this);
    return nullptr;
}

void Node::SetParent(Node* newParent, bool keepWorldPosition) {
    if (newParent == parent) return;
    // Starts at newParent itself, so moving a node under itself is refused as well; a cycle would
    // make the walks up to the root endless.
    for (Node* p = newParent; p; p = p->parent)
        if (p == this) {
            Log::Error("Can't move \"" + Path() + "\" under its own descendant");
            return;
        }
    // World values, activity and scene all come from the parent chain, so they must be read before
    // Detach cuts it.
    Vec3 world = WorldPosition();
    float worldRot = WorldRotationZ();
    bool wasActive = ActiveInHierarchy();
    Scene* scene = OwnerScene();
    auto self = Detach();
    if (!self) return;  // a detached root can only be moved by its owner
    if (newParent) {
        self->parent = newParent;
        newParent->children.push_back(std::move(self));
    } else if (scene) {
        scene->AddRoot(std::move(self));
    }
    // Restores position and z rotation only. localScale stays, so the world scale can change under
    // a parent of another scale.
    if (keepWorldPosition) {
        SetWorldPosition(world);
        localRotationZ = worldRot - (parent ? parent->WorldRotationZ() : 0.f);
    }
    bool nowActive = ActiveInHierarchy();
    if (awake && wasActive != nowActive) OnHierarchyActiveChanged(nowActive);
}

// Takes ownership of a child that must not be null. It wakes nothing: a finished subtree needs
// AwakeTree afterwards, as Instantiate does.
Node* Node::AddChild(std::unique_ptr<Node> child) {
    ++treeVersion;
    child->parent = this;
    child->ownerScene = nullptr;
    children.push_back(std::move(child));
    return children.back().get();
}

Node* Node::CreateChild(std::string childName) {
    Node* child = AddChild(std::make_unique<Node>(std::move(childName)));
    // A new node has no components to call back, so copying the flag is enough; components added
    // later to an active node then wake at once.
    child->awake = awake;
    return child;
}

Node* Node::Child(size_t index) const { return index < children.size() ? children[index].get() : nullptr; }

int Node::SiblingIndex() const {
    if (!parent) {
        if (Scene* s = OwnerScene())
            for (size_t i = 0; i < s->Roots().size(); ++i)
                if (s->Roots()[i].get() == this) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < parent->children.size(); ++i)
        if (parent->children[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index counts positions after the node has been taken out: in A, B, C, moving A to 2 leaves
// B, C and inserts at the end, giving B, C, A. Out-of-range values are clamped, and a root is left
// where it is.
void Node::SetSiblingIndex(int index) {
    if (!parent) return;
    auto& sib = parent->children;
    int count = static_cast<int>(sib.size());
    index = std::clamp(index, 0, count - 1);
    int from = SiblingIndex();
    ++treeVersion;
    auto self = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + index, std::move(self));
}

void Node::SetAsLastSibling() {
    if (parent) SetSiblingIndex(static_cast<int>(parent->children.size()) - 1);
}

Node* Node::FindChild(std::string_view childName) const {
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

// Goes down one name at a time and skips empty parts, so "A//B" finds the same node as "A/B". An
// empty path gives this node, but a path of slashes alone gives nullptr.
Node* Node::Find(std::string_view relativePath) const {
    const Node* n = this;
    size_t start = 0;
    while (n && start <= relativePath.size()) {
        size_t slash = relativePath.find('/', start);
        std::string_view part =
            relativePath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) n = n->FindChild(part);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(n == this && !relativePath.empty() ? nullptr : n);
}

Node* Node::FindDeep(std::string_view nodeName) {
    if (name == nodeName) return this;
    for (auto& c : children)
        if (Node* found = c->FindDeep(nodeName)) return found;
    return nullptr;
}

// Scales the local position by the parent's world scale, turns it, then adds the parent's
// position. Under a root at (10, 0) with rotation 90 and scale 2, local (1, 0) scales to (2, 0),
// turns to (0, 2) and lands at (10, 2).
Vec3 Node::WorldPosition() const {
    if (!parent) return localPosition;
    Vec3 ps = parent->LossyScale();
    Vec3 scaled{localPosition.x * ps.x, localPosition.y * ps.y, localPosition.z * ps.z};
    return parent->WorldPosition() + Rotate(scaled, parent->WorldRotationZ());
}

// Undoes WorldPosition in reverse order: subtract, turn back, divide. On an axis where the
// parent's scale is 0 the local value becomes 0 rather than infinity or NaN.
void Node::SetWorldPosition(Vec3 world) {
    if (!parent) {
        localPosition = world;
        return;
    }
    Vec3 rel = Rotate(world - parent->WorldPosition(), -parent->WorldRotationZ());
    Vec3 ps = parent->LossyScale();
    auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
    localPosition = {div(rel.x, ps.x), div(rel.y, ps.y), div(rel.z, ps.z)};
}

float Node::WorldRotationZ() const { return localRotationZ + (parent ? parent->WorldRotationZ() : 0.f); }

Vec3 Node::LossyScale() const {
    if (!parent) return localScale;
    Vec3 p = parent->LossyScale();
    return {p.x * localScale.x, p.y * localScale.y, p.z * localScale.z};
}

RectTransform& Node::Rect() {
    if (!rect) rect.emplace();
    return *rect;
}

Component* Node::GetComponent(std::string_view kind) const {
    for (const auto& c : components)
        if (c->Kind() == kind) return c.get();
    return nullptr;
}

Component* Node::AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

Component* Node::Attach(std::unique_ptr<Component> component) {
    ++treeVersion;
    component->node = this;
    components.push_back(std::move(component));
    Component* c = components.back().get();
    // On a live node the component catches up at once, in the same order as EnableComponents;
    // otherwise AwakeTree or a later activation does it.
    if (awake && ActiveInHierarchy()) {
        c->awakeCalled = true;
        Engine::AwaitStart(c);
        c->Awake();
        if (c->IsEnabled()) {
            c->enabledCalled = true;
            c->OnEnable();
        }
    }
    return c;
}

void AwakeTree(Node* node) {
    if (node->awake) {
        // Already live: only its not-yet-live parts need waking.
        for (size_t i = 0; i < node->ChildCount(); ++i)
            if (!node->Child(i)->awake) AwakeTree(node->Child(i));
        return;
    }
    // Set on inactive nodes too, so that a later SetActive(true) reaches their components.
    node->awake = true;
    if (node->ActiveInHierarchy()) EnableComponents(node);
    for (size_t i = 0; i < node->ChildCount(); ++i) AwakeTree(node->Child(i));
}

void DestroyNode(Node* node) {
    // The mark makes repeated calls harmless: a node is queued once.
    if (!node || node->markedForDestroy) return;
    node->markedForDestroy = true;
    ++activityChanges;  // the frame walks no longer reach it
    Engine::QueueDestroy(node);
}

void DestroyNodeImmediate(Node* node) {
    if (!node) return;
    // Runs while the node is still attached, so callbacks can still use its path, parent and
    // children.
    CallOnDestroy(node);
    auto owned = node->Detach();
    owned.reset();
}

namespace {
struct CopyMap {
    std::vector<std::pair<const Node*, Node*>> nodes;
    std::vector<std::pair<const Component*, Component*>> components;
    Node* MapNode(Node* n) const {
        for (auto& [from, to] : nodes)
            if (from == n) return to;
        return n;  // a reference outside the copied tree stays as it is
    }
    Component* MapComponent(Component* c) const {
        for (auto& [from, to] : components)
            if (from == c) return to;
        return c;
    }
};

std::unique_ptr<Node> CopyTree(const Node& source, CopyMap& map) {
    auto copy = std::make_unique<Node>(source.Name());
    // The copy isn't awake yet, so neither this nor AddComponent below triggers a callback.
    copy->SetActive(source.ActiveSelf());
    copy->tag = source.tag;
    copy->localPosition = source.localPosition;
    copy->localRotationZ = source.localRotationZ;
    copy->localScale = source.localScale;
    copy->rect = source.rect;
    map.nodes.emplace_back(&source, copy.get());
    for (const auto& c : source.Components()) {
        const ComponentKind* kind = ComponentRegistry::KindOf(*c);
        if (!kind || !kind->copy) {
            Log::Error("Can't copy a component of \"" + source.Path() + "\": its kind can't be copied");
            continue;
        }
        Component* cc = copy->AddComponent(kind->copy(*c));
        map.components.emplace_back(c.get(), cc);
    }
    for (const auto& child : source.Children()) copy->AddChild(CopyTree(*child, map));
    return copy;
}

// A copied field still points into the prefab. Each reference to a copied node or component is
// switched to its copy, going through the fields of the component's kind and then of its base
// kinds. Null stays null.
void RemapReferences(Component& c, const CopyMap& map) {
    for (const ComponentKind* kind = ComponentRegistry::KindOf(c); kind;
         kind = ComponentRegistry::FindByType(kind->baseType)) {
        for (auto& [fieldName, field] : kind->fields) {
            void* at = field.address(c);
            if (field.type == FieldType::NodeRef) {
                auto& ref = *static_cast<Node**>(at);
                ref = map.MapNode(ref);
            } else if (field.type == FieldType::NodeList) {
                for (auto& ref : *static_cast<std::vector<Node*>*>(at)) ref = map.MapNode(ref);
            } else if (field.type == FieldType::ComponentRef) {
                auto& ref = *static_cast<Component**>(at);
                ref = map.MapComponent(ref);
            }
        }
        if (kind->baseType == std::type_index(typeid(void))) break;
    }
}
}  // namespace

Node* Instantiate(const Node& prefab, Node* parent) {
    CopyMap map;
    auto copy = CopyTree(prefab, map);
    // Needs the complete map, since a component may refer to a node copied after it.
    for (auto& [from, to] : map.components) RemapReferences(*to, map);
    Node* raw = nullptr;
    if (parent) {
        raw = parent->AddChild(std::move(copy));
    } else if (Scene* scene = Engine::ActiveScene()) {
        raw = scene->AddRoot(std::move(copy));
    } else {
        Log::Error("Can't copy \"" + prefab.Name() + "\": no screen to put it in");
        return nullptr;
    }
    // Comes after attaching, because whether the copy is active depends on its new ancestors.
    AwakeTree(raw);
    return raw;
}

}  // namespace dovra
