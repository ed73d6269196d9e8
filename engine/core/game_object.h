// GameObject: a named node of a scene with a transform, children and components.
//
// Ownership: a scene owns its root objects, an object owns its children and components
// (unique_ptr); nothing else does. Everything else refers to objects by Weak<T>.
// Structural changes are deferred: destroy() takes effect at the end of the frame (see
// Engine), destroyImmediate() at once. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/message.h"
#include "engine/core/object.h"

namespace dt {

class GameObject;
class Scene;

// Position, rotation and scale of an object relative to its parent. Units: world metres,
// degrees. A zero scale component is allowed; inverse transforms then map that axis to 0.
class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(owner) {}
    GameObject& gameObject() const { return owner_; }
    Transform* parent() const;

    Vec3 localPosition() const { return localPos_; }
    void setLocalPosition(Vec3 p) {
        localPos_ = p;
        touch();
    }
    Quat localRotation() const { return localRot_; }
    void setLocalRotation(Quat q) {
        localRot_ = q;
        touch();
    }
    Vec3 localEulerAngles() const { return localRot_.toEuler(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        touch();
    }

    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().toEuler(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    // The world z angle in degrees, [0, 360).
    float angle() const { return eulerAngles().z; }
    // World scale as the product of the chain's scales (no skew).
    Vec3 lossyScale() const;

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation().rotate(local); }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse().rotate(world); }
    Vec3 right() const { return transformDirection({1, 0, 0}); }
    Vec3 up() const { return transformDirection({0, 1, 0}); }

    void translate(Vec3 d) { setPosition(position() + d); }
    void rotateZ(float degrees) { setLocalRotation(localRot_ * Quat::axisAngle({0, 0, 1}, degrees)); }

    // Bumped on every change of this transform; with parentsVersion() it tells physics and
    // renderers whether a pose moved.
    uint64_t version() const { return version_; }
    // Sum of this and every ancestor's version.
    uint64_t chainVersion() const;

    size_t childCount() const;
    Transform* child(size_t i) const;
    // A direct child by name, or a path of names separated by '/'; nullptr if none.
    Transform* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();

private:
    void touch() { ++version_; }
    GameObject& owner_;
    Vec3 localPos_{};
    Quat localRot_{};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
};

class GameObject : public Object {
public:
    // Creates a root object in the active scene (or as a child when parent is given).
    static GameObject* create(std::string name = "GameObject", GameObject* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    Scene* scene() const;

    bool activeSelf() const { return activeSelf_; }
    // Cached: kept up to date by activation, re-parenting and loading.
    bool activeInHierarchy() const { return activeCached_; }
    void setActive(bool on);

    // Re-parents this object (nullptr: becomes a root of its scene). With keepWorld the world
    // pose is kept, otherwise the local pose.
    void setParent(GameObject* parent, bool keepWorld = true);
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

    // Components.
    template <class T, class... Args> T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponent(const ComponentType& type);
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> v;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) v.push_back(t);
        return v;
    }
    // Self first, then the subtree depth-first. Inactive objects count only with includeInactive.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const GameObject& g) {
            if (!found) found = g.getComponent<T>();
            return !found;
        });
        return found;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> v;
        visit(includeInactive, [&](const GameObject& g) {
            for (T* t : g.getComponents<T>()) v.push_back(t);
            return true;
        });
        return v;
    }
    // Self, then each ancestor.
    template <class T> T* getComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (T* t = g->getComponent<T>()) return t;
        return nullptr;
    }
    Component* getComponent(const ComponentType& type) const;

    // Messages by method name: to every component of this object that answers it, disabled ones
    // included. An inactive object receives nothing; a missing receiver is no error.
    void sendMessage(const std::string& method, const MessageArg& arg = {});
    // This object and its active subtree.
    void broadcastMessage(const std::string& method, const MessageArg& arg = {});
    // This object and each ancestor.
    void sendMessageUpwards(const std::string& method, const MessageArg& arg = {});

    // Bumped whenever any object gains or loses a component, so that caches of what an object's
    // components answer know when to look again.
    static uint64_t componentSetVersion() { return componentSetVersion_; }

    // Keeps the (root) object alive across scene switches.
    void markSurviveSceneChange();
    bool survivesSceneChange() const;

    // Visits self and descendants depth-first; fn returns false to stop. Inactive subtrees are
    // skipped unless includeInactive.
    template <class Fn> bool visit(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !activeInHierarchy()) return true;
        if (!fn(*this)) return false;
        for (auto& c : children_)
            if (!c->visit(includeInactive, fn)) return false;
        return true;
    }

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class SceneBuilder;
    friend class SceneBuilderAccess;
    friend class Transform;
    std::vector<std::unique_ptr<GameObject>>& siblingList();
    explicit GameObject(std::string name);
    void attach(std::unique_ptr<Component> c);
    // Runs awake/onEnable for the subtree if active in hierarchy (after loading or activation).
    void activateTree();
    void deactivateTree();
    void destroyTree();  // onDisable/onDestroy for the subtree, children first
    std::unique_ptr<GameObject> detach();
    void setSceneRecursive(Scene* s);
    // Works activeInHierarchy out again for this object and its subtree.
    void refreshActive();

    inline static uint64_t componentSetVersion_ = 1;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool loading_ = false;      // being built from a file: no life-cycle calls yet
    bool activeCached_ = true;  // active itself, not loading, and so is every ancestor
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    Transform transform_{*this};
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::getComponent() const { return owner_ ? owner_->getComponent<T>() : nullptr; }

// Destroys an object (with its subtree) or a component at the end of the frame, or after a
// delay in game seconds. Safe to call twice and on an already destroyed handle.
void destroy(Object* o, float delaySeconds = 0);
// Destroys at once. Never call it on the object (or an ancestor of the object) whose code is
// running now; use destroy() there.
void destroyImmediate(Object* o);
// True for null, and for an object or component marked for destruction itself, through its
// object (a component) or through any ancestor: what will be gone at the end of this frame.
bool destroyPendingInHierarchy(const Object* o);

}  // namespace dt
