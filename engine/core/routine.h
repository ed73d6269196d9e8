// Stepwise routines: C++20 coroutines that the engine resumes at fixed points of the frame.
//
//   Routine blink(Weak<SpriteRenderer> r) {
//       co_await WaitSeconds{0.5f};       // game time: stands still while the time scale is 0
//       co_await WaitRealSeconds{0.5f};   // real time
//       co_await NextFrame{};             // the routine stage of the next frame
//       co_await EndOfFrame{};            // after this frame is drawn
//       co_await NextFixedStep{};         // after the next physics step
//       co_await WaitUntil{[&]{ return ...; }};
//       co_await someAsyncOperation;      // std::shared_ptr<AsyncOperation>
//       co_await otherRoutine();          // starts it on the same owner and waits for its end
//   }
//   component->startRoutine(blink(renderer));
//
// A routine belongs to the component that started it: it is dropped without resuming when that
// component is destroyed, its object is deactivated, or it is stopped. Its first step runs
// inside startRoutine. An exception escaping a routine ends that routine. A routine waiting on
// it (co_await child, or co_await its handle) gets the exception at that co_await, so it ends
// too unless it catches it: a parent never goes on as if a failed child had done its work. The
// failure is logged once, by the routine in which it ends uncaught.
// Parameters are copied into the coroutine frame; pass handles (Weak<T>), never raw pointers,
// and never make a capturing lambda a coroutine (the lambda dies before the routine).
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace dt {

class Routine;

struct WaitSeconds {
    float seconds;
};
struct WaitRealSeconds {
    float seconds;
};
struct NextFrame {};
struct EndOfFrame {};
struct NextFixedStep {};
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitWhile {
    std::function<bool()> condition;
};

// Something that finishes on a later frame (a scene load, a web request).
class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    virtual bool isDone() const = 0;
    virtual float progress() const { return isDone() ? 1.0f : 0.0f; }
};

// Identifies a started routine; reads as not running once it has ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(uint64_t id) : id_(id) {}
    bool running() const;
    uint64_t id() const { return id_; }
    explicit operator bool() const { return running(); }

private:
    uint64_t id_ = 0;
};

enum class WaitKind { None, NextFrame, Seconds, RealSeconds, EndOfFrame, FixedStep, Condition, Child, Ready };

struct RoutineWait {
    WaitKind kind = WaitKind::None;
    double target = 0;                // Seconds: game time; RealSeconds: real time
    std::function<bool()> condition;  // Condition
    uint64_t setFrame = 0;            // frame in which the wait began
    uint64_t setFixedStep = 0;        // fixed-step count when the wait began
    bool setDuringEndOfFrame = false;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        uint64_t id = 0;  // set by the scheduler when started
        std::exception_ptr error;
        std::exception_ptr childError;  // the failure of the child awaited last, thrown on resuming

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(WaitSeconds w);
        Suspend await_transform(WaitRealSeconds w);
        Suspend await_transform(NextFrame);
        Suspend await_transform(EndOfFrame);
        Suspend await_transform(NextFixedStep);
        Suspend await_transform(WaitUntil w);
        Suspend await_transform(WaitWhile w);
        Suspend await_transform(std::shared_ptr<AsyncOperation> op);
        template <class Op>
        requires std::is_base_of_v<AsyncOperation, Op> Suspend await_transform(std::shared_ptr<Op> op) {
            return await_transform(std::shared_ptr<AsyncOperation>(std::move(op)));
        }

        struct ChildAwaiter {
            promise_type* parent;
            uint64_t child;
            bool await_ready() const noexcept;
            bool await_suspend(std::coroutine_handle<>) noexcept;
            // Throws what the child threw.
            void await_resume() const;
        };
        ChildAwaiter await_transform(Routine child);
        ChildAwaiter await_transform(RoutineHandle child);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();
    bool valid() const { return static_cast<bool>(h_); }
    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    explicit Routine(Handle h) : h_(h) {}
    Handle h_;
};

}  // namespace dt
