#pragma once
// One registry of component kinds: how to create (and copy) each kind, its public
// operations by name (for button bindings, animation events and front ends) and the fields
// that screen content may set. A kind declares itself once, next to its class:
//
//   DOVRA_COMPONENT(StoryManager, "StoryManager")
//       .Op("Next", &StoryManager::Next)
//       .Field("speed", &StoryManager::speed);
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/component.h"
#include "platform/math.h"
#include "platform/ordered_map.h"

namespace dovra {

// The optional argument of a bound operation: none, text, integer, float or an object path
// already resolved to a node.
struct OpArg {
    enum class Type { None, Text, Int, Float, Object } type = Type::None;
    std::string text;
    int intValue = 0;
    float floatValue = 0;
    Node* object = nullptr;

    static OpArg None() { return {}; }
    static OpArg Text(std::string t) {
        OpArg a;
        a.type = Type::Text;
        a.text = std::move(t);
        return a;
    }
    static OpArg Int(int v) {
        OpArg a;
        a.type = Type::Int;
        a.intValue = v;
        return a;
    }
    static OpArg Float(float v) {
        OpArg a;
        a.type = Type::Float;
        a.floatValue = v;
        return a;
    }
    static OpArg Object(Node* n) {
        OpArg a;
        a.type = Type::Object;
        a.object = n;
        return a;
    }

    // Conversions used when an operation's parameter kind differs from the argument's.
    std::string AsText() const;
    int AsInt() const;
    float AsFloat() const;
    bool AsBool() const;
};

// Kinds of fields screen content can set. Node and component references are written as
// object paths in content and resolved once the whole screen exists.
enum class FieldType {
    Bool,
    Int,
    Float,
    Text,
    Vec2,
    Vec3,
    Color,
    NodeRef,
    ComponentRef,
    NodeList,
    TextList,
    FloatList
};

struct FieldInfo {
    std::string name;
    FieldType type;
    std::function<void*(Component&)> address;      // where the value lives in a component
    std::type_index componentType = typeid(void);  // ComponentRef: the referenced kind
};

using OpFunction = std::function<void(Component&, const OpArg&)>;

struct ComponentKind {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> copy;  // empty: kind can't be copied
    OrderedMap<std::string, OpFunction> ops;
    OrderedMap<std::string, FieldInfo> fields;
    std::type_index baseType = typeid(void);  // ops and fields are inherited from this kind

    const OpFunction* FindOp(std::string_view op) const;
    const FieldInfo* FindField(std::string_view field) const;
};

class ComponentRegistry {
public:
    static ComponentKind& Add(std::string name, std::type_index type);
    static const ComponentKind* Find(std::string_view name);
    static const ComponentKind* FindByType(std::type_index type);
    static const ComponentKind* KindOf(const Component& component);
    static std::vector<const ComponentKind*> All();

    // Calls the operation. When the component's kind has no such operation: one error line
    // naming the object's path, the kind and the operation, and false.
    static bool Invoke(Component& component, std::string_view op, const OpArg& arg = {});
    static bool HasOp(const Component& component, std::string_view op);
};

namespace detail {
// By value, whatever the parameter's own type: an operation taking `const std::string&` binds
// to the returned text, never to a temporary that has already gone.
template <typename Arg>
std::remove_cvref_t<Arg> ConvertArg(const OpArg& a) {
    using A = std::remove_cvref_t<Arg>;
    if constexpr (std::is_same_v<A, std::string>) return a.AsText();
    else if constexpr (std::is_same_v<A, bool>) return a.AsBool();
    else if constexpr (std::is_same_v<A, int>) return a.AsInt();
    else if constexpr (std::is_same_v<A, float>) return a.AsFloat();
    else if constexpr (std::is_same_v<A, Node*>) return a.object;
    else static_assert(sizeof(A) == 0, "unsupported operation parameter");
}

template <typename T>
constexpr FieldType FieldTypeOf() {
    if constexpr (std::is_same_v<T, bool>) return FieldType::Bool;
    else if constexpr (std::is_same_v<T, int>) return FieldType::Int;
    else if constexpr (std::is_same_v<T, float>) return FieldType::Float;
    else if constexpr (std::is_same_v<T, std::string>) return FieldType::Text;
    else if constexpr (std::is_same_v<T, Vec2>) return FieldType::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>) return FieldType::Vec3;
    else if constexpr (std::is_same_v<T, Color>) return FieldType::Color;
    else if constexpr (std::is_same_v<T, Node*>) return FieldType::NodeRef;
    else if constexpr (std::is_same_v<T, std::vector<Node*>>) return FieldType::NodeList;
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) return FieldType::TextList;
    else if constexpr (std::is_same_v<T, std::vector<float>>) return FieldType::FloatList;
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Component, std::remove_pointer_t<T>>)
        return FieldType::ComponentRef;
    else static_assert(sizeof(T) == 0, "unsupported field type");
}
}  // namespace detail

template <typename T>
class KindBuilder {
public:
    explicit KindBuilder(ComponentKind& k) : kind(k) {}

    template <typename R>
    KindBuilder& Op(const std::string& name, R (T::*method)()) {
        kind.ops.insert_or_assign(name, [method](Component& c, const OpArg&) { (static_cast<T&>(c).*method)(); });
        return *this;
    }
    template <typename R, typename Arg>
    KindBuilder& Op(const std::string& name, R (T::*method)(Arg)) {
        kind.ops.insert_or_assign(
            name, [method](Component& c, const OpArg& a) { (static_cast<T&>(c).*method)(detail::ConvertArg<Arg>(a)); });
        return *this;
    }
    // Class-wide operations of a kind (its static functions), called on any of its components.
    template <typename R>
    KindBuilder& Op(const std::string& name, R (*function)()) {
        kind.ops.insert_or_assign(name, [function](Component&, const OpArg&) { function(); });
        return *this;
    }
    template <typename R, typename Arg>
    KindBuilder& Op(const std::string& name, R (*function)(Arg)) {
        kind.ops.insert_or_assign(name,
                                  [function](Component&, const OpArg& a) { function(detail::ConvertArg<Arg>(a)); });
        return *this;
    }
    template <typename F>
    KindBuilder& Field(const std::string& name, F T::*member) {
        FieldInfo info{name, detail::FieldTypeOf<F>(),
                       [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); }};
        if constexpr (std::is_pointer_v<F> && std::is_base_of_v<Component, std::remove_pointer_t<F>>)
            info.componentType = typeid(std::remove_pointer_t<F>);
        kind.fields.insert_or_assign(name, std::move(info));
        return *this;
    }
    // Inherit the operations and fields of a registered base kind.
    template <typename B>
    KindBuilder& Base() {
        kind.baseType = typeid(B);
        return *this;
    }

private:
    ComponentKind& kind;
};

template <typename T>
KindBuilder<T> RegisterKind(std::string name) {
    ComponentKind& k = ComponentRegistry::Add(std::move(name), typeid(T));
    if constexpr (std::is_default_constructible_v<T>) k.create = [] { return std::make_unique<T>(); };
    if constexpr (std::is_copy_constructible_v<T>)
        k.copy = [](const Component& c) { return std::make_unique<T>(static_cast<const T&>(c)); };
    return KindBuilder<T>(k);
}

#define DOVRA_CONCAT_INNER(a, b) a##b
#define DOVRA_CONCAT(a, b) DOVRA_CONCAT_INNER(a, b)
// Registers a component kind at static-initialisation time; chain .Op / .Field / .Base after it.
#define DOVRA_COMPONENT(Type, Name)                                                            \
    [[maybe_unused]] static ::dovra::KindBuilder<Type> DOVRA_CONCAT(dovraKind_, __COUNTER__) = \
        ::dovra::RegisterKind<Type>(Name)

}  // namespace dovra
