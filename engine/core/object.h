// Engine objects and the generation-checked weak handles that refer to them.
//
// Every GameObject and Component is an Object. An Object owns a slot in one process-wide
// handle table; a Weak<T> stores (slot, generation) and reads as empty as soon as the object
// is freed, so it is safe to keep past the current call. Raw pointers are valid only within
// the call that obtained them. Main thread only.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>

namespace dt {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }
    // A unique, never reused id for the run (for logs and dumps).
    uint64_t instanceId() const { return instanceId_; }

    // True once destroy() was called on this object (or an ancestor); the object stays usable
    // until the destruction takes effect at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    // Looks a live object up by handle parts; nullptr when gone.
    static Object* resolve(uint32_t slot, uint32_t gen);
    // Number of live objects (for tests and leak checks).
    static size_t liveCount();

protected:
    friend class Engine;
    friend class GameObject;
    bool destroyPending_ = false;

private:
    uint32_t slot_;
    uint32_t gen_;
    uint64_t instanceId_;
};

// Weak handle to an Object subclass. Empty when default-made, or once the object is freed.
// get(), operator bool and alive() ask whether the object is still there; -> and * are for a
// handle known to be live, and assert on one that is not (a read that would go through null).
template <class T> class Weak {
public:
    Weak() = default;
    Weak(std::nullptr_t) {}
    Weak(T* p) {
        if (p) {
            const Object* o = p;
            slot_ = o->slot();
            gen_ = o->generation();
        }
    }
    template <class U>
    requires std::is_convertible_v<U*, T*> Weak(const Weak<U>& other) : Weak(static_cast<T*>(other.get())) {}

    T* get() const {
        Object* o = Object::resolve(slot_, gen_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const {
        T* p = get();
        assert(p && "Weak<T>: -> on an empty handle or one whose object is gone; ask get() or bool first");
        return p;
    }
    T& operator*() const {
        T* p = get();
        assert(p && "Weak<T>: * on an empty handle or one whose object is gone; ask get() or bool first");
        return *p;
    }
    explicit operator bool() const { return get() != nullptr; }
    // Alive and not already marked for destruction.
    bool alive() const {
        T* p = get();
        return p && !static_cast<const Object*>(p)->destroyPending();
    }
    void reset() { slot_ = gen_ = 0; }
    // Same target, whether or not it is still alive.
    bool operator==(const Weak& o) const { return slot_ == o.slot_ && gen_ == o.gen_; }
    bool operator==(const T* p) const { return get() == p; }
    bool empty() const { return slot_ == 0; }

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

}  // namespace dt
