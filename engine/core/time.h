// Time as the game sees it. Game code reads these values, never the wall clock; the engine
// advances them once per frame from its Clock (a real one for play, a manual one for tests).
// All values are seconds.
#pragma once

#include <cstdint>

namespace dt {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary origin; never decreases.
    virtual double now() = 0;
};

// The wall clock (steady). Only the engine and the executable's frame pacing use it.
class RealClock : public Clock {
public:
    double now() override;
};

// A clock that moves only when told to: tests and headless runs step exact frames.
class ManualClock : public Clock {
public:
    double now() override { return t_; }
    void advance(double seconds) { t_ += seconds; }

private:
    double t_ = 0;
};

class Time {
public:
    // Scaled duration of the last frame (inside a fixed step: the fixed step).
    static float deltaTime();
    static float unscaledDeltaTime();
    // Scaled game time since start; stands still while the time scale is 0.
    static float time();
    static float unscaledTime();
    static double realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);  // clamped to >= 0
    static float fixedDeltaTime();          // 0.02
    static uint64_t frameCount();
    // Target frame rate for paced play (-1: unlimited / platform default).
    static int targetFrameRate();
    static void setTargetFrameRate(int fps);
};

}  // namespace dt
