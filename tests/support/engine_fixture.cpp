#include "tests/support/engine_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"

namespace dt::test {

namespace {

// The folder of a test executable run directly: made by the first freshDir, removed when the
// process exits with every test passed (a failed run keeps it, and says where). Never freed, so
// that it outlives every other static object.
const std::filesystem::path* ownRoot = nullptr;
pid_t ownRootProcess = 0;

void removeOwnRootIfPassed() {
    if (!ownRoot || ::getpid() != ownRootProcess) return;  // a forked copy leaves it to its parent
    if (::testing::UnitTest::GetInstance()->Passed()) {
        std::error_code ec;
        std::filesystem::remove_all(*ownRoot, ec);
    } else {
        std::fprintf(stderr, "the test folders of this run are kept in %s\n", ownRoot->c_str());
    }
}

// Under ctest (DT_TEST_TMP set: each test runs in a process of its own) the build's test-tmp
// folder. Run directly, a new folder of this process's own in the system temporary folder.
const std::filesystem::path& testRoot() {
    static const std::filesystem::path* root = []() -> const std::filesystem::path* {
        const char* base = std::getenv("DT_TEST_TMP");
        if (base && *base) return new std::filesystem::path(base);
        std::string dir = (std::filesystem::temp_directory_path() / "dinotrek-tests-XXXXXX").string();
        if (!::mkdtemp(dir.data())) {
            std::perror(("cannot make a test folder like " + dir).c_str());
            std::abort();
        }
        ownRoot = new std::filesystem::path(dir);
        ownRootProcess = ::getpid();
        std::atexit(removeOwnRootIfPassed);
        return ownRoot;
    }();
    return *root;
}

}  // namespace

std::filesystem::path freshDir(const std::string& name) {
    const std::filesystem::path& root = testRoot();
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
