// Run-time type records of components: name, base type, factory, the editor fields that scene
// files may set, and the messages the type answers by method name.
//
// A component class declares itself with DT_COMPONENT(Class, Base) inside its body, lists its
// fields and messages in a static describe(TypeBuilder<Class>&), and defines its record with
// DT_DEFINE_COMPONENT(Class) in one .cpp. A module makes its types known to scene files by
// calling ComponentRegistry::add(Class::staticType()) in its registration function.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/message.h"

namespace dt {

class Component;
class LoadContext;

using MessageFn = std::function<void(Component&, const MessageArg&)>;

// The per-frame hooks a component type overrides; the engine visits a component in a pass only
// when its type has that hook.
enum ComponentHook : uint8_t {
    kHookFixedUpdate = 1,
    kHookUpdate = 2,
    kHookLateUpdate = 4,
    kHookOnGui = 8,
    kAllHooks = 15,
};

// The hooks C overrides (itself or through a base below Component), from the member pointers'
// types: an inherited Component hook has the type void (Component::*)().
template <class F, class U, class L, class G> constexpr uint8_t overriddenHooks(F, U, L, G) {
    using Inherited = void (Component::*)();
    return (std::is_same_v<F, Inherited> ? 0 : kHookFixedUpdate) | (std::is_same_v<U, Inherited> ? 0 : kHookUpdate) |
           (std::is_same_v<L, Inherited> ? 0 : kHookLateUpdate) | (std::is_same_v<G, Inherited> ? 0 : kHookOnGui);
}

struct FieldInfo {
    std::string name;
    // Reads the field from a scene-file value; returns false with err set on bad data.
    std::function<bool(Component&, const nlohmann::json&, LoadContext&, std::string& err)> read;
    // Writes the current value in the scene-file format (for scene dumps).
    std::function<void(const Component&, nlohmann::json& out)> write;
    // The largest magnitude a number of the value may have (see TypeBuilder::within); every
    // number must fit a float in any case.
    double maxMagnitude = std::numeric_limits<double>::infinity();
};

class ComponentType {
public:
    ComponentType(std::string name, const ComponentType* base) : name_(std::move(name)), base_(base) {}

    const std::string& name() const { return name_; }
    const ComponentType* base() const { return base_; }
    bool isA(const ComponentType& other) const {
        for (const ComponentType* t = this; t; t = t->base_)
            if (t == &other) return true;
        return false;
    }
    // Null for abstract types.
    std::unique_ptr<Component> create() const;
    bool creatable() const { return static_cast<bool>(factory_); }

    // The receiver of a message, searched from this type up to the root; nullptr if none.
    const MessageFn* findMessage(const std::string& msg) const;
    // The field of that name on this type or a base; nullptr if none.
    const FieldInfo* findField(const std::string& field) const;
    // All fields, base types' first.
    std::vector<const FieldInfo*> allFields() const;
    // The hooks of a component of this record. A component whose class has no record of its
    // own (no DT_COMPONENT) is taken to have every hook.
    uint8_t hooksOf(const Component& c) const;

    std::function<std::unique_ptr<Component>()> factory_;
    std::vector<FieldInfo> fields_;
    std::map<std::string, MessageFn, std::less<>> messages_;
    uint8_t hooks_ = kAllHooks;
    const std::type_info* typeInfo_ = nullptr;  // the class the record describes

private:
    std::string name_;
    const ComponentType* base_;
};

class ComponentRegistry {
public:
    static void add(const ComponentType& type);
    // add() for each listed class's type record, in order: addTypes<A, B>().
    template <class... C> static void addTypes() { (add(C::staticType()), ...); }
    static const ComponentType* find(const std::string& name);
    static std::vector<const ComponentType*> all();
};

template <class C> class TypeBuilder;

}  // namespace dt

#define DT_COMPONENT(Class, Base)                                                                             \
public:                                                                                                       \
    using Super = Base;                                                                                       \
    static ::dt::ComponentType& staticType();                                                                 \
    const ::dt::ComponentType& componentType() const override { return staticType(); }                        \
    static uint8_t declaredHooks() {                                                                          \
        return ::dt::overriddenHooks(&Class::fixedUpdate, &Class::update, &Class::lateUpdate, &Class::onGui); \
    }

#define DT_DEFINE_COMPONENT(Class)                                             \
    ::dt::ComponentType& Class::staticType() {                                 \
        static ::dt::ComponentType t = ::dt::makeComponentType<Class>(#Class); \
        return t;                                                              \
    }
