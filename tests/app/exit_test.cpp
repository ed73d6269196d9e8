// How the executable ends: stopped by a signal it shuts down cleanly and says so in its exit
// status; an output pipe that closes does not end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/files.h"
#include "tests/app/game_process.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;
using dt::test::GameProcess;

TEST(Exit, AStopSignalShutsDownCleanlyWithStatus128PlusItsNumber) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        const fs::path dir = dt::test::freshDir(std::string("signal") + std::to_string(sig));
        // The log comes line by line through a named pipe.
        const fs::path log = dir / "log";
        ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
        GameProcess game =
            GameProcess::start({"--frames", "10000000", "--model", "Debug", "--log-file", log.string(), "--data-dir",
                                (dir / "data").string(), "--screenshot", (dir / "shot.png").string(), "--dump-scene",
                                (dir / "scene.json").string()},
                               GameProcess::Output::Discard);
        ASSERT_GT(game.pid, 0);
        game.output = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
        std::string out;
        // The last line of the start-up step: the game is running its frames.
        ASSERT_TRUE(game.readUntil("RELEASE", out)) << out;
        ASSERT_EQ(::kill(game.pid, sig), 0);
        EXPECT_EQ(game.finish(out), 128 + sig) << out;
        // What was asked for at exit is written, and the settings stay.
        const auto shot = dt::Files::readBytes(dir / "shot.png");
        ASSERT_TRUE(shot && shot->size() > 8);
        EXPECT_EQ(std::string(shot->begin() + 1, shot->begin() + 4), "PNG");
        const auto scene = dt::Files::readText(dir / "scene.json");
        ASSERT_TRUE(scene);
        EXPECT_FALSE(nlohmann::json::parse(*scene, nullptr, false).is_discarded());
        const auto prefs = dt::Files::readText(dir / "data" / "prefs.json");
        ASSERT_TRUE(prefs);
        EXPECT_NE(prefs->find("\"FirstRun\""), std::string::npos) << *prefs;
    }
}

TEST(Exit, AClosedOutputPipeDoesNotEndTheGame) {
    // `dinotrek ... 2>&1 | head -c 10`, with head already gone: every line the game writes
    // meets a closed pipe.
    const fs::path dir = dt::test::freshDir("pipe");
    GameProcess game = GameProcess::start({"--frames", "30", "--model", "Debug", "--data-dir", (dir / "data").string(),
                                           "--screenshot", (dir / "shot.png").string()},
                                          GameProcess::Output::ClosedPipe);
    ASSERT_GT(game.pid, 0);
    std::string out;
    EXPECT_EQ(game.finish(out), 0);
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
}
