// Internal: the engine's routine scheduler. Game code uses Component::startRoutine.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace dt {

class Component;

class RoutineScheduler {
public:
    enum class Stage { Fixed, Update, EndOfFrame };

    RoutineScheduler() = default;
    ~RoutineScheduler();

    // With a waiter, that routine waits on the new one from before its first step, so that it
    // learns of a failure even in that step.
    RoutineHandle start(Component& owner, Routine r, uint64_t waiter = 0);
    void stop(uint64_t id);
    void stopAllOf(const Component* owner);
    void stopAll();
    bool running(uint64_t id) const;
    size_t count() const { return byId_.size(); }

    // Resumes every routine whose wait is over at this stage.
    void run(Stage stage);

    // Used by the awaiters.
    uint64_t currentId() const { return current_; }
    Weak<Component> ownerOf(uint64_t id) const;
    // Makes parent wait for child; false when the child has already ended.
    bool addWaiter(uint64_t child, uint64_t parent);

private:
    struct Entry {
        Routine::Handle h;
        Weak<Component> owner;
        uint64_t id = 0;
        bool cancelled = false;
        bool running = false;
        bool finished = false;
        std::vector<uint64_t> waiters;
    };
    bool ready(Entry& e, Stage stage) const;
    void resume(Entry& e);
    void finish(Entry& e);
    bool hasLiveWaiter(const Entry& e) const;
    void sweep();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<uint64_t, Entry*> byId_;
    uint64_t nextId_ = 1;
    uint64_t current_ = 0;
    int depth_ = 0;
};

}  // namespace dt
