/*
 * Implements the component behaviour that depends on the owning object, and the look-ups over
 * run-time type records. Components pass transform and name requests to their owner and routine
 * requests to the current engine, while setEnabled() decides when the enable hooks run. Type
 * records are linked through base_, so searches walk from the derived type to the root. The
 * registry maps type names to those records without owning them.
 */
#include "engine/core/component.h"

#include <cassert>
#include <map>

#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

namespace dt {

ComponentType& Component::staticType() {
    // Built on first use, so other static initialisers may call this in whatever order they run.
    // Hooks are 0 because Component's own frame methods are empty.
    static ComponentType t = [] {
        ComponentType r("Component", nullptr);
        r.hooks_ = 0;
        r.typeInfo_ = &typeid(Component);
        return r;
    }();
    return t;
}

Component::~Component() = default;

Transform& Component::transform() const {
    assert(owner_ && "component not attached");
    return owner_->transform();
}

const std::string& Component::name() const {
    // The function returns a reference, so the name of an unattached component must be a string
    // that outlives the call.
    static const std::string none;
    return owner_ ? owner_->name() : none;
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before awake, or while the object is inactive, only the flag changes and no hook runs.
    if (!owner_ || !awoken_ || !owner_->activeInHierarchy()) return;
    if (on && !enabledCalled_) {
        // Set before the hook runs, so if onEnable() itself calls setEnabled(false), the nested
        // call sees the pair as open and runs onDisable() once.
        enabledCalled_ = true;
        onEnable();
    } else if (!on && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

RoutineHandle Component::startRoutine(Routine routine) {
    if (!owner_ || !owner_->activeInHierarchy()) {
        Log::warning("routine not started: object \"" + name() + "\" is inactive");
        return {};
    }
    return Engine::current().routines().start(*this, std::move(routine));
}

void Component::stopRoutine(RoutineHandle h) { Engine::current().routines().stop(h.id()); }
void Component::stopAllRoutines() { Engine::current().routines().stopAllOf(this); }

// --- type records -----------------------------------------------------------------------------

std::unique_ptr<Component> ComponentType::create() const { return factory_ ? factory_() : nullptr; }

const MessageFn* ComponentType::findMessage(const std::string& msg) const {
    // The nearest type wins, so a message listed on a derived type hides one of the same name on
    // its base.
    for (const ComponentType* t = this; t; t = t->base_) {
        auto it = t->messages_.find(msg);
        if (it != t->messages_.end()) return &it->second;
    }
    return nullptr;
}

const FieldInfo* ComponentType::findField(const std::string& field) const {
    for (const ComponentType* t = this; t; t = t->base_)
        for (auto& f : t->fields_)
            if (f.name == field) return &f;
    return nullptr;
}

uint8_t ComponentType::hooksOf(const Component& c) const {
    // The class must match exactly. A subclass without its own record reports its base's record,
    // whose hooks_ may miss the subclass's overrides, so every hook is assumed.
    return typeInfo_ && typeid(c) == *typeInfo_ ? hooks_ : uint8_t{kAllHooks};
}

std::vector<const FieldInfo*> ComponentType::allFields() const {
    std::vector<const ComponentType*> chain;
    for (const ComponentType* t = this; t; t = t->base_) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain was gathered from derived to root, so it is walked backwards: for C over B over
    // Component the fields come out as Component, B, C. The pointers refer into each record's
    // fields_ and last only while those vectors are unchanged.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (auto& f : (*it)->fields_) out.push_back(&f);
    return out;
}

namespace {
std::map<std::string, const ComponentType*, std::less<>>& registry() {
    static std::map<std::string, const ComponentType*, std::less<>> r;
    return r;
}
}  // namespace

void ComponentRegistry::add(const ComponentType& type) {
    // The map stores the record's address, so the record must outlive the registry's use of it.
    // emplace keeps an existing entry, so adding the same record twice changes nothing.
    auto [it, inserted] = registry().emplace(type.name(), &type);
    assert((inserted || it->second == &type) && "two component types share a name");
    (void)it;
    (void)inserted;
}

const ComponentType* ComponentRegistry::find(const std::string& name) {
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::all() {
    std::vector<const ComponentType*> v;
    // The map is ordered, so the types come out sorted by name, not in the order they were added.
    for (auto& [n, t] : registry()) v.push_back(t);
    return v;
}

void reportBadMessageArgument(const std::string& msg, Component& c) {
    Log::error("message \"" + msg + "\" to " + c.componentType().name() + " on \"" + c.name() +
               "\": argument of the wrong type, not delivered");
}

}  // namespace dt
