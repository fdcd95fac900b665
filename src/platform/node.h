#pragma once
// The scene graph: named nodes with an active flag, ordered children, a transform, an
// optional rect transform and components. Paths are slash-separated names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/math.h"

namespace dovra {

class Component;
class Scene;

// Layout data of screen objects. The anchored position is the node's local x/y: anchors
// and pivot are kept for layout and for front ends that draw the rectangle.
struct RectTransform {
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 offsetMin{};
    Vec2 offsetMax{};
};

class Node {
public:
    explicit Node(std::string name);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return name; }
    void SetName(std::string newName);

    // Changes whenever a node anywhere is created, destroyed, renamed, moved, reordered or
    // given a component: a lookup made at one version returns the same thing until it
    // changes, so callers may keep its result.
    static uint64_t TreeVersion();
    // Changes with TreeVersion and whenever a node is shown or hidden: what the frame walks
    // reach stays the same until it changes.
    static uint64_t WalkVersion();
    // For the scenes: a root was added or taken away.
    static void NoteRootsChanged();
    // Slash path from the root, e.g. "Canvas/Panel/Talk".
    std::string Path() const;
    Scene* OwnerScene() const;

    // Activity. Deactivating a node stops the timed routines of every component that goes
    // inactive with it: screen content relies on hiding a panel to stop its timed work.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    // Hierarchy.
    Node* Parent() const { return parent; }
    Node* Root();
    // Moves this node under newParent (nullptr: a root of its scene), last among siblings.
    // keepWorldPosition keeps the world position (the default of the engine), otherwise
    // the local position is kept.
    void SetParent(Node* newParent, bool keepWorldPosition = true);
    Node* AddChild(std::unique_ptr<Node> child);
    Node* CreateChild(std::string childName);
    const std::vector<std::unique_ptr<Node>>& Children() const { return children; }
    size_t ChildCount() const { return children.size(); }
    Node* Child(size_t index) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();

    // Lookups return nullptr when nothing matches; inactive nodes are found too.
    Node* FindChild(std::string_view childName) const;  // direct child
    Node* Find(std::string_view relativePath) const;    // "A/B/C" below this node
    Node* FindDeep(std::string_view nodeName);          // this node or any descendant, depth first

    // Transform: local position, z rotation (degrees) and scale; world values follow the
    // parents. Rect nodes keep their anchored position in localPosition's x and y.
    std::string tag;  // a label content gives objects that logic looks for ("skin")
    Vec3 localPosition{};
    float localRotationZ = 0;
    Vec3 localScale{1, 1, 1};
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 world);
    float WorldRotationZ() const;
    Vec3 LossyScale() const;
    Vec2 AnchoredPosition() const { return {localPosition.x, localPosition.y}; }
    void SetAnchoredPosition(Vec2 p) {
        localPosition.x = p.x;
        localPosition.y = p.y;
    }
    std::optional<RectTransform> rect;
    RectTransform& Rect();  // creates the rect transform on first use

    // Components, found by kind.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    Component* AddComponent(std::unique_ptr<Component> component);
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    Component* GetComponent(std::string_view kind) const;  // by registered kind name
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = true) {
        if (!includeInactive && !ActiveInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = true) {
        if (!includeInactive && !ActiveInHierarchy()) return;
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& child : children) child->GetComponentsInChildren(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    // Engine bookkeeping.
    struct WalkCache {
        uint64_t version = 0;  // TreeVersion when `needed` was found
        bool needed = true;    // some component below has work for that frame walk
    };
    WalkCache walkCache[2];  // the Update and LateUpdate walks
    bool IsAwake() const { return awake; }
    bool IsMarkedForDestroy() const { return markedForDestroy; }
    void SetOwnerScene(Scene* s) { ownerScene = s; }

private:
    friend class Scene;
    friend void AwakeTree(Node* node);
    friend void DestroyNode(Node* node);
    friend void DestroyNodeImmediate(Node* node);
    Component* Attach(std::unique_ptr<Component> component);
    void OnHierarchyActiveChanged(bool nowActive);
    std::unique_ptr<Node> Detach();

    std::string name;
    bool activeSelf = true;
    bool awake = false;
    bool markedForDestroy = false;
    Node* parent = nullptr;
    Scene* ownerScene = nullptr;  // set on roots; children ask their root
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
};

// Runs the created step (Awake, then OnEnable) of every component in the tree that is
// active in the hierarchy; inactive parts get it when they are first activated. Screen
// loading and prefab copies call it once the whole tree exists, so all of a screen's
// objects are created before any starts.
void AwakeTree(Node* node);

// Copies a prefab tree (nodes, transforms, components with their fields) under parent.
// Component copies are made by the registry of component kinds. The copy is awake.
Node* Instantiate(const Node& prefab, Node* parent);

// Destroy at the end of the current frame (the usual way) or at once.
void DestroyNode(Node* node);
void DestroyNodeImmediate(Node* node);

}  // namespace dovra

// Node's templates use Component; the two headers are one unit for users.
#include "platform/component.h"
