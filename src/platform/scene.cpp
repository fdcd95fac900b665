/*
 * Holds a screen's root nodes and finds objects by name or slash-separated path. AddRoot and
 * TakeRoot pass ownership in and out through unique_ptr, keep the node's ownerScene in step and
 * tell Node that the roots changed.
 */
#include "platform/scene.h"

#include <algorithm>

#include "platform/text.h"

namespace dovra {

Scene::Scene(std::string n) : name(std::move(n)) {}

// Relies on DestroyNodeImmediate taking the root out of roots, or the loop would not end.
Scene::~Scene() {
    while (!roots.empty()) DestroyNodeImmediate(roots.back().get());
}

Node* Scene::CreateRoot(std::string rootName) { return AddRoot(std::make_unique<Node>(std::move(rootName))); }

Node* Scene::AddRoot(std::unique_ptr<Node> root) {
    root->parent = nullptr;
    root->ownerScene = this;
    roots.push_back(std::move(root));
    Node::NoteRootsChanged();
    return roots.back().get();
}

// Gives nullptr, and changes nothing, when the node is not a root here.
std::unique_ptr<Node> Scene::TakeRoot(Node* root) {
    auto it = std::find_if(roots.begin(), roots.end(), [root](auto& r) { return r.get() == root; });
    if (it == roots.end()) return nullptr;
    auto taken = std::move(*it);
    roots.erase(it);
    Node::NoteRootsChanged();
    taken->ownerScene = nullptr;
    return taken;
}

Node* Scene::FindRoot(std::string_view rootName) const {
    for (const auto& r : roots)
        if (r->Name() == rootName) return r.get();
    return nullptr;
}

Node* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    Node* root = FindRoot(path.substr(0, slash));
    if (!root || slash == std::string_view::npos) return root;
    return root->Find(path.substr(slash + 1));
}

}  // namespace dovra
