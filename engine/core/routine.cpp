/*
 * Runs coroutines as routines owned by components. start() runs a routine up to its first wait;
 * each co_await goes through await_transform, which stores in the promise what the routine waits
 * for, and run() later resumes the entries whose wait is met at the given stage. A routine waiting
 * for another is not polled: finish() of the child wakes it. Ending and freeing are separate
 * steps: finish() only marks an entry, and sweep() destroys the coroutine frame once no routine is
 * on the call stack.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

namespace dt {

namespace {
// Stamps the wait with the frame, fixed step and stage in which it was set; ready() compares
// against these so that a wait cannot be met by the moment that created it.
RoutineWait makeWait(WaitKind k) {
    RoutineWait w;
    w.kind = k;
    Engine& e = Engine::current();
    w.setFrame = e.timeState().frame;
    w.setFixedStep = e.fixedStepCount();
    w.setDuringEndOfFrame = e.stage() == Engine::Stage::EndOfFrame;
    return w;
}
}  // namespace

bool RoutineHandle::running() const {
    // Id 0 is the empty handle, and a handle may outlive the engine, so both are ruled out before
    // the scheduler is asked.
    return id_ != 0 && Engine::exists() && Engine::current().routines().running(id_);
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

using P = Routine::promise_type;

P::Suspend P::await_transform(WaitSeconds w) {
    wait = makeWait(WaitKind::Seconds);
    wait.target = static_cast<double>(Engine::current().timeState().time) + w.seconds;
    return {};
}
P::Suspend P::await_transform(WaitRealSeconds w) {
    wait = makeWait(WaitKind::RealSeconds);
    wait.target = Engine::current().timeState().realtime + w.seconds;
    return {};
}
P::Suspend P::await_transform(NextFrame) {
    wait = makeWait(WaitKind::NextFrame);
    return {};
}
P::Suspend P::await_transform(EndOfFrame) {
    wait = makeWait(WaitKind::EndOfFrame);
    return {};
}
P::Suspend P::await_transform(NextFixedStep) {
    wait = makeWait(WaitKind::FixedStep);
    return {};
}
P::Suspend P::await_transform(WaitUntil w) {
    wait = makeWait(WaitKind::Condition);
    wait.condition = std::move(w.condition);
    return {};
}
P::Suspend P::await_transform(WaitWhile w) {
    wait = makeWait(WaitKind::Condition);
    wait.condition = [c = std::move(w.condition)] { return !c(); };
    return {};
}
P::Suspend P::await_transform(std::shared_ptr<AsyncOperation> op) {
    wait = makeWait(WaitKind::Condition);
    // A null operation counts as done, so waiting on one does not hang the routine.
    wait.condition = [op = std::move(op)] { return !op || op->isDone(); };
    return {};
}

P::ChildAwaiter P::await_transform(Routine child) {
    RoutineScheduler& s = Engine::current().routines();
    Component* owner = s.ownerOf(id).get();
    uint64_t childId = 0;
    // The child runs to its first wait inside this call, with this routine already listed as its
    // waiter. If it ends right there, finish() stores its exception in this promise and
    // await_ready() lets the parent carry on without suspending. When the owner is gone the child
    // is not started and id 0 has the same effect.
    if (owner) childId = s.start(*owner, std::move(child), id).id();
    return ChildAwaiter{this, childId};
}
// A routine that ended before this point has already served its waiters, so its failure is not
// rethrown here.
P::ChildAwaiter P::await_transform(RoutineHandle child) { return ChildAwaiter{this, child.id()}; }

bool P::ChildAwaiter::await_ready() const noexcept {
    return child == 0 || !Engine::current().routines().running(child);
}
bool P::ChildAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    RoutineScheduler& s = Engine::current().routines();
    parent->wait = makeWait(WaitKind::Child);
    // Returning false, when the child has already ended, resumes the parent at once; suspending
    // then would leave it with nobody to wake it.
    return s.addWaiter(child, parent->id);
}
void P::ChildAwaiter::await_resume() const {
    // The exchange clears the stored exception, so a later co_await does not throw it again.
    if (std::exception_ptr e = std::exchange(parent->childError, nullptr)) std::rethrow_exception(e);
}

// ---------------------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    stopAll();
    sweep();
}

RoutineHandle RoutineScheduler::start(Component& owner, Routine r, uint64_t waiter) {
    if (!r.valid()) return {};
    auto e = std::make_unique<Entry>();
    e->h = r.release();
    e->owner = &owner;
    e->id = nextId_++;
    // Must be set before the first resume: a co_await in the body uses this id to find its owner
    // and to register as a waiter.
    e->h.promise().id = e->id;
    if (waiter) e->waiters.push_back(waiter);
    Entry* raw = e.get();
    entries_.push_back(std::move(e));
    byId_[raw->id] = raw;
    uint64_t id = raw->id;
    resume(*raw);
    return RoutineHandle(id);
}

void RoutineScheduler::stop(uint64_t id) {
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    // Set before finish(), which reads it to tell a stopped routine from a completed one. A
    // routine that stops itself keeps running to its next suspension, and its frame stays until
    // then.
    it->second->cancelled = true;
    finish(*it->second);
}

void RoutineScheduler::stopAllOf(const Component* owner) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        // Compares with the live pointer, so this works only while the component still exists;
        // routines of a freed owner are ended by run() or resume().
        if (!e.finished && e.owner.get() == owner) {
            e.cancelled = true;
            finish(e);
        }
    }
}

void RoutineScheduler::stopAll() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (!e.finished) {
            e.cancelled = true;
            finish(e);
        }
    }
}

bool RoutineScheduler::running(uint64_t id) const {
    auto it = byId_.find(id);
    return it != byId_.end() && !it->second->finished;
}

Weak<Component> RoutineScheduler::ownerOf(uint64_t id) const {
    auto it = byId_.find(id);
    return it == byId_.end() ? Weak<Component>() : it->second->owner;
}

bool RoutineScheduler::addWaiter(uint64_t child, uint64_t parent) {
    auto it = byId_.find(child);
    if (it == byId_.end() || it->second->finished) return false;
    auto& w = it->second->waiters;
    // A duplicate entry would make finish() resume the parent twice, the second time straight past
    // its next wait.
    if (std::ranges::find(w, parent) == w.end()) w.push_back(parent);  // a started child has it
    return true;
}

bool RoutineScheduler::ready(Entry& e, Stage stage) const {
    const RoutineWait& w = e.h.promise().wait;
    const Engine::TimeState& t = Engine::current().timeState();
    bool laterFrame = t.frame > w.setFrame;
    switch (w.kind) {
        case WaitKind::None:
        case WaitKind::Ready: return stage == Stage::Update;
        case WaitKind::NextFrame: return stage == Stage::Update && laterFrame;
        // The small tolerance keeps rounding in the time sums from delaying the routine by a
        // frame.
        case WaitKind::Seconds: return stage == Stage::Update && laterFrame && t.time >= w.target - 1e-6;
        case WaitKind::RealSeconds: return stage == Stage::Update && laterFrame && t.realtime >= w.target - 1e-9;
        // The condition is called last, so it is evaluated only in the update stage of a later
        // frame; an empty one is never met.
        case WaitKind::Condition: return stage == Stage::Update && laterFrame && w.condition && w.condition();
        // Set during the update of frame 7, this is met at the end of frame 7; set during the
        // end-of-frame stage of frame 7, it is met in frame 8.
        case WaitKind::EndOfFrame: return stage == Stage::EndOfFrame && (laterFrame || !w.setDuringEndOfFrame);
        case WaitKind::FixedStep: return stage == Stage::Fixed && Engine::current().fixedStepCount() > w.setFixedStep;
        case WaitKind::Child: return false;  // resumed by the child's end
    }
    return false;
}

void RoutineScheduler::resume(Entry& e) {
    // Resuming a coroutine that is finished or already executing is undefined behaviour.
    if (e.finished || e.running) return;
    if (!e.owner.get()) {
        e.cancelled = true;
        finish(e);
        return;
    }
    // Resumes nest when a routine starts or wakes another, so the outer id is put back afterwards.
    uint64_t saved = current_;
    current_ = e.id;
    e.running = true;
    ++depth_;
    e.h.resume();
    --depth_;
    e.running = false;
    current_ = saved;
    if (e.h.done() || e.cancelled) {
        // A failure handed to a waiting routine is that routine's to handle (or to log).
        if (e.h.done() && !e.cancelled && !hasLiveWaiter(e)) {
            if (auto err = e.h.promise().error) {
                std::string what = "unknown error";
                try {
                    std::rethrow_exception(err);
                } catch (const std::exception& ex) {
                    what = ex.what();
                } catch (...) {
                }
                Component* owner = e.owner.get();
                Log::error("routine failed on " + std::string(owner ? owner->name() : "?") + ": " + what);
            }
        }
        // Has to follow the logging above, since finish() empties the waiter list that
        // hasLiveWaiter() reads.
        finish(e);
    }
}

void RoutineScheduler::finish(Entry& e) {
    if (e.finished) return;
    // Marked first, so that a nested call returns early and running() already says false when a
    // parent is resumed below.
    e.finished = true;
    // Waiting parents go on: at once when the child completed, at the next update stage when it
    // was stopped (it may be stopped from inside a parent, which must not be re-entered).
    // A child that failed hands its exception to each parent, which gets it at its co_await.
    std::vector<uint64_t> waiters;
    waiters.swap(e.waiters);
    bool completed = !e.cancelled;
    // A stopped child passes no exception; its parent simply goes on.
    std::exception_ptr failure = completed && e.h.done() ? e.h.promise().error : nullptr;
    for (uint64_t w : waiters) {
        // Looked up afresh each time, because a parent resumed earlier in this loop may have
        // stopped this one.
        auto it = byId_.find(w);
        if (it == byId_.end() || it->second->finished) continue;
        Entry& p = *it->second;
        p.h.promise().wait.kind = WaitKind::Ready;
        p.h.promise().childError = failure;
        // A parent that is still running is inside the co_await that started this child, and
        // continues by itself.
        if (completed && !p.running) resume(p);
    }
}

bool RoutineScheduler::hasLiveWaiter(const Entry& e) const {
    return std::ranges::any_of(e.waiters, [this](uint64_t w) {
        auto it = byId_.find(w);
        return it != byId_.end() && !it->second->finished;
    });
}

void RoutineScheduler::run(Stage stage) {
    // Routines started during this pass lie beyond n and are first checked in the next one;
    // start() has already run their opening part.
    size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (e.finished || e.running) continue;
        if (!e.owner.get()) {
            e.cancelled = true;
            finish(e);
            continue;
        }
        if (ready(e, stage)) resume(e);
    }
    // Inside a resumed routine the depth is above 0, and sweeping is left to an outer or later
    // call so that entries in use up the stack survive.
    if (depth_ == 0) sweep();
}

void RoutineScheduler::sweep() {
    std::vector<Routine::Handle> dead;
    auto it = std::remove_if(entries_.begin(), entries_.end(), [&](std::unique_ptr<Entry>& e) {
        if (!e->finished || e->running) return false;
        byId_.erase(e->id);
        // The handle is copied out because the entry itself is deleted by the removal.
        dead.push_back(e->h);
        return true;
    });
    entries_.erase(it, entries_.end());
    // Frames are destroyed after the bookkeeping is consistent: a local's destructor may use the
    // scheduler.
    for (auto h : dead) h.destroy();
}

}  // namespace dt
