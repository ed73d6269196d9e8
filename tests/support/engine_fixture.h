// A fresh engine with a manual clock per test, its own data folder, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace dt::test {

// A new, empty folder under the build's test-tmp folder (or the system temp folder).
std::filesystem::path freshDir(const std::string& name);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps n frames of 1/60 s.
    void step(int n = 1) { engine->step(n); }
    void stepSeconds(double s) { engine->step(static_cast<int>(s * 60.0 + 0.5)); }

    std::filesystem::path dataDir;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LogCapture> log;
};

}  // namespace dt::test
