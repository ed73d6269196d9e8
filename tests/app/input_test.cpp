// The executable's --input: scripts as people write them (a byte order mark, a very long drag)
// play; a line that does not read is refused with one short line, whatever bytes it holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "tests/app/game_process.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;
using dt::test::GameProcess;

namespace {

// Plays `script` for `frames` frames; the exit status, with the game's output in `out`. The
// game's memory is bounded (2 GB) so that a script it expands whole ends it instead of the
// machine.
int play(const std::string& script, int frames, std::string& out, const fs::path& dir) {
    const fs::path file = dir / "script.txt";
    EXPECT_TRUE(dt::Files::writeAtomic(file, script));
    GameProcess game = GameProcess::start(
        {"--frames", std::to_string(frames), "--input", file.string(), "--data-dir", (dir / "data").string()},
        GameProcess::Output::Read, {"ASAN_OPTIONS=hard_rss_limit_mb=2000"});
    return game.finish(out);
}

}  // namespace

TEST(InputScript, AByteOrderMarkAndADragOfDaysPlay) {
    const fs::path dir = dt::test::freshDir("play");
    std::string out;
    EXPECT_EQ(play("\xEF\xBB\xBF# a finger on the meadow for 19 days\n0 drag 10 10 1000 10 100000000\n", 5, out, dir),
              0)
        << out;
    EXPECT_EQ(out.find("input script"), std::string::npos) << out;
}

TEST(InputScript, ALineOfBinaryBytesIsRefusedWithOneShortEscapedLine) {
    const fs::path dir = dt::test::freshDir("binary");
    std::string junk;
    for (int i = 0; i < 6'000'000; ++i) junk += static_cast<char>(0x80 + i % 0x80);  // no space, no newline
    std::string out;
    EXPECT_EQ(play("0 tap 10 10\n" + junk + "\x01\n", 5, out, dir), 2);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out.substr(0, 400);  // one line
    EXPECT_LT(out.size(), 300u) << out.substr(0, 400);
    EXPECT_NE(out.find("input script " + (dir / "script.txt").string() + ":2: \"\\x80\\x81\\x82"), std::string::npos)
        << out.substr(0, 400);
    EXPECT_NE(out.find("...\" is not a frame number"), std::string::npos) << out.substr(0, 400);
    EXPECT_FALSE(fs::exists(dir / "data" / "prefs.json"));  // refused before the game started
}
