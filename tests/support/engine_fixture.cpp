#include "tests/support/engine_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"

namespace dt::test {

std::filesystem::path freshDir(const std::string& name) {
    const char* base = std::getenv("DT_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path() / "dinotrek-tests";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (char& c : test)
        if (c == '/') c = '_';
    std::filesystem::path dir = root / (test + "-" + name);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void EngineTest::SetUp() {
    dataDir = freshDir("data");
    Files::setDataDir(dataDir);
    Prefs::reload();
    Random::seed(12345);
    Log::setEnabled(true);
    Log::setTerminalSink(false);
    log = std::make_unique<LogCapture>();
    engine = std::make_unique<Engine>();
}

void EngineTest::TearDown() {
    engine.reset();
    if (HasFailure() && log) {
        std::fprintf(stderr, "--- log of the failed test ---\n");
        for (auto& e : log->entries()) std::fprintf(stderr, "%s\n", e.text.c_str());
    }
    log.reset();
    Log::setTerminalSink(true);
    Log::setEnabled(true);
}

bool EngineTest::stepUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (!goOn()) return false;
        if (cond()) return true;
        step();
        afterFrame();
    }
    return goOn() && cond();
}

bool EngineTest::waitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (cond()) return true;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
}

void EngineTest::restart() {
    TearDown();
    SetUp();
}

}  // namespace dt::test
