// An ordered list of handlers, each bound to an owner: once the owner is destroyed its handler
// is dropped without running. invoke runs the handlers that were in the list when it began, in
// the order they were added; a handler may add or remove handlers (the change applies from the
// next invoke) or destroy another handler's owner (that handler is then skipped). An empty
// function never runs. Main thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/core/object.h"

namespace dt {

template <class Fn> class HandlerList {
public:
    // Returns an id for remove() (1, 2, ... in the order of adding). A null owner keeps the
    // handler as long as the list.
    int add(const Object* owner, Fn fn) {
        list_.push_back({++lastId_, owner ? Weak<Object>(const_cast<Object*>(owner)) : Weak<Object>(), owner != nullptr,
                         std::move(fn)});
        return lastId_;
    }
    void remove(int id) {
        std::erase_if(list_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() { list_.clear(); }
    // These count the handlers whose owner is gone too, until the next invoke drops them.
    bool empty() const { return list_.empty(); }
    size_t size() const { return list_.size(); }
    // Whether a handler would run now.
    bool hasLive() const {
        return std::any_of(list_.begin(), list_.end(), [](const Entry& e) { return e.live(); });
    }

    template <class... A> void invoke(A&&... args) {
        std::erase_if(list_, [](const Entry& e) { return !e.live(); });
        std::vector<Entry> snapshot = list_;
        for (Entry& e : snapshot)
            if (e.live() && e.fn) e.fn(args...);  // live: an earlier handler may have destroyed the owner
    }

private:
    struct Entry {
        int id;
        Weak<Object> owner;
        bool bound;
        Fn fn;
        bool live() const { return !bound || owner.get(); }
    };
    std::vector<Entry> list_;
    int lastId_ = 0;
};

}  // namespace dt
