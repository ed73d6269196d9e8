/*
 * Implements the object tree: world poses worked out through the parent chain, ownership moves
 * between child and root lists, life-cycle calls and messages. World poses are not cached; each
 * query climbs to the root. Structural changes first update links and the cached active flags,
 * then run callbacks, so user code sees the finished state. Callbacks may destroy or move objects,
 * so activation, deactivation and message sends hold weak handles and check them again after user
 * code has run. Flags on each component keep its life-cycle calls from running twice.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <cassert>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene.h"

namespace dt {

// --- Transform --------------------------------------------------------------------------------

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

namespace {
// Divides per axis and gives 0 where the divisor is almost 0, so a flattened axis yields no
// infinity or NaN.
Vec3 divideSafe(Vec3 v, Vec3 s) {
    auto d = [](float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; };
    return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Vec3 Transform::transformPoint(Vec3 p) const {
    // Scale, then rotate, then move. With scale 2, no rotation and position (5,0,0), the point
    // (1,0,0) becomes (7,0,0) in the parent's space, and the parent carries it on to the world.
    Vec3 inParent = localPos_ + localRot_.rotate(Vec3::scale(localScale_, p));
    Transform* par = parent();
    return par ? par->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(Vec3 w) const {
    Transform* par = parent();
    // Undoes the transforms from the root downwards, the reverse of transformPoint; here (7,0,0)
    // goes back to (7 - 5) / 2 = 1 on x.
    Vec3 inParent = par ? par->inverseTransformPoint(w) : w;
    return divideSafe(localRot_.inverse().rotate(inParent - localPos_), localScale_);
}

Vec3 Transform::position() const {
    Transform* par = parent();
    return par ? par->transformPoint(localPos_) : localPos_;
}

void Transform::setPosition(Vec3 p) {
    Transform* par = parent();
    setLocalPosition(par ? par->inverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
    Transform* par = parent();
    return par ? par->rotation() * localRot_ : localRot_;
}

void Transform::setRotation(Quat q) {
    Transform* par = parent();
    // World rotation is parent * local, so the parent's inverse must multiply from the left;
    // quaternion products do not commute.
    setLocalRotation(par ? par->rotation().inverse() * q : q);
}

Vec3 Transform::lossyScale() const {
    Transform* par = parent();
    return par ? Vec3::scale(par->lossyScale(), localScale_) : localScale_;
}

uint64_t Transform::chainVersion() const {
    uint64_t v = 0;
    // Versions only grow, so while the chain of parents stays the same, an equal sum means no
    // transform in it was changed.
    for (const Transform* t = this; t; t = t->parent()) v += t->version_;
    return v;
}

size_t Transform::childCount() const { return owner_.children().size(); }
Transform* Transform::child(size_t i) const {
    auto& c = owner_.children();
    return i < c.size() ? &c[i]->transform() : nullptr;
}

// Descends one name per step: "a/b" takes the first child "a", then its first child "b". There is
// no backtracking, so with two children named "a" only the first is searched. An empty path never
// leaves this transform and gives nullptr.
Transform* Transform::find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& c : t->owner_.children())
            if (c->name() == part) {
                next = &c->transform();
                break;
            }
        if (!next) return nullptr;
        t = next;
        // After a trailing slash nothing is left, so "a/" finds the same child as "a".
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return t == this ? nullptr : const_cast<Transform*>(t);
}

int Transform::siblingIndex() const {
    GameObject* p = owner_.parent();
    const auto& list = p ? p->children() : owner_.scene()->roots();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &owner_) return static_cast<int>(i);
    return -1;
}

void Transform::setSiblingIndex(int index) {
    auto& list = owner_.siblingList();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == &owner_; });
    if (it == list.end()) return;
    auto self = std::move(*it);
    list.erase(it);
    // Clamped after the removal, so index counts positions in the shortened list. Moving A in A B
    // C to 2 leaves B C and inserts at the end: B C A.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
}

// Larger than any real list; the clamp turns it into the last position.
void Transform::setAsLastSibling() { setSiblingIndex(1 << 30); }

// --- GameObject -------------------------------------------------------------------------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children and components go with their owner; their life-cycle calls have run already.
    children_.clear();
    // Members are destroyed in reverse order of declaration, which would free components first.
    // The explicit order lets children go while their parent's components still exist.
    components_.clear();
}

GameObject* GameObject::create(std::string name, GameObject* parent) {
    std::unique_ptr<GameObject> g(new GameObject(std::move(name)));
    GameObject* raw = g.get();
    if (parent) {
        raw->parent_ = parent;
        raw->scene_ = parent->scene_;
        // A new object is active itself and not loading, so its parent's cached state is its own.
        raw->activeCached_ = parent->activeCached_;
        parent->children_.push_back(std::move(g));
    } else {
        Scene& s = Engine::current().scenes().activeScene();
        raw->scene_ = &s;
        s.roots_.push_back(std::move(g));
    }
    return raw;
}

void GameObject::setLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "layer out of range");
    // Where asserts are compiled out, the clamp still keeps the layer within 0 to 31.
    layer_ = std::clamp(layer, 0, 31);
}

Scene* GameObject::scene() const { return scene_; }

void GameObject::refreshActive() {
    // Reads the parent's cached value, so the update must run from the top down; a child refreshed
    // before its parent would copy a stale state.
    activeCached_ = activeSelf_ && !loading_ && (!parent_ || parent_->activeCached_);
    for (auto& c : children_) c->refreshActive();
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    // Compares the state in the hierarchy, not the object's own flag: switching on a child of an
    // inactive parent records the flag but runs no callbacks.
    bool was = activeInHierarchy();
    activeSelf_ = on;
    refreshActive();
    bool now = activeInHierarchy();
    if (was && !now) deactivateTree();
    if (!was && now) activateTree();
}

void GameObject::activateTree() {
    if (!activeInHierarchy()) return;
    Weak<GameObject> self(this);
    // Walked by index because awake or onEnable may add components, which can reallocate the
    // vector.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        Weak<Component> wc(c);
        if (!c->awoken_) {
            // Set before the call, so that a nested activation from within awake does not run it a
            // second time.
            c->awoken_ = true;
            c->awake();
        }
        // awake may have destroyed this object or component, or switched the object off; the rest
        // of the walk would then be wrong or touch freed memory.
        if (!self || !wc || !activeInHierarchy()) return;
        if (c->enabled_ && !c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->onEnable();
        }
        if (!self || !activeInHierarchy()) return;
    }
    // Children may be added or removed by the calls above: walk by handle.
    std::vector<Weak<GameObject>> kids;
    for (auto& ch : children_) kids.emplace_back(ch.get());
    // A child moved elsewhere by a callback is skipped, since setParent does its own activation.
    for (auto& k : kids)
        if (GameObject* ch = k.get(); ch && ch->parent_ == this && ch->activeSelf_) ch->activateTree();
}

void GameObject::deactivateTree() {
    Weak<GameObject> self(this);
    RoutineScheduler& rs = Engine::current().routines();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Routines stop for every component, including those that never had onEnable.
        rs.stopAllOf(c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
            if (!self) return;
        }
    }
    std::vector<Weak<GameObject>> kids;
    for (auto& ch : children_) kids.emplace_back(ch.get());
    // The cached flags of the subtree are already false here, so the child's own flag tells which
    // branches to walk.
    for (auto& k : kids)
        if (GameObject* ch = k.get(); ch && ch->activeSelf_) ch->deactivateTree();
}

// Marks and disables all components of this object before the first onDestroy, so no onDestroy
// runs while a sibling component is still enabled. A component that never had awake gets no
// onDestroy. The memory is not freed here.
void GameObject::destroyTree() {
    destroyPending_ = true;
    RoutineScheduler& rs = Engine::current().routines();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        c->destroyPending_ = true;
        rs.stopAllOf(c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
    }
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->awoken_ && !c->destroyedCalled_) {
            c->destroyedCalled_ = true;
            c->onDestroy();
        }
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->destroyTree();
}

std::vector<std::unique_ptr<GameObject>>& GameObject::siblingList() {
    return parent_ ? parent_->children_ : scene_->roots_;
}

// Hands ownership to the caller, who must put the pointer into another list or the object dies
// with it. scene_ keeps its old value until setSceneRecursive runs.
std::unique_ptr<GameObject> GameObject::detach() {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == this; });
    assert(it != list.end() && "object not in its parent's list");
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    parent_ = nullptr;
    return self;
}

void GameObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so making an object its own child is refused too. A cycle
    // would leave the objects owning each other and make every climb to the root endless.
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::error("cannot make \"" + name_ + "\" a child of its own descendant \"" + parent->name_ + "\"");
            return;
        }
    // The world pose must be read before detach, which clears the parent link it depends on.
    Vec3 pos = transform_.position();
    Quat rot = transform_.rotation();
    Vec3 scale = transform_.lossyScale();
    bool was = activeInHierarchy();
    std::unique_ptr<GameObject> self = detach();
    if (parent) {
        parent_ = parent;
        setSceneRecursive(parent->scene_);
        parent->children_.push_back(std::move(self));
    } else {
        // A scene being torn down is no place for a new root, so the object moves to the active
        // scene instead.
        Scene* s = scene_ && !scene_->tearingDown() ? scene_ : &Engine::current().scenes().activeScene();
        setSceneRecursive(s);
        s->roots_.push_back(std::move(self));
    }
    refreshActive();
    if (keepWorld) {
        transform_.setPosition(pos);
        transform_.setRotation(rot);
        Vec3 ps = parent ? parent->transform().lossyScale() : Vec3::one();
        // A world scale of 6 under a parent scale of 2 needs a local scale of 3.
        transform_.setLocalScale(divideSafe(scale, ps));
    }
    bool now = activeInHierarchy();
    // Callbacks come last, when parent, scene and pose are final. A move between two active
    // parents runs none.
    if (was && !now) deactivateTree();
    if (!was && now) activateTree();
}

void GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    ++componentSetVersion_;
    Engine::current().registerComponent(raw);
    // On an inactive or loading object both calls wait for activateTree.
    if (activeInHierarchy()) {
        Weak<Component> w(raw);
        raw->awoken_ = true;
        raw->awake();
        // awake may have removed the component, disabled it or switched the object off, so
        // everything is checked again.
        if (w && raw->enabled_ && !raw->enabledCalled_ && activeInHierarchy()) {
            raw->enabledCalled_ = true;
            raw->onEnable();
        }
    }
}

Component* GameObject::addComponent(const ComponentType& type) {
    auto c = type.create();
    if (!c) {
        Log::error("component type " + type.name() + " cannot be created");
        return nullptr;
    }
    Component* raw = c.get();
    attach(std::move(c));
    return raw;
}

Component* GameObject::getComponent(const ComponentType& type) const {
    for (auto& c : components_)
        if (c->componentType().isA(type)) return c.get();
    return nullptr;
}

namespace {
// Targets of the sends running now, innermost last: a send fixes its targets before the first
// receiver runs and keeps them on one shared stack (nested sends use the part above), so a
// steady frame's messages allocate nothing. Walked by index: nested sends may grow it.
template <class T> struct TargetStack {
    std::vector<Weak<T>> items;
    struct Frame {
        std::vector<Weak<T>>& items;
        size_t base;
        explicit Frame(std::vector<Weak<T>>& v) : items(v), base(v.size()) {}
        // Drops just this send's entries, also when a receiver throws. Shrinking a vector keeps
        // its capacity for later sends.
        ~Frame() { items.resize(base); }
        size_t end() const { return items.size(); }
    };
};
TargetStack<Component> g_componentTargets;
TargetStack<GameObject> g_objectTargets;
}  // namespace

void GameObject::sendMessage(const std::string& method, const MessageArg& arg) {
    if (!activeInHierarchy()) return;
    auto& items = g_componentTargets.items;
    TargetStack<Component>::Frame frame(items);
    for (auto& c : components_) items.emplace_back(c.get());
    // The end is fixed before the first call. Entries above it belong to nested sends, and a
    // component added by a receiver does not get this message.
    for (size_t i = frame.base, end = frame.end(); i < end; ++i) {
        // Taken out as a plain pointer before the call, because a nested send may reallocate
        // items.
        Component* c = items[i].get();
        if (!c) continue;
        if (const MessageFn* fn = c->componentType().findMessage(method)) (*fn)(*c, arg);
    }
}

void GameObject::broadcastMessage(const std::string& method, const MessageArg& arg) {
    auto& items = g_objectTargets.items;
    TargetStack<GameObject>::Frame frame(items);
    visit(false, [&](const GameObject& g) {
        items.emplace_back(const_cast<GameObject*>(&g));
        return true;
    });
    // sendMessage tests the active state again, so an object switched off by an earlier receiver
    // gets nothing.
    for (size_t i = frame.base, end = frame.end(); i < end; ++i)
        if (GameObject* g = items[i].get()) g->sendMessage(method, arg);
}

void GameObject::sendMessageUpwards(const std::string& method, const MessageArg& arg) {
    auto& items = g_objectTargets.items;
    TargetStack<GameObject>::Frame frame(items);
    // Inactive objects are collected too and filtered by sendMessage; an active ancestor is still
    // reached from an inactive child.
    for (GameObject* g = this; g; g = g->parent_) items.emplace_back(g);
    for (size_t i = frame.base, end = frame.end(); i < end; ++i)
        if (GameObject* g = items[i].get()) g->sendMessage(method, arg);
}

void GameObject::markSurviveSceneChange() {
    GameObject* root = this;
    while (root->parent_) root = root->parent_;
    Scene& keep = Engine::current().scenes().persistentScene();
    if (root->scene_ == &keep) return;
    std::unique_ptr<GameObject> self = root->detach();
    // The whole tree moves, not just this object, since only roots belong to a scene's list.
    // Active flags stay as they are, so no callbacks run.
    root->setSceneRecursive(&keep);
    keep.roots_.push_back(std::move(self));
}

bool GameObject::survivesSceneChange() const { return scene_ && scene_->persistent(); }

void destroy(Object* o, float delaySeconds) {
    // Without an engine there is no queue, so late calls during shutdown do nothing.
    if (!o || !Engine::exists()) return;
    Engine::current().queueDestroy(o, delaySeconds);
}

void destroyImmediate(Object* o) {
    if (!o || !Engine::exists()) return;
    Engine::current().destroyNow(o);
}

bool destroyPendingInHierarchy(const Object* o) {
    if (!o) return true;
    if (o->destroyPending()) return true;
    const GameObject* g = dynamic_cast<const GameObject*>(o);
    // A component has no parent link of its own, so the climb starts at its object.
    if (!g)
        if (auto* c = dynamic_cast<const Component*>(o)) g = c->gameObject();
    for (; g; g = g->parent())
        if (g->destroyPending()) return true;
    return false;
}

}  // namespace dt
