// Component: behaviour attached to a GameObject, owned by it.
//
// Life cycle, as the engine calls it:
//   awake()      once, when the component is added to an object that is active in the
//                hierarchy (for a scene file or template: after every field and reference of
//                the whole file is set), or later when the object first becomes active;
//   onEnable()   after awake and whenever it becomes enabled and active again;
//   start()      once, before its first update, at the first-frame stage of the frame after it
//                was created (only while enabled and active);
//   update() / lateUpdate() / fixedUpdate() / onGui()   each frame / physics step;
//   onDisable()  when disabled, deactivated or destroyed while enabled;
//   onDestroy()  once, when destroyed, if awake ran.
// Routines started on a component stop when it is destroyed or its object deactivated.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component_type.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace dt {

class GameObject;
class Transform;

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    static ComponentType& staticType();
    virtual const ComponentType& componentType() const { return staticType(); }
    static void describe(TypeBuilder<Component>&) {}

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const std::string& name() const;

    // The per-component switch. A disabled component gets no frame calls but still answers
    // messages sent by name.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Starts a routine owned by this component. Its first step runs inside this call. Refused
    // (logged, returns an empty handle) when the object is inactive.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(RoutineHandle h);
    void stopAllRoutines();

    // Sugar over GameObject look-ups.
    template <class T> T* getComponent() const;

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onGui() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneBuilderAccess;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // onEnable ran and onDisable has not yet
    bool destroyedCalled_ = false;
};

}  // namespace dt
