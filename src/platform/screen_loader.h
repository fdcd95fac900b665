#pragma once
// Screens and prefabs are JSON node trees under the content root (the format is described in
// docs/screen-content.md). Building is two passes: every node and component is created and
// its plain fields set, then every object path is resolved against the finished tree, so a
// reference may name an object that comes later in the file. Unknown references are one
// error line each ("<file>: <node path>: <what>") and the rest still loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/binding.h"
#include "platform/scene.h"
#include "platform/xmljson.h"

namespace dovra {

class LoadContext;

// A component with content beyond its registered fields (an animator's controller, a
// button's click handlers) reads it here. data is the component's whole JSON object.
struct ContentLoadable {
    virtual ~ContentLoadable() = default;
    virtual void LoadContent(const Json& data, LoadContext& ctx) = 0;
};

// What a component sees while its content is read: where it is, how to report a fault and
// how to ask for object paths, resolved once the whole tree exists.
class LoadContext {
public:
    const std::string& File() const { return file; }  // resource path of the file being read
    Node* CurrentNode() const { return node; }
    // "<file>: <node path>: <message>" at error level.
    void Error(const std::string& message) const;

    // Resolves path after the build; done receives the node, or nullptr after one error line.
    void ResolveNode(const std::string& path, std::function<void(Node*)> done);
    // Reads {"target", "kind", "op", "arg"} (see the format) and, once resolved and checked,
    // hands the binding to done. A binding naming an unknown object, kind or operation is one
    // error line and is dropped.
    void ReadBinding(const Json& data, std::function<void(Binding)> done);

    // Used by the loader.
    struct Pending {
        std::string file;
        Node* node = nullptr;      // the node whose content asked
        Node* fileRoot = nullptr;  // root of the file being read, for "./" paths
        std::string path;
        std::function<void(Node*)> done;
    };
    LoadContext(std::string file, Node* node, Node* fileRoot, std::vector<Pending>& pending)
        : file(std::move(file)), node(node), fileRoot(fileRoot), pending(pending) {}

private:
    std::string file;
    Node* node;
    Node* fileRoot;
    std::vector<Pending>& pending;
};

// Reads an operation's optional argument as content writes it: a string, an integer, a
// float, or {"object": path} (the path goes to binding.argPath, for the caller to resolve;
// null or "" is an empty object argument). False for anything else.
bool ReadOpArg(const Json& data, Binding& binding);

class ScreenLoader {
public:
    // Builds screen "Dovra/Screens/<name>" with every reference resolved, not yet awake (the
    // caller makes it current first, then calls AwakeScene). A missing or unparsable file is
    // one error line and gives nullptr.
    static std::unique_ptr<Scene> BuildScreen(std::string_view name);
    // Runs the created step for every root, after all of the screen's objects exist.
    static void AwakeScene(Scene& scene);

    // Copies the prefab at resourcePath under parent (nullptr: a root of the current
    // screen), resolves its references and wakes it. Parsed prefab files are cached.
    static Node* InstantiatePrefab(std::string_view resourcePath, Node* parent);

    // Forgets the parsed screen and prefab files (kept for the run otherwise).
    static void ReleaseCachedPrefabs();
    static void Reset() { ReleaseCachedPrefabs(); }
};

}  // namespace dovra
