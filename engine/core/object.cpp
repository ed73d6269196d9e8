/*
 * Keeps the process-wide table behind the weak handles: constructing an object claims a slot,
 * destroying it gives the slot back, and resolve() returns the pointer only while the generation
 * still matches.
 */
#include "engine/core/object.h"

#include <cassert>
#include <vector>

namespace dt {
namespace {

struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
};

struct Table {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used: it is the empty handle
    std::vector<uint32_t> freeList;
    size_t live = 0;
    uint64_t nextId = 1;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

Object::Object() {
    Table& t = table();
    if (!t.freeList.empty()) {
        slot_ = t.freeList.back();
        t.freeList.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
    }
    t.slots[slot_].ptr = this;
    gen_ = t.slots[slot_].gen;
    instanceId_ = t.nextId++;
    ++t.live;
}

Object::~Object() {
    Table& t = table();
    Slot& s = t.slots[slot_];
    assert(s.ptr == this && "handle table corrupted");
    s.ptr = nullptr;
    // Handles to the dead object stop matching here: one that holds slot 5, generation 1 no longer
    // resolves once the slot is at 2, even after a new object takes slot 5 from the free list.
    ++s.gen;
    if (s.gen == 0) s.gen = 1;  // never produce the empty generation
    t.freeList.push_back(slot_);
    --t.live;
}

Object* Object::resolve(uint32_t slot, uint32_t gen) {
    Table& t = table();
    if (slot == 0 || slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[slot];
    return s.gen == gen ? s.ptr : nullptr;
}

size_t Object::liveCount() { return table().live; }

}  // namespace dt
