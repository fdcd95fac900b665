/*
 * Turns parsed JSON node trees into live nodes. BuildScreen and InstantiatePrefab each get JSON
 * from a cache or from disk, open a Build and hand the data to BuildNode, which attaches a node,
 * reads its placement and components, then recurses into its children. A node with a "prefab" key
 * goes through BuildPrefabInstance, which calls BuildNode again on the prefab's data. Whatever
 * names another object is queued in Build::pending through a LoadContext, and ResolveAll works off
 * that queue once the tree stands. InstantiatePrefab then wakes its copy itself, while a built
 * screen waits for AwakeScene.
 */
#include "platform/screen_loader.h"

#include <algorithm>
#include <map>

#include "platform/diagnostics.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/xmljson.h"

namespace dovra {
namespace {

// Keyed by Resources::CacheKey, so paths that give the same key share one entry. A build holds its
// own shared_ptr to the data it walks, so clearing the map in the middle of a build doesn't free
// that JSON.
std::map<std::string, std::shared_ptr<const Json>, std::less<>> prefabCache;
std::map<std::string, std::shared_ptr<const Json>, std::less<>> screenCache;  // screens' parsed files

// One build: the screen being made (nullptr for a copy into the live screen), the paths
// waiting for the finished tree, and the prefab files being expanded (against cycles).
struct Build {
    // Decides two things: where a node without a parent is attached, and which tree ResolvePath
    // searches.
    Scene* scene = nullptr;
    // Each LoadContext of the build, including the copies captured in queued callbacks, refers to
    // this very vector. The Build must therefore outlive them, and a component can't keep its
    // context once loading is over.
    std::vector<LoadContext::Pending> pending;
    std::vector<std::string> prefabStack;
    int depth = 0;  // of the node being built, counted through every prefab it copies
};

// The placeholder stands for a fault above any node, such as a bad entry in a screen's "roots".
std::string NodePath(Node* n) { return n ? n->Path() : std::string("(top)"); }

void ErrorAt(const std::string& file, Node* n, const std::string& message) {
    Diagnostics::ContentError(file, NodePath(n), message);
}

// Returns the parsed prefab, or nullptr when it can't be used. file and at say who asked for it;
// an empty file means there is no referring content, and a missing prefab is then reported under
// its own path. Failures aren't cached, so each further use of a missing prefab looks it up and
// reports it again.
std::shared_ptr<const Json> PrefabData(std::string_view resourcePath, const std::string& file, Node* at) {
    std::string key = Resources::CacheKey(resourcePath);
    if (auto it = prefabCache.find(key); it != prefabCache.end()) return it->second;
    std::string name(resourcePath);
    if (!Resources::IsSafePath(resourcePath)) {
        Resources::CheckedPath(resourcePath);  // the refusal's error line
        return nullptr;
    }
    auto res = Resources::LoadTextWithExtension(resourcePath, ".json");
    if (!res) {
        if (file.empty()) Diagnostics::ContentError(name, "", "no such prefab");
        else ErrorAt(file, at, "no prefab \"" + name + "\"");
        return nullptr;
    }
    auto json = ParseJson(res->text, name);
    if (!json) return nullptr;
    if (!json->is_object()) {
        Diagnostics::ContentError(name, "", "a prefab is one node object");
        return nullptr;
    }
    auto data = std::make_shared<const Json>(std::move(*json));
    prefabCache.emplace(key, data);
    return data;
}

// out is written only after every check has passed, so a malformed value leaves the old one in
// place. Whole numbers are fine: [3, 4] reads as 3.0 and 4.0.
bool ReadVec2(const Json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}

// Two numbers are enough; z then becomes defaultZ, not the value out had before. Position [5, 2]
// gives (5, 2, 0), while ReadTransform passes 1 for scale, so [2, 2] gives (2, 2, 1).
bool ReadVec3(const Json& j, Vec3& out, float defaultZ = 0) {
    if (!j.is_array() || j.size() < 2 || j.size() > 3) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j.size() == 3 ? j[2].get<float>() : defaultZ};
    return true;
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
bool ReadColor(const Json& j, Color& out) {
    if (j.is_string()) return ColorFromHex(j.get_ref<const std::string&>(), out);
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    // A color without alpha is opaque: [1, 0, 0] becomes (1, 0, 0, 1).
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
    return true;
}

// The member `key` of an object, or nullptr: one lookup where contains() and [] took two.
const Json* Member(const Json& j, const char* key) {
    // find() gives end() on JSON that isn't an object, so such a value simply has no members. The
    // returned pointer is into j and lasts only as long as j does.
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// True when c is of the kind registered for type, or of a kind derived from it.
bool IsOfType(const Component& c, std::type_index type) {
    // The exact type is compared first, without the registry. The loop then climbs from c's
    // registered kind through baseType and ends at the first type that has no registered kind.
    if (std::type_index(typeid(c)) == type) return true;
    for (const ComponentKind* k = ComponentRegistry::KindOf(c); k; k = ComponentRegistry::FindByType(k->baseType))
        if (k->type == type) return true;
    return false;
}

// For error texts only, so a type without a registered kind still gets a readable word.
std::string KindName(std::type_index type) {
    const ComponentKind* k = ComponentRegistry::FindByType(type);
    return k ? k->name : std::string("component");
}

void SetField(Component& c, const FieldInfo& field, const Json& v, LoadContext& ctx) {
    void* at = field.address(c);
    auto wrong = [&](const char* expected) {
        ctx.Error("field " + std::string(c.Kind()) + "." + field.name + ": expected " + std::string(expected));
    };
    switch (field.type) {
        case FieldType::Bool:
            if (v.is_boolean()) *static_cast<bool*>(at) = v.get<bool>();
            else wrong("true or false");
            break;
        case FieldType::Int:
            // A number written as 3.0 is a float to the JSON library and is refused here, while
            // the Float case below takes both 3 and 3.0.
            if (v.is_number_integer()) *static_cast<int*>(at) = v.get<int>();
            else wrong("an integer");
            break;
        case FieldType::Float:
            if (v.is_number()) *static_cast<float*>(at) = v.get<float>();
            else wrong("a number");
            break;
        case FieldType::Text:
            if (v.is_string()) *static_cast<std::string*>(at) = v.get<std::string>();
            else wrong("a string");
            break;
        case FieldType::Vec2:
            if (!ReadVec2(v, *static_cast<Vec2*>(at))) wrong("[x, y]");
            break;
        case FieldType::Vec3:
            if (!ReadVec3(v, *static_cast<Vec3*>(at))) wrong("[x, y, z]");
            break;
        case FieldType::Color:
            if (!ReadColor(v, *static_cast<Color*>(at))) wrong("[r, g, b, a] or \"#RRGGBBAA\"");
            break;
        case FieldType::NodeRef: {
            auto* ref = static_cast<Node**>(at);
            if (v.is_null()) *ref = nullptr;
            else if (v.is_string()) ctx.ResolveNode(v.get<std::string>(), [ref](Node* n) { *ref = n; });
            else wrong("an object path");
            break;
        }
        case FieldType::NodeList: {
            auto* list = static_cast<std::vector<Node*>*>(at);
            if (!v.is_array()) {
                wrong("a list of object paths");
                break;
            }
            // The full size is needed now because the callbacks write by index later: ["A", null,
            // "B"] ends as A, nullptr, B.
            list->assign(v.size(), nullptr);  // entries that name nothing stay empty, keeping positions
            for (size_t i = 0; i < v.size(); ++i) {
                if (v[i].is_string()) ctx.ResolveNode(v[i].get<std::string>(), [list, i](Node* n) { (*list)[i] = n; });
                else if (!v[i].is_null()) wrong("a list of object paths");
            }
            break;
        }
        case FieldType::TextList: {
            auto* list = static_cast<std::vector<std::string>*>(at);
            list->clear();
            // A value that isn't a list is walked as an empty one, so it gets its single error
            // after the loop. A wrong entry stops the reading but keeps what came before: ["a", 3,
            // "b"] leaves just "a".
            for (const auto& e : v.is_array() ? v : Json::array()) {
                if (e.is_string()) list->push_back(e.get<std::string>());
                else return wrong("a list of strings");
            }
            if (!v.is_array()) wrong("a list of strings");
            break;
        }
        case FieldType::FloatList: {
            auto* list = static_cast<std::vector<float>*>(at);
            list->clear();
            // Same pattern as TextList: [1, "x", 2] reports one error and leaves just 1.
            for (const auto& e : v.is_array() ? v : Json::array()) {
                if (e.is_number()) list->push_back(e.get<float>());
                else return wrong("a list of numbers");
            }
            if (!v.is_array()) wrong("a list of numbers");
            break;
        }
        case FieldType::ComponentRef: {
            auto* ref = static_cast<Component**>(at);
            std::string path, kind;
            if (v.is_null()) {
                *ref = nullptr;
                break;
            }
            if (v.is_string()) path = v.get<std::string>();
            else if (v.is_object() && v.contains("path") && v["path"].is_string()) {
                path = v["path"].get<std::string>();
                // value() throws when "kind" is present but not a string. That exception ends the
                // whole build in the handlers of BuildScreen and InstantiatePrefab, unlike the
                // faults reported through wrong().
                kind = v.value("kind", "");
            } else {
                wrong("an object path or {\"path\", \"kind\"}");
                break;
            }
            std::type_index type = field.componentType;
            // ctx is a local of BuildNode and is gone when the callback runs, so the callback
            // carries a copy to report with.
            LoadContext report = ctx;
            ctx.ResolveNode(path, [ref, kind, type, path, report](Node* n) {
                // Unlike NodeRef, a missing node leaves the member untouched. ResolveAll has
                // already reported a path it couldn't find; an empty path gets here without an
                // error.
                if (!n) return;
                // The first match in the node's component order wins. A given "kind" must equal
                // the component's own kind name exactly, and the component must still fit the
                // field's type.
                for (const auto& c : n->Components())
                    if ((kind.empty() || c->Kind() == kind) && IsOfType(*c, type)) {
                        *ref = c.get();
                        return;
                    }
                report.Error("\"" + path + "\" has no component " + (kind.empty() ? KindName(type) : kind));
            });
            break;
        }
    }
}

// Creates one component, attaches it to node and fills it. Without a usable kind nothing is
// attached; an unknown field costs only that field, and the component stays.
void ReadComponent(const Json& j, Node* node, LoadContext& ctx) {
    auto kindAt = j.is_object() ? j.find("kind") : j.end();
    if (kindAt == j.end() || !kindAt->is_string()) {
        ctx.Error("a component needs a \"kind\"");
        return;
    }
    const std::string& kindName = kindAt->get_ref<const std::string&>();
    const ComponentKind* kind = ComponentRegistry::Find(kindName);
    if (!kind || !kind->create) {
        ctx.Error(kind ? "component kind " + kindName + " can't be created from content"
                       : "no component kind " + kindName);
        return;
    }
    // Attached before its fields are read, as the queued callbacks will write into this object
    // after the build.
    Component* c = node->AddComponent(kind->create());
    if (const Json* v = Member(j, "enabled"); v && v->is_boolean()) c->SetEnabled(v->get<bool>());
    if (const Json* fields = Member(j, "fields")) {
        if (!fields->is_object()) ctx.Error("component " + kindName + ": \"fields\" is an object");
        else
            for (const auto& [name, value] : fields->items()) {
                const FieldInfo* field = kind->FindField(name);
                if (!field) ctx.Error("no field " + kindName + "." + name);
                else SetField(*c, *field, value, ctx);
            }
    }
    // Runs last, so LoadContent finds the plain fields set. Node and component references in them
    // are still waiting for ResolveAll.
    if (auto* loadable = dynamic_cast<ContentLoadable*>(c)) loadable->LoadContent(j, ctx);
}

// A key that is absent changes nothing, which lets BuildNode call this twice for a prefab
// instance: first with the prefab root's own data, then with the instance's placement on top.
void ReadTransform(const Json& j, Node* n, const std::string& file) {
    auto bad = [&](const char* key, const char* expected) {
        ErrorAt(file, n, "\"" + std::string(key) + "\" is " + expected);
    };
    if (const Json* v = Member(j, "active")) {
        if (v->is_boolean()) n->SetActive(v->get<bool>());
        else bad("active", "true or false");
    }
    if (const Json* v = Member(j, "tag")) {
        if (v->is_string()) n->tag = v->get<std::string>();
        else bad("tag", "a text");
    }
    if (const Json* v = Member(j, "position"); v && !ReadVec3(*v, n->localPosition)) bad("position", "[x, y, z]");
    if (const Json* v = Member(j, "rotation")) {
        if (v->is_number()) n->localRotationZ = v->get<float>();
        else bad("rotation", "a number of degrees");
    }
    if (const Json* v = Member(j, "scale"); v && !ReadVec3(*v, n->localScale, 1)) bad("scale", "[x, y, z]");
    if (const Json* v = Member(j, "anchoredPosition")) {
        Vec2 p;
        if (ReadVec2(*v, p)) n->SetAnchoredPosition(p);
        else bad("anchoredPosition", "[x, y]");
    }
    if (const Json* v = Member(j, "rect")) {
        const Json& r = *v;
        if (!r.is_object()) return bad("rect", "an object");
        RectTransform& rt = n->Rect();
        // Pairs each JSON key with a pointer to the Vec2 member it fills, so one loop reads them
        // all and a key left out keeps its current value.
        static const std::pair<const char*, Vec2 RectTransform::*> keys[] = {
            {"size", &RectTransform::size},           {"pivot", &RectTransform::pivot},
            {"anchorMin", &RectTransform::anchorMin}, {"anchorMax", &RectTransform::anchorMax},
            {"offsetMin", &RectTransform::offsetMin}, {"offsetMax", &RectTransform::offsetMax}};
        for (auto& [key, member] : keys)
            if (const Json* e = Member(r, key); e && !ReadVec2(*e, rt.*member)) bad(key, "[x, y]");
    }
}

// Declared early because BuildPrefabInstance and BuildNode call each other. The default for
// overrides stands here and can't be repeated at the definition.
Node* BuildNode(const Json& j, Node* parent, Build& b, const std::string& file, Node* fileRoot,
                const Json* overrides = nullptr);

// Named by the node it would go under, not by that node's path: the path is the chain.
void TooDeep(const std::string& file, Node* parent, const std::string& what) {
    Diagnostics::ContentError(file, parent ? parent->Name() : "",
                              what + " nests nodes deeper than " + std::to_string(kMaxNestingDepth) +
                                  " levels, counting the prefabs they copy");
}

// A prefab instance: the prefab's root with the instance's name, activity and placement.
Node* BuildPrefabInstance(const Json& prefab, const Json& j, Node* parent, Build& b, const std::string& file) {
    if (!prefab.is_string()) {
        ErrorAt(file, parent, "\"prefab\" is a resource path");
        return nullptr;
    }
    const std::string& path = prefab.get_ref<const std::string&>();
    // The stack holds only prefabs still being expanded, so siblings may use the same one; A
    // holding B holding A finds "A" in {A, B} and stops. Paths are compared as written, so a cycle
    // entered under another spelling is caught a round later, when the files repeat their own
    // text.
    if (std::find(b.prefabStack.begin(), b.prefabStack.end(), path) != b.prefabStack.end()) {
        ErrorAt(file, parent, "prefab \"" + path + "\" contains itself");
        return nullptr;
    }
    if (b.depth >= kMaxNestingDepth) {
        TooDeep(file, parent, "prefab \"" + path + "\"");
        return nullptr;
    }
    auto data = PrefabData(path, file, parent);
    if (!data) return nullptr;
    b.prefabStack.push_back(path);
    // The prefab's path becomes the current file, so errors name it. The null fileRoot makes the
    // copy's root the base for the prefab's "./" paths, and the instance's JSON goes along as
    // overrides.
    Node* n = BuildNode(*data, parent, b, path, nullptr, &j);
    b.prefabStack.pop_back();
    return n;
}

// Makes one node with everything below it and returns it, or nullptr if none was made. The loops
// over roots and children ignore the result, so a bad entry doesn't stop its siblings. A null
// fileRoot means that this node starts a file, or one entry of a screen's "roots", and becomes the
// base for "./" paths below it.
Node* BuildNode(const Json& j, Node* parent, Build& b, const std::string& file, Node* fileRoot, const Json* overrides) {
    if (!j.is_object()) {
        ErrorAt(file, parent, "a node is a JSON object");
        return nullptr;
    }
    if (const Json* prefab = Member(j, "prefab")) return BuildPrefabInstance(*prefab, j, parent, b, file);
    // Each file's own nesting is bounded by its reader; a chain of prefabs is bounded here.
    if (b.depth >= kMaxNestingDepth) {
        TooDeep(file, parent, "a node");
        return nullptr;
    }
    // Restores the depth on every way out, exceptions included. With a limit of 3, a root enters
    // at depth 0, its child at 1 and its grandchild at 2; the next level sees 3 and is refused.
    struct Deeper {
        int& depth;
        explicit Deeper(int& d) : depth(++d) {}
        ~Deeper() { --depth; }
    } deeper(b.depth);
    std::string name = j.value("name", "");
    if (const Json* v = overrides ? Member(*overrides, "name") : nullptr; v && v->is_string())
        name = v->get<std::string>();
    if (name.empty()) {
        ErrorAt(file, parent, "a node needs a \"name\"");
        name = "Node";
    }
    auto owned = std::make_unique<Node>(name);
    Node* n = nullptr;
    // The node joins the tree before its contents are read, so errors about them can print its
    // full path.
    if (parent) n = parent->AddChild(std::move(owned));
    else if (b.scene) n = b.scene->AddRoot(std::move(owned));
    else return nullptr;
    if (!fileRoot) fileRoot = n;

    ReadTransform(j, n, file);
    if (overrides) {
        // Only these keys of the instance are applied here; its "tag", "rect", "components" and
        // "children" aren't read. With a prefab at position [1, 2] and scale [2, 2], an instance
        // with position [5, 0] ends at (5, 0, 0) and keeps scale (2, 2, 1).
        Json placement = Json::object();
        for (const char* key : {"active", "position", "rotation", "scale", "anchoredPosition"})
            if (const Json* v = Member(*overrides, key)) placement[key] = *v;
        ReadTransform(placement, n, file);
    }
    LoadContext ctx(file, n, fileRoot, b.pending);
    // Walked where it stands: the list is not copied.
    if (const Json* components = Member(j, "components"))
        for (const auto& c : *components) ReadComponent(c, n, ctx);
    if (const Json* children = Member(j, "children")) {
        if (!children->is_array()) ErrorAt(file, n, "\"children\" is a list of nodes");
        else
            for (const auto& child : *children) BuildNode(child, n, b, file, fileRoot);
    }
    return n;
}

// Paths: "./A/B" below the root of the file that names it; otherwise the first name is a root
// of the screen being built (or of the live screen, for a copy) or of the surviving objects.
Node* ResolvePath(const LoadContext::Pending& p, const Build& b) {
    const std::string& path = p.path;
    if (path == "." || path == "./") return p.fileRoot;
    if (path.starts_with("./")) return p.fileRoot ? p.fileRoot->Find(std::string_view(path).substr(2)) : nullptr;
    // A screen under construction isn't current yet, so it is searched directly. A path found both
    // there and among the surviving objects goes to the screen.
    if (b.scene) {
        if (Node* n = b.scene->Find(path)) return n;
        return Engine::Persistent().Find(path);
    }
    return Engine::Find(path);
}

void ResolveAll(Build& b) {
    for (size_t i = 0; i < b.pending.size(); ++i) {  // resolving may queue more
        // Moved out first, because done may push to pending and reallocate it, which would
        // invalidate a reference into the vector. Entries added this way land at the end and are
        // reached by this same loop.
        auto p = std::move(b.pending[i]);
        // An empty path means "no object": done gets nullptr and nothing is reported.
        Node* n = p.path.empty() ? nullptr : ResolvePath(p, b);
        if (!n && !p.path.empty()) ErrorAt(p.file, p.node, "no object \"" + p.path + "\"");
        if (p.done) p.done(n);
    }
    b.pending.clear();
}
}  // namespace

void LoadContext::Error(const std::string& message) const { ErrorAt(file, node, message); }

// Only queues the request. done runs later, from ResolveAll, so whatever it captures must last
// until then. It may call ResolveNode again through a copied context.
void LoadContext::ResolveNode(const std::string& path, std::function<void(Node*)> done) {
    pending.push_back({file, node, fileRoot, path, std::move(done)});
}

// The integer test must come before is_number(), which is true for integers as well: 2 becomes an
// Int, 2.0 a Float. Booleans become 1 or 0. A bare null is no argument, while {"object": null} is
// an object argument with an empty path. An object with a second member is refused.
bool ReadOpArg(const Json& j, Binding& b) {
    if (j.is_string()) b.arg = OpArg::Text(j.get<std::string>());
    else if (j.is_number_integer()) b.arg = OpArg::Int(j.get<int>());
    else if (j.is_number()) b.arg = OpArg::Float(j.get<float>());
    else if (j.is_boolean()) b.arg = OpArg::Int(j.get<bool>() ? 1 : 0);
    else if (j.is_null()) b.arg = OpArg::None();
    else if (j.is_object() && j.size() == 1 && j.contains("object") &&
             (j["object"].is_string() || j["object"].is_null())) {
        b.arg.type = OpArg::Type::Object;
        b.argPath = j["object"].is_string() ? j["object"].get<std::string>() : "";
    } else {
        return false;
    }
    return true;
}

// Works in up to three steps: kind and op are checked at once, the target and its component when
// ResolveAll reaches the entry, and an object argument in one more queued entry. done runs only if
// every step succeeds, so a receiver never sees a partial binding.
void LoadContext::ReadBinding(const Json& data, std::function<void(Binding)> done) {
    if (!data.is_object() || !data.contains("kind") || !data.contains("op") || !data["kind"].is_string() ||
        !data["op"].is_string()) {
        Error("a binding needs \"kind\" and \"op\"");
        return;
    }
    Binding b;
    b.kind = data["kind"].get<std::string>();
    b.op = data["op"].get<std::string>();
    b.targetPath = data.value("target", "");
    if (data.contains("arg") && !ReadOpArg(data["arg"], b))
        return Error("binding " + b.kind + "." + b.op + ": \"arg\" is a string, a number or {\"object\": path}");
    const ComponentKind* kind = ComponentRegistry::Find(b.kind);
    if (!kind) return Error("no component kind " + b.kind);
    if (!kind->FindOp(b.op)) return Error("no operation " + b.kind + "." + b.op);

    // Copied because the callback outlives this context, and it needs one both to report and to
    // queue the argument.
    LoadContext self = *this;
    auto withTarget = [self, b, done](Node* target) mutable {
        if (!target) return;  // already reported
        if (!target->GetComponent(b.kind))
            return self.Error("\"" + (b.targetPath.empty() ? target->Path() : b.targetPath) + "\" has no component " +
                              b.kind);
        b.target = target;
        // A defaulted target gets its real path written in, so the receiver finds targetPath
        // filled either way.
        if (b.targetPath.empty()) b.targetPath = target->Path();
        // An object argument without a path is an empty one, for the receiver to fill in.
        if (b.arg.type != OpArg::Type::Object || b.argPath.empty()) return done(std::move(b));
        // Queued behind everything already pending, so bindings may arrive out of their written
        // order. If the first of two handlers has an object argument and the second has none, done
        // runs for the second one first.
        self.ResolveNode(b.argPath, [b, done](Node* arg) mutable {
            if (!arg) return;  // already reported
            b.arg.object = arg;
            done(std::move(b));
        });
    };
    // Without a "target" the binding points at the root of the file being read, not at the node it
    // is written on.
    if (b.targetPath.empty()) ResolveNode(".", std::move(withTarget));
    else ResolveNode(b.targetPath, std::move(withTarget));
}

std::unique_ptr<Scene> ScreenLoader::BuildScreen(std::string_view name) {
    std::string file = "Dovra/Screens/" + std::string(name);
    if (!Resources::IsSafePath(file)) {
        Resources::CheckedPath(file);
        return nullptr;
    }
    std::string key = Resources::CacheKey(file);
    std::shared_ptr<const Json> json;
    // A cached file needs no shape check, as it passed one before it was stored.
    if (auto it = screenCache.find(key); it != screenCache.end()) {
        json = it->second;
    } else {
        auto res = Resources::LoadTextWithExtension(file, ".json");
        if (!res) {
            Diagnostics::ContentError(file, "", "no such screen");
            return nullptr;
        }
        auto parsed = ParseJson(res->text, file);
        if (!parsed) return nullptr;
        if (!parsed->is_object() || !parsed->contains("roots") || !(*parsed)["roots"].is_array()) {
            Diagnostics::ContentError(file, "", "a screen is an object with a \"roots\" list");
            return nullptr;
        }
        json = std::make_shared<const Json>(std::move(*parsed));
    }
    // Declared outside the try block, so the early return in the handler destroys it along with
    // the nodes made so far.
    auto scene = std::make_unique<Scene>(std::string(name));
    try {
        Build b;
        b.scene = scene.get();
        // Each entry starts with a null fileRoot, so "./" paths in a screen are relative to their
        // own root entry. An entry that can't be built is reported and left out, and the screen
        // still loads.
        for (const auto& root : json->at("roots")) BuildNode(root, nullptr, b, file, nullptr);
        ResolveAll(b);
    } catch (const nlohmann::json::exception& e) {
        // A value of the wrong JSON type somewhere: no half-built screen.
        Diagnostics::ContentError(file, "", e.what());
        return nullptr;
    }
    screenCache.emplace(key, json);  // only a file that builds is kept
    return scene;
}

// Index and size are read anew on each pass, so a root added while another wakes is reached too,
// and growth of the vector doesn't break the loop.
void ScreenLoader::AwakeScene(Scene& scene) {
    for (size_t i = 0; i < scene.Roots().size(); ++i) AwakeTree(scene.Roots()[i].get());
}

Node* ScreenLoader::InstantiatePrefab(std::string_view resourcePath, Node* parent) {
    auto data = PrefabData(resourcePath, "", nullptr);
    if (!data) return nullptr;
    Build b;
    if (!parent) {
        // Without a parent the copy needs a screen to own its root. With a parent, scene stays
        // null throughout.
        b.scene = Engine::ActiveScene();
        if (!b.scene) {
            Log::Error(std::string(resourcePath) + ": no screen to put the prefab in");
            return nullptr;
        }
    }
    // The outermost prefab doesn't pass through BuildPrefabInstance, so it is pushed here;
    // otherwise one that contains itself would be copied once more before the cycle check noticed.
    b.prefabStack.push_back(std::string(resourcePath));
    Node* root = nullptr;
    try {
        root = BuildNode(*data, parent, b, std::string(resourcePath), nullptr);
        b.scene = nullptr;  // paths of a copy resolve in the live screen
        ResolveAll(b);
    } catch (const nlohmann::json::exception& e) {
        Diagnostics::ContentError(std::string(resourcePath), "", e.what());
        if (root) DestroyNodeImmediate(root);
        return nullptr;
    }
    // Waking comes after ResolveAll, so components find their references already filled in.
    if (root) AwakeTree(root);
    return root;
}

// The next build of a screen or prefab loads and parses its file again.
void ScreenLoader::ReleaseCachedPrefabs() {
    prefabCache.clear();
    screenCache.clear();
}

}  // namespace dovra
