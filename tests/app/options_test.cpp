// The executable's command line: a value that does not read is refused before anything starts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"

namespace {

struct GameRun {
    int status = -1;
    std::string err;  // what the run wrote to stderr
};

GameRun runGame(const std::string& args) {
    const std::string data = dt::test::freshDir("options").string();
    const std::string cmd =
        std::string("'") + DINOTREK_EXE + "' --headless --data-dir '" + data + "' " + args + " 2>&1 >/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) r.err.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(Options, NumbersThatDoNotReadOrAreOutOfBoundsAreRefusedWithOneLine) {
    const std::vector<std::string> refused = {
        "--frames abc",       "--frames -5",         "--frames 99999999999999999999",
        "--frames 12x",       "--frames ''",         "--frames 10000001",
        "--size 99999x99999", "--size 1280x720junk", "--size 10x10",
        "--size -1280x720",   "--size 1280",         "--size x",
        "--seed -1",          "--seed 4294967296",   "--seed 7a",
    };
    for (const std::string& args : refused) {
        SCOPED_TRACE(args);
        const GameRun r = runGame(args);
        EXPECT_EQ(r.status, 2);
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // exactly one line
        EXPECT_TRUE(r.err.starts_with("dinotrek: " + args.substr(0, args.find(' ')) + " wants ")) << r.err;
    }
    // Values at the bounds run.
    const GameRun ok = runGame("--frames 0 --size 64x8192 --seed 4294967295");
    EXPECT_EQ(ok.status, 0) << ok.err;
}

// A seed makes a headless run repeatable: the meadow's clouds drift at random speeds, and two
// runs with one seed leave every object in the same place.
TEST(Options, TwoRunsWithTheSameSeedEndTheSame) {
    std::string dumps[2];
    for (std::string& dump : dumps) {
        const std::string file = (dt::test::freshDir("seed") / "scene.json").string();
        const GameRun r = runGame("--scene e_1 --frames 120 --seed 7 --dump-scene '" + file + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        std::FILE* in = std::fopen(file.c_str(), "r");
        ASSERT_TRUE(in);
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, in)) dump.append(buf, n);
        std::fclose(in);
    }
    EXPECT_GT(dumps[0].size(), 1000u);
    EXPECT_TRUE(dumps[0] == dumps[1]) << "the two runs differ";
}
