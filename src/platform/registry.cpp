/*
 * Holds the table of component kinds and answers lookups by name, by C++ type and by live
 * component. Kinds are added during static initialisation by the builders in the header, which
 * then fill in the operations and fields of the entry that Add returns. Invoke goes from a
 * component to its kind, then up the chain of base kinds to the first matching operation, which
 * converts the argument to its own parameter type.
 */
#include "platform/registry.h"

#include <unordered_map>

#include "platform/log.h"
#include "platform/node.h"
#include "platform/text.h"

namespace dovra {
namespace {
// byName owns the kinds; byType holds plain pointers into it, so an entry must not be removed from
// byName alone.
struct RegistryData {
    OrderedMap<std::string, std::unique_ptr<ComponentKind>> byName;
    std::unordered_map<std::type_index, ComponentKind*> byType;
};
RegistryData& Data() {
    static RegistryData data;  // created on first use, so registration order doesn't matter
    return data;
}
}  // namespace

// Floats come out with six decimals: 1.5 gives "1.500000".
std::string OpArg::AsText() const {
    switch (type) {
        case Type::Text: return text;
        case Type::Int: return std::to_string(intValue);
        case Type::Float: return std::to_string(floatValue);
        case Type::Object: return object ? object->Name() : "";
        case Type::None: return "";
    }
    return "";
}

// Floats are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text that doesn't parse gives 0,
// as do objects and none.
int OpArg::AsInt() const {
    switch (type) {
        case Type::Int: return intValue;
        case Type::Float: return static_cast<int>(floatValue);
        case Type::Text: {
            int v = 0;
            return ParseInt(text, v) ? v : 0;
        }
        default: return 0;
    }
}

float OpArg::AsFloat() const {
    switch (type) {
        case Type::Float: return floatValue;
        case Type::Int: return static_cast<float>(intValue);
        case Type::Text: {
            float v = 0;
            return ParseFloat(text, v) ? v : 0.f;
        }
        default: return 0;
    }
}

bool OpArg::AsBool() const {
    switch (type) {
        case Type::Int: return intValue != 0;
        case Type::Float: return floatValue != 0;
        // Just these three spellings count as true: the text "2" is false, while the integer 2 is
        // true.
        case Type::Text: return text == "true" || text == "True" || text == "1";
        case Type::Object: return object != nullptr;
        case Type::None: return false;
    }
    return false;
}

const OpFunction* ComponentKind::FindOp(std::string_view op) const {
    // The kind's own entries come first, so a derived kind can replace a base operation. The walk
    // ends at a base type of void or one that isn't registered.
    for (const ComponentKind* k = this; k; k = ComponentRegistry::FindByType(k->baseType))
        if (auto* f = k->ops.get(std::string(op))) return f;
    return nullptr;
}

const FieldInfo* ComponentKind::FindField(std::string_view field) const {
    for (const ComponentKind* k = this; k; k = ComponentRegistry::FindByType(k->baseType))
        if (auto* f = k->fields.get(std::string(field))) return f;
    return nullptr;
}

// A repeated name reuses its entry, so pointers handed out earlier stay valid and its operations
// and fields are kept.
ComponentKind& ComponentRegistry::Add(std::string name, std::type_index type) {
    auto& data = Data();
    auto& slot = data.byName[name];
    if (!slot) slot = std::make_unique<ComponentKind>();
    slot->name = std::move(name);
    slot->type = type;
    data.byType[type] = slot.get();
    return *slot;
}

const ComponentKind* ComponentRegistry::Find(std::string_view name) {
    auto* slot = Data().byName.get(std::string(name));
    return slot ? slot->get() : nullptr;
}

const ComponentKind* ComponentRegistry::FindByType(std::type_index type) {
    // void is the default baseType and means there is no base.
    if (type == std::type_index(typeid(void))) return nullptr;
    auto& byType = Data().byType;
    auto it = byType.find(type);
    return it == byType.end() ? nullptr : it->second;
}

// Matches the exact type that typeid reports; an unregistered class isn't found through its base.
const ComponentKind* ComponentRegistry::KindOf(const Component& component) { return FindByType(typeid(component)); }

std::vector<const ComponentKind*> ComponentRegistry::All() {
    std::vector<const ComponentKind*> all;
    for (auto& [name, kind] : Data().byName) all.push_back(kind.get());
    return all;
}

bool ComponentRegistry::HasOp(const Component& component, std::string_view op) {
    const ComponentKind* kind = KindOf(component);
    return kind && kind->FindOp(op);
}

bool ComponentRegistry::Invoke(Component& component, std::string_view op, const OpArg& arg) {
    const ComponentKind* kind = KindOf(component);
    const OpFunction* f = kind ? kind->FindOp(op) : nullptr;
    if (!f) {
        std::string path = component.GetNode() ? component.GetNode()->Path() : std::string("(no object)");
        Log::Error(path + ": component " + (kind ? kind->name : std::string("of an unregistered kind")) +
                   " has no operation " + std::string(op));
        return false;
    }
    (*f)(component, arg);
    return true;
}

}  // namespace dovra
