#pragma once
// A screen's object tree: named root nodes ("Canvas", "Aplikacija", "Actors", ...).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/node.h"

namespace dovra {

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();  // destroys every root (OnDestroy runs for each component)
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name; }
    Node* CreateRoot(std::string rootName);
    Node* AddRoot(std::unique_ptr<Node> root);
    std::unique_ptr<Node> TakeRoot(Node* root);
    const std::vector<std::unique_ptr<Node>>& Roots() const { return roots; }
    Node* FindRoot(std::string_view rootName) const;
    // "Canvas/Panel/Talk": the first name is a root, the rest a path below it.
    Node* Find(std::string_view path) const;

private:
    std::string name;
    std::vector<std::unique_ptr<Node>> roots;
};

}  // namespace dovra
