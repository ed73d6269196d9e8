// Editor fields: how component fields are read from and written to scene files.
//
// FieldCodec<T> converts one field type. Built in: bool, integers, float, double, std::string,
// Vec2, Vec3, Color, Rect, enums (by name when EnumNames<E> is declared, else by number),
// std::vector<T>, Weak<GameObject> and Weak<C> for components (references to objects of the same
// file, resolved after the whole file is built) and TemplateRef. Modules add their own asset
// types (sprites, clips) by specialising FieldCodec.
//
// Scene-file forms: numbers and strings as such; vectors as [x, y(, z)]; colours as [r, g, b(, a)]
// or "#RRGGBB[AA]"; references as {"ref": "<id>"} (an object id, or a component id; for a
// component field an object id means its first component of the field's type).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {

using json = nlohmann::json;

// A reference to an object template by resource path (e.g. "Prefabs/App").
struct TemplateRef {
    std::string path;
    bool empty() const { return path.empty(); }
    bool operator==(const TemplateRef&) const = default;
};

// State of one file load: ids declared so far and the reference fix-ups to run once every
// object of the file exists.
class LoadContext {
public:
    explicit LoadContext(std::string source) : source_(std::move(source)) {}
    const std::string& source() const { return source_; }

    void declareObject(const std::string& id, GameObject* o) {
        objects_[id] = o;
        declared_.push_back(id);
    }
    void declareComponent(const std::string& id, Component* c) {
        components_[id] = c;
        declared_.push_back(id);
    }
    GameObject* object(const std::string& id) const {
        auto it = objects_.find(id);
        return it == objects_.end() ? nullptr : it->second;
    }
    Component* component(const std::string& id) const {
        auto it = components_.find(id);
        return it == components_.end() ? nullptr : it->second;
    }
    bool hasId(const std::string& id) const { return objects_.count(id) || components_.count(id); }

    // A fix-up returns false with err set when its reference cannot be resolved.
    using Fixup = std::function<bool(LoadContext&, std::string& err)>;
    void addFixup(std::string key, Fixup f) { fixups_.push_back({std::move(key), std::move(f)}); }
    // Runs all fix-ups; on the first failure sets err to "<key>: <why>" and returns false.
    bool resolve(std::string& err);

    // An object of the file left out while the rest loads: forget every id it declared and every
    // fix-up it asked for since mark(), and take `ids` (those its description holds, declared or
    // not yet) for its own. A reference to one of them then reads as empty, as a handle to a
    // destroyed object does.
    struct Mark {
        size_t ids = 0, fixups = 0;
    };
    Mark mark() const { return {declared_.size(), fixups_.size()}; }
    void leaveOut(Mark m, const std::vector<std::string>& ids);
    bool leftOut(const std::string& id) const { return leftOut_.count(id) > 0; }

    // The key path of the value being read (for error messages), e.g. objects[2].components[0].
    std::string keyPath;

private:
    std::string source_;
    std::unordered_map<std::string, GameObject*> objects_;
    std::unordered_map<std::string, Component*> components_;
    std::vector<std::pair<std::string, Fixup>> fixups_;
    std::vector<std::string> declared_;  // ids in the order declared
    std::unordered_set<std::string> leftOut_;
};

template <class E> struct EnumNames { static constexpr bool defined = false; };

template <class T, class Enable = void> struct FieldCodec;

namespace detail {
inline bool readNumber(const json& j, double& out, std::string& err) {
    if (!j.is_number()) {
        err = "expected a number, got " + std::string(j.type_name());
        return false;
    }
    out = j.get<double>();
    return true;
}
bool readFloats(const json& j, float* out, int minN, int maxN, std::string& err);
bool parseHexColor(const std::string& s, Color& out);
}  // namespace detail

template <> struct FieldCodec<bool> {
    static bool read(const json& j, bool& v, LoadContext&, std::string& err) {
        if (j.is_boolean()) {
            v = j.get<bool>();
            return true;
        }
        if (j.is_number_integer()) {
            v = j.get<long long>() != 0;
            return true;
        }
        err = "expected true or false";
        return false;
    }
    static void write(const bool& v, json& out) { out = v; }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool read(const json& j, T& v, LoadContext&, std::string& err) {
        if (!j.is_number_integer()) {
            err = "expected an integer";
            return false;
        }
        if (j.is_number_unsigned()) {
            auto u = j.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<T>::max())) {
                err = "integer out of range";
                return false;
            }
            v = static_cast<T>(u);
            return true;
        }
        auto s = j.get<long long>();
        if (s < static_cast<long long>(std::numeric_limits<T>::min()) ||
            (s > 0 &&
             static_cast<unsigned long long>(s) > static_cast<unsigned long long>(std::numeric_limits<T>::max()))) {
            err = "integer out of range";
            return false;
        }
        v = static_cast<T>(s);
        return true;
    }
    static void write(const T& v, json& out) { out = v; }
};

template <class T> struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static bool read(const json& j, T& v, LoadContext&, std::string& err) {
        double d;
        if (!detail::readNumber(j, d, err)) return false;
        v = static_cast<T>(d);
        return true;
    }
    static void write(const T& v, json& out) { out = v; }
};

template <> struct FieldCodec<std::string> {
    static bool read(const json& j, std::string& v, LoadContext&, std::string& err) {
        if (!j.is_string()) {
            err = "expected a string";
            return false;
        }
        v = j.get<std::string>();
        return true;
    }
    static void write(const std::string& v, json& out) { out = v; }
};

template <> struct FieldCodec<Vec2> {
    static bool read(const json& j, Vec2& v, LoadContext&, std::string& err) {
        float f[2];
        if (!detail::readFloats(j, f, 2, 2, err)) return false;
        v = {f[0], f[1]};
        return true;
    }
    static void write(const Vec2& v, json& out) { out = json::array({v.x, v.y}); }
};

template <> struct FieldCodec<Vec3> {
    static bool read(const json& j, Vec3& v, LoadContext&, std::string& err) {
        float f[3] = {0, 0, 0};
        if (!detail::readFloats(j, f, 2, 3, err)) return false;
        v = {f[0], f[1], f[2]};
        return true;
    }
    static void write(const Vec3& v, json& out) { out = json::array({v.x, v.y, v.z}); }
};

template <> struct FieldCodec<Color> {
    static bool read(const json& j, Color& v, LoadContext&, std::string& err) {
        if (j.is_string()) {
            if (detail::parseHexColor(j.get<std::string>(), v)) return true;
            err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"";
            return false;
        }
        float f[4] = {1, 1, 1, 1};
        if (!detail::readFloats(j, f, 3, 4, err)) return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
    static void write(const Color& v, json& out) { out = json::array({v.r, v.g, v.b, v.a}); }
};

template <> struct FieldCodec<Rect> {
    static bool read(const json& j, Rect& v, LoadContext&, std::string& err) {
        float f[4];
        if (!detail::readFloats(j, f, 4, 4, err)) return false;
        v = {f[0], f[1], f[2], f[3]};
        return true;
    }
    static void write(const Rect& v, json& out) { out = json::array({v.x, v.y, v.w, v.h}); }
};

template <> struct FieldCodec<TemplateRef> {
    static bool read(const json& j, TemplateRef& v, LoadContext&, std::string& err) {
        if (j.is_null()) {
            v.path.clear();
            return true;
        }
        if (!j.is_string()) {
            err = "expected a template path string";
            return false;
        }
        v.path = j.get<std::string>();
        return true;
    }
    static void write(const TemplateRef& v, json& out) { out = v.path.empty() ? json() : json(v.path); }
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static bool read(const json& j, E& v, LoadContext&, std::string& err) {
        if constexpr (EnumNames<E>::defined) {
            if (j.is_string()) {
                for (auto& [n, e] : EnumNames<E>::list())
                    if (n == j.get<std::string>()) {
                        v = e;
                        return true;
                    }
                err = "unknown value \"" + j.get<std::string>() + "\"";
                return false;
            }
        }
        if (!j.is_number_integer()) {
            err = "expected an enumeration name or number";
            return false;
        }
        v = static_cast<E>(j.get<long long>());
        return true;
    }
    static void write(const E& v, json& out) {
        if constexpr (EnumNames<E>::defined) {
            for (auto& [n, e] : EnumNames<E>::list())
                if (e == v) {
                    out = n;
                    return;
                }
        }
        out = static_cast<long long>(v);
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool read(const json& j, std::vector<T>& v, LoadContext& ctx, std::string& err) {
        if (!j.is_array()) {
            err = "expected an array";
            return false;
        }
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            std::string base = ctx.keyPath;
            ctx.keyPath += "[" + std::to_string(i) + "]";
            bool ok = FieldCodec<T>::read(j[i], v[i], ctx, err);
            ctx.keyPath = base;
            if (!ok) {
                err = "[" + std::to_string(i) + "]: " + err;
                return false;
            }
        }
        return true;
    }
    static void write(const std::vector<T>& v, json& out) {
        out = json::array();
        for (auto& e : v) {
            json x;
            FieldCodec<T>::write(e, x);
            out.push_back(std::move(x));
        }
    }
};

namespace detail {
bool refId(const json& j, std::string& id, std::string& err);
std::string objectPath(const GameObject* o);
}  // namespace detail

// References. The target must be declared in the same file; the vector storage of the field may
// move while the file is read, so the fix-up finds the field again through the component.
template <class T> struct FieldCodec<Weak<T>> {
    static bool read(const json& j, Weak<T>& v, LoadContext& ctx, std::string& err) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        std::string id;
        if (!detail::refId(j, id, err)) return false;
        Weak<T>* slot = &v;
        ctx.addFixup(ctx.keyPath, [slot, id](LoadContext& c, std::string& e) {
            if constexpr (std::is_same_v<T, GameObject> || std::is_same_v<T, Object>) {
                if (GameObject* o = c.object(id)) {
                    *slot = o;
                    return true;
                }
                if (c.leftOut(id)) {
                    slot->reset();
                    return true;
                }
                e = "no object with id \"" + id + "\" in this file";
                return false;
            } else {
                if (Component* comp = c.component(id)) {
                    if (T* t = dynamic_cast<T*>(comp)) {
                        *slot = t;
                        return true;
                    }
                    e = "component \"" + id + "\" is not a " + T::staticType().name();
                    return false;
                }
                if (GameObject* o = c.object(id)) {
                    if (T* t = o->getComponent<T>()) {
                        *slot = t;
                        return true;
                    }
                    e = "object \"" + id + "\" has no " + T::staticType().name();
                    return false;
                }
                if (c.leftOut(id)) {
                    slot->reset();
                    return true;
                }
                e = "no object or component with id \"" + id + "\" in this file";
                return false;
            }
        });
        return true;
    }
    static void write(const Weak<T>& v, json& out) {
        T* t = v.get();
        if (!t) {
            out = nullptr;
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>)
            out = json{{"ref", detail::objectPath(t)}};
        else if constexpr (std::is_same_v<T, Object>)
            out = json{{"ref", t->instanceId()}};
        else
            out = json{{"ref", detail::objectPath(t->gameObject())}, {"component", t->componentType().name()}};
    }
};

// Builds a component type record: fields and messages.
template <class C> class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : t_(t) {}

    template <class T, class B>
    requires std::is_base_of_v<B, C> TypeBuilder& field(const char* name, T B::*member) {
        t_.fields_.push_back(FieldInfo{
            name,
            [member](Component& c, const json& j, LoadContext& ctx, std::string& err) {
                return FieldCodec<T>::read(j, static_cast<C&>(c).*member, ctx, err);
            },
            [member](const Component& c, json& out) { FieldCodec<T>::write(static_cast<const C&>(c).*member, out); }});
        return *this;
    }

    // Bounds every number of the value of the field declared last to [-max, max]: a scene file
    // that gives it more has that object left out (the rest of the file loads). For values that
    // an outside library must be able to hold (the physics' lengths, masses and speeds).
    TypeBuilder& within(double max) {
        t_.fields_.back().maxMagnitude = max;
        return *this;
    }

    template <class B>
    requires std::is_base_of_v<B, C> TypeBuilder& message(const char* name, void (B::*fn)()) {
        t_.messages_[name] = [fn](Component& c, const MessageArg&) { (static_cast<C&>(c).*fn)(); };
        return *this;
    }
    template <class B, class A>
    requires std::is_base_of_v<B, C> TypeBuilder& message(const char* name, void (B::*fn)(A)) {
        using Arg = std::decay_t<A>;
        std::string n = name;
        t_.messages_[name] = [fn, n](Component& c, const MessageArg& arg) {
            if constexpr (std::is_class_v<Arg>) {
                if (const Arg* held = arg.ptr<Arg>()) {  // no copy for a const reference parameter
                    (static_cast<C&>(c).*fn)(*held);
                    return;
                }
            }
            Arg value{};
            if (!arg.get(value)) {
                if constexpr (std::is_pointer_v<Arg>) {
                    if (arg.empty())
                        value = nullptr;
                    else {
                        reportBadArgument(n, c);
                        return;
                    }
                } else {
                    reportBadArgument(n, c);
                    return;
                }
            }
            (static_cast<C&>(c).*fn)(value);
        };
        return *this;
    }

private:
    static void reportBadArgument(const std::string& msg, Component& c);
    ComponentType& t_;
};

void reportBadMessageArgument(const std::string& msg, Component& c);
template <class C> void TypeBuilder<C>::reportBadArgument(const std::string& msg, Component& c) {
    reportBadMessageArgument(msg, c);
}

template <class C> ComponentType makeComponentType(const char* name) {
    ComponentType t(name, &C::Super::staticType());
    t.hooks_ = C::declaredHooks();
    t.typeInfo_ = &typeid(C);
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
        t.factory_ = [] { return std::unique_ptr<Component>(new C()); };
    TypeBuilder<C> b(t);
    if constexpr (requires(TypeBuilder<C> & tb) { C::describe(tb); }) C::describe(b);
    return t;
}

}  // namespace dt

// Declares scene-file names for an enumeration. At global scope:
//   DT_ENUM_NAMES(ExportType, {{"GoogleFree", ExportType::GoogleFree}, ...})
#define DT_ENUM_NAMES(E, ...)                                                    \
    template <> struct dt::EnumNames<E> {                                        \
        static constexpr bool defined = true;                                    \
        static const std::vector<std::pair<std::string, E>>& list() {            \
            static const std::vector<std::pair<std::string, E>> l = __VA_ARGS__; \
            return l;                                                            \
        }                                                                        \
    };
