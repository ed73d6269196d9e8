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

TEST(Exit, TheOpenerOfWebPagesStartsWithTheDefaultSignalActions) {
    // The game ignores a closed pipe and the file-size limit for itself; the opener and the
    // browser it starts must not inherit that. A stand-in opener prints its ignored signals on
    // the output it shares with the game, so the output ends only when both have ended.
    const fs::path dir = dt::test::freshDir("opener");
    const fs::path bin = dir / "bin";
    ASSERT_TRUE(dt::Files::writeAtomic(bin / "xdg-open", "#!/bin/sh\ngrep SigIgn /proc/$$/status\n"));
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Title: the parents' corner button, then "Rate us" (the kid lock off: it opens at once).
    ASSERT_TRUE(dt::Files::writeAtomic(dir / "rate.txt", "90 tap 1223 663\n140 tap 433 330\n"));
    GameProcess game = GameProcess::start({"--scene", "title", "--kid-lock", "off", "--frames", "200", "--input",
                                           (dir / "rate.txt").string(), "--data-dir", (dir / "data").string()},
                                          GameProcess::Output::Read, {"PATH=" + bin.string() + ":/usr/bin:/bin"});
    std::string out;
    ASSERT_EQ(game.finish(out), 0) << out;
    const size_t at = out.find("SigIgn:");
    ASSERT_NE(at, std::string::npos) << "the page was not opened: " << out;
    const unsigned long ignored = std::stoul(out.substr(at + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0u) << out.substr(at, 30);
    EXPECT_EQ(ignored & (1ul << (SIGXFSZ - 1)), 0u) << out.substr(at, 30);
}
