// The engine: owns the clock, the scenes, the routine scheduler and the backend modules, and
// runs the frame in this order:
//
//   poll input -> fixed steps (0.02 s each, at most kMaxFixedSteps per frame) each followed by
//   its physics step, contact dispatch and fixed-step routines -> start() of new components ->
//   update() -> routines and delayed calls resume -> module updates (tweens) -> lateUpdate() ->
//   render -> GUI pass -> end-of-frame routines -> deferred destruction -> a pending scene switch.
//
// Exactly one Engine exists at a time (tests make one per test); Engine::current() reaches it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace dt {

class Component;
class RoutineScheduler;

// A backend (renderer, input, physics, audio, web...). Hooks run at their stage of the frame.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void pollInput() {}
    virtual void fixedStep(float /*dt*/) {}  // after the components' fixedUpdate
    virtual void afterFixedStep() {}         // contact dispatch
    virtual void update() {}                 // after routines, before lateUpdate
    virtual void render() {}
    virtual void beginGui() {}
    virtual void endGui() {}
    virtual void endOfFrame() {}  // after end-of-frame routines, before destruction
    // Before a scene's objects are torn down by a switch.
    virtual void sceneUnloading(Scene&) {}
};

struct EngineConfig {
    std::unique_ptr<Clock> clock;  // default: a ManualClock
    int maxFixedStepsPerFrame = 8;
    float maxDeltaTime = 1.0f / 3.0f;  // longer frames are counted as this long
};

class Engine {
public:
    static constexpr float kFixedStep = 0.02f;

    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    // Runs one frame.
    void frame();
    // With a ManualClock: advances it by dt and runs a frame, n times.
    void step(int frames = 1, double dt = 1.0 / 60.0);
    Clock& clock() { return *clock_; }
    ManualClock* manualClock();

    SceneManager& scenes() { return *scenes_; }
    RoutineScheduler& routines() { return *routines_; }

    template <class M> M* addModule(std::unique_ptr<M> m) {
        M* raw = m.get();
        modules_.push_back(std::move(m));
        return raw;
    }
    template <class M> M* module() const {
        for (auto& m : modules_)
            if (auto* t = dynamic_cast<M*>(m.get())) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<EngineModule>>& modules() const { return modules_; }

    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Takes a quit request back, for a host that carries on (a soak starts its next session).
    void cancelQuit() { quit_ = false; }

    // The stage being run, for asserts and for routines that must know.
    enum class Stage {
        Idle,
        Input,
        Fixed,
        Start,
        Update,
        Routines,
        ModuleUpdate,
        LateUpdate,
        Render,
        Gui,
        EndOfFrame,
        Destroy,
        SceneSwitch
    };
    Stage stage() const { return stage_; }
    bool inFixedStep() const { return stage_ == Stage::Fixed; }
    uint64_t fixedStepCount() const { return fixedSteps_; }

    // Internal: the time values behind dt::Time.
    struct TimeState {
        float delta = 0, unscaledDelta = 0, time = 0, unscaledTime = 0, scale = 1;
        double realtime = 0;
        uint64_t frame = 0;
        int targetFrameRate = -1;
    };
    TimeState& timeState() { return time_; }

    // Internal: component bookkeeping and deferred destruction.
    void registerComponent(Component* c);
    void queueDestroy(Object* o, float delay);
    void destroyNow(Object* o);
    void runDestroyQueue(bool all);

private:
    // Components whose type has one per-frame hook, in registration order. Entries of destroyed
    // components read empty and are dropped now and then.
    struct HookList {
        std::vector<Weak<Component>> list;
        size_t dead = 0;  // empty entries seen by the last pass
    };
    enum HookIndex { kFixedList, kUpdateList, kLateList, kGuiList, kHookLists };
    void callComponents(HookIndex hook, void (*fn)(Component&));

    std::unique_ptr<Clock> clock_;
    int maxFixed_;
    float maxDelta_;
    double lastNow_ = 0, startNow_ = 0;
    float fixedAccumulator_ = 0;
    uint64_t fixedSteps_ = 0;
    bool quit_ = false;
    Stage stage_ = Stage::Idle;
    TimeState time_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<SceneManager> scenes_;
    std::vector<std::unique_ptr<EngineModule>> modules_;
    HookList hooks_[kHookLists];
    std::vector<Weak<Component>> pendingStart_;
    std::vector<Weak<Component>> starting_;  // scratch of the first-frame stage
    struct DestroyRequest {
        Weak<Object> target;
        float due;  // game time
    };
    std::vector<DestroyRequest> destroyQueue_;
};

}  // namespace dt
