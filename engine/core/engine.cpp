/*
 * Advances the program one frame at a time: frame() reads the clock once, turns the difference
 * into time values, then passes control to modules, components, routines and scenes in a fixed
 * sequence. registerComponent() files a component under its hooks and queues it for start();
 * callComponents() walks those lists through weak handles, so destroyed entries are skipped. For
 * deferred destruction, queueDestroy() records a request and runDestroyQueue() carries it out
 * through destroyNow() late in the frame. Apart from the constant fixed step, the Time functions
 * work on the current engine's state, so an engine must exist first.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/routine_scheduler.h"

namespace dt {
namespace {
Engine* g_current = nullptr;
}

double RealClock::now() {
    using namespace std::chrono;
    // The epoch of steady_clock is arbitrary, so only differences between two readings mean
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Engine::Engine(EngineConfig config)
    : clock_(config.clock ? std::move(config.clock) : std::make_unique<ManualClock>()),
      maxFixed_(config.maxFixedStepsPerFrame),
      maxDelta_(config.maxDeltaTime) {
    assert(!g_current && "only one Engine may exist at a time");
    // Set before the scheduler and the scene manager are built, so Engine::current() already
    // answers during their construction.
    g_current = this;
    routines_ = std::make_unique<RoutineScheduler>();
    scenes_ = std::make_unique<SceneManager>();
    lastNow_ = startNow_ = clock_->now();
}

Engine::~Engine() {
    // Objects first (their onDestroy may still use modules), then the modules.
    scenes_->destroyAll();
    // Passing true ignores due times, so delayed requests are carried out too. The scheduler must
    // still exist here because destroyNow() calls it for each component.
    runDestroyQueue(true);
    routines_->stopAll();
    routines_.reset();
    while (!modules_.empty()) modules_.pop_back();
    scenes_.reset();
    // Cleared last, so handlers that run during the teardown above can still reach
    // Engine::current().
    g_current = nullptr;
}

Engine& Engine::current() {
    assert(g_current && "no Engine exists");
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

ManualClock* Engine::manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

void Engine::step(int frames, double dt) {
    ManualClock* mc = manualClock();
    assert(mc && "Engine::step needs a ManualClock");
    // A quit request ends the run before the next frame; if one is already set, no frame runs at
    // all.
    for (int i = 0; i < frames && !quit_; ++i) {
        mc->advance(dt);
        frame();
    }
}

void Engine::registerComponent(Component* c) {
    // The order must match HookIndex, since position i selects both the bit and the list.
    static constexpr uint8_t bits[kHookLists] = {kHookFixedUpdate, kHookUpdate, kHookLateUpdate, kHookOnGui};
    uint8_t hooks = c->componentType().hooksOf(*c);
    for (int i = 0; i < kHookLists; ++i)
        if (hooks & bits[i]) hooks_[i].list.emplace_back(c);
    // Every component waits here for start(), even one without per-frame hooks.
    pendingStart_.emplace_back(c);
}

void Engine::callComponents(HookIndex hook, void (*fn)(Component&)) {
    // Components registered during the pass join the next one.
    HookList& h = hooks_[hook];
    size_t n = h.list.size(), dead = 0;
    // Goes by index up to the size taken beforehand, because a hook may register components and
    // make the vector reallocate, which would invalidate iterators.
    for (size_t i = 0; i < n; ++i) {
        Component* c = h.list[i].get();
        if (!c) {
            ++dead;
            continue;
        }
        if (!c->started_ || !c->isActiveAndEnabled()) continue;
        fn(*c);
    }
    h.dead = dead;
}

void Engine::frame() {
    // Time.
    double now = clock_->now();
    // A clock that goes backwards gives a frame of length zero instead of negative time.
    double raw = std::max(0.0, now - lastNow_);
    lastNow_ = now;
    float udt = static_cast<float>(std::min<double>(raw, maxDelta_));
    TimeState& t = time_;
    ++t.frame;
    t.unscaledDelta = udt;
    t.unscaledTime += udt;
    t.delta = udt * t.scale;
    t.time += t.delta;
    t.realtime = now - startNow_;

    stage_ = Stage::Input;
    for (auto& m : modules_) m->pollInput();

    // Fixed steps.
    stage_ = Stage::Fixed;
    fixedAccumulator_ += t.delta;
    int steps = 0;
    float frameDelta = t.delta;
    // The small tolerance keeps float rounding from postponing a step that is due. With frames of
    // 1/60 s at scale 1, the first leaves 0.0167 and runs no step; the second reaches 0.0333, runs
    // one and carries 0.0133 over.
    while (fixedAccumulator_ >= kFixedStep - 1e-6f) {
        if (steps == maxFixed_) {
            // With the default limits, a delta of 0.333 s holds 16 steps: 8 run and the remaining
            // 0.173 s is discarded, so a slow frame does not burden the next.
            fixedAccumulator_ = 0;  // drop what the cap cannot catch up
            break;
        }
        fixedAccumulator_ -= kFixedStep;
        // Time::deltaTime() thus returns the step length inside fixed hooks; the frame's own delta
        // is put back after the loop.
        t.delta = kFixedStep;
        callComponents(kFixedList, [](Component& c) { c.fixedUpdate(); });
        for (auto& m : modules_) m->fixedStep(kFixedStep);
        for (auto& m : modules_) m->afterFixedStep();
        ++fixedSteps_;
        routines_->run(RoutineScheduler::Stage::Fixed);
        ++steps;
    }
    t.delta = frameDelta;

    // First frame of new components: those pending when the stage begins.
    stage_ = Stage::Start;
    {
        std::vector<Weak<Component>>& pending = starting_;
        pending.swap(pendingStart_);  // start() may add components: they wait for the next frame
        pendingStart_.clear();
        for (auto& w : pending) {
            Component* c = w.get();
            if (!c || c->started_) continue;
            if (!c->isActiveAndEnabled() || !c->awoken_) {
                pendingStart_.push_back(w);  // starts once it is enabled and active
                continue;
            }
            c->started_ = true;
            c->start();
        }
        pending.clear();
    }

    stage_ = Stage::Update;
    callComponents(kUpdateList, [](Component& c) { c.update(); });
    stage_ = Stage::Routines;
    routines_->run(RoutineScheduler::Stage::Update);
    stage_ = Stage::ModuleUpdate;
    for (auto& m : modules_) m->update();
    stage_ = Stage::LateUpdate;
    callComponents(kLateList, [](Component& c) { c.lateUpdate(); });

    stage_ = Stage::Render;
    for (auto& m : modules_) m->render();
    stage_ = Stage::Gui;
    for (auto& m : modules_) m->beginGui();
    callComponents(kGuiList, [](Component& c) { c.onGui(); });
    for (auto& m : modules_) m->endGui();

    stage_ = Stage::EndOfFrame;
    routines_->run(RoutineScheduler::Stage::EndOfFrame);
    for (auto& m : modules_) m->endOfFrame();

    stage_ = Stage::Destroy;
    runDestroyQueue(false);

    stage_ = Stage::SceneSwitch;
    scenes_->processPending();
    // A second pass, so that destruction requested during the scene switch does not wait for the
    // next frame.
    runDestroyQueue(false);

    // Drop handles of destroyed components now and then (counted by the passes).
    for (HookList& h : hooks_)
        if (h.dead > 64 && h.dead * 4 > h.list.size()) {
            // Done outside any pass, as erasing shifts the indices callComponents() relies on. For
            // example, 100 dead entries of 300 trigger it, while 100 of 500 do not.
            std::erase_if(h.list, [](const Weak<Component>& w) { return !w.get(); });
            h.dead = 0;
        }
    stage_ = Stage::Idle;
}

void Engine::queueDestroy(Object* o, float delay) {
    if (delay <= 0) o->destroyPending_ = true;
    // The due time is in scaled game time: a delay of 2 at time 10 falls due at 12, and a time
    // scale of 0 holds it back.
    destroyQueue_.push_back({Weak<Object>(o), time_.time + std::max(0.0f, delay)});
}

void Engine::destroyNow(Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) {
        g->destroyTree();
        // detach() hands over ownership, so the object is deleted here, after destroyTree() has
        // run.
        std::unique_ptr<GameObject> owned = g->detach();
        owned.reset();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(o)) {
        GameObject* owner = c->owner_;
        c->destroyPending_ = true;
        routines_->stopAllOf(c);
        if (c->enabledCalled_) {
            // Each flag changes before its callback, so a nested destroy of the same component
            // does not repeat the call.
            c->enabledCalled_ = false;
            c->onDisable();
        }
        if (c->awoken_ && !c->destroyedCalled_) {
            c->destroyedCalled_ = true;
            c->onDestroy();
        }
        if (!owner) return;
        auto& list = owner->components_;
        // Searched only now because the callbacks above may have changed the owner's list.
        auto it = std::find_if(list.begin(), list.end(), [&](auto& u) { return u.get() == c; });
        if (it != list.end()) {
            // Taken out of the list first, so the destructor runs once the list is consistent and
            // the version has been raised.
            std::unique_ptr<Component> owned = std::move(*it);
            list.erase(it);
            ++GameObject::componentSetVersion_;
        }
        return;
    }
    assert(false && "destroy of an object that is neither a GameObject nor a Component");
}

void Engine::runDestroyQueue(bool all) {
    // Destruction handlers may queue more; loop until nothing due is left.
    for (int round = 0; round < 64; ++round) {
        std::vector<Weak<Object>> due;
        // Requests not yet due with a live target move to the front and stay; due ones and those
        // whose target is gone are removed. The stable order preserves the order of requests.
        auto it = std::stable_partition(destroyQueue_.begin(), destroyQueue_.end(), [&](const DestroyRequest& r) {
            return !(all || r.due <= time_.time + 1e-6f) && r.target.get();
        });
        for (auto i = it; i != destroyQueue_.end(); ++i) due.push_back(i->target);
        destroyQueue_.erase(it, destroyQueue_.end());
        if (due.empty()) return;
        // Works on a copy, since handlers may add to destroyQueue_. Each handle is checked again
        // because an earlier destruction in the batch may have taken its target along.
        for (auto& w : due)
            if (Object* o = w.get()) destroyNow(o);
    }
    Log::error("destruction handlers keep destroying objects; stopped after 64 rounds");
}

// --- Time -------------------------------------------------------------------------------------

float Time::deltaTime() { return Engine::current().timeState().delta; }
float Time::unscaledDeltaTime() { return Engine::current().timeState().unscaledDelta; }
float Time::time() { return Engine::current().timeState().time; }
float Time::unscaledTime() { return Engine::current().timeState().unscaledTime; }
double Time::realtimeSinceStartup() { return Engine::current().timeState().realtime; }
float Time::timeScale() { return Engine::current().timeState().scale; }
// A negative scale becomes 0, which halts game time while unscaled time runs on. frame() computes
// its delta at the start, so a change made during a frame counts from the next.
void Time::setTimeScale(float s) { Engine::current().timeState().scale = std::max(0.0f, s); }
float Time::fixedDeltaTime() { return Engine::kFixedStep; }
uint64_t Time::frameCount() { return Engine::current().timeState().frame; }
int Time::targetFrameRate() { return Engine::current().timeState().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { Engine::current().timeState().targetFrameRate = fps; }

}  // namespace dt
