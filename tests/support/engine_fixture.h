// A fresh engine with a manual clock per test, its own data folder, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dt::test {

// A new, empty folder "<Suite.Name>-<name>" of the current test: under the build's test-tmp
// folder when ctest runs the test (DT_TEST_TMP), else under a folder of this process's own in
// the system temporary folder, removed at exit when every test passed. A forked copy of a test
// must end with _exit.
std::filesystem::path freshDir(const std::string& name);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps n frames of 1/60 s.
    void step(int n = 1) { engine->step(n); }
    void stepSeconds(double s) { engine->step(static_cast<int>(s * 60.0 + 0.5)); }
    // Steps frames until cond holds (true) or maxFrames passed (false). Before each look at cond
    // the fixture's goOn() may end the wait (false, having reported why); after every frame its
    // afterFrame() runs.
    bool stepUntil(const std::function<bool()>& cond, int maxFrames = 600);
    // Steps frames, a millisecond of sleep apart, until cond holds or `limit` of real time passed:
    // for work on other threads (transfers, servers), whose timeouts run on real time.
    bool waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Ends this test's engine and starts a fresh one as a new test would (the whole fixture's
    // TearDown, then its SetUp): for a table of cases that each need a fresh game.
    void restart();

    // Hooks of scenario fixtures for stepUntil.
    virtual bool goOn() { return true; }
    virtual void afterFrame() {}

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LogCapture> log;
};

}  // namespace dt::test
