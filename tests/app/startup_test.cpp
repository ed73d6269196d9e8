// The executable's start-up and exit around its data folder: left-overs of earlier runs and
// writes that hit the file-size limit.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/files.h"
#include "engine/render/texture.h"
#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs the game under `sh -c` with `prefix` before it (e.g. "ulimit -f 1;"); the exit status,
// or -1 when a signal ended it. stderr goes to `err`.
int runGame(const std::string& prefix, const std::string& args, std::string& err) {
    const std::string cmd = prefix + " exec '" + DINOTREK_EXE + "' --headless " + args + " 2>&1 >/dev/null";
    FILE* p = popen(("sh -c \"" + cmd + "\"").c_str(), "r");
    if (!p) return -2;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) err.append(buf, n);
    const int st = pclose(p);
    return WIFEXITED(st) && WEXITSTATUS(st) < 128 ? WEXITSTATUS(st) : -1;
}

std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(Startup, OnlyTheGamesOwnTemporaryFilesAreRemovedAtStart) {
    // --data-dir at a folder other programs use too.
    const fs::path data = dt::test::freshDir("startup");
    struct Case {
        const char* file;
        bool removed;
    };
    const Case cases[] = {
        {".dinotrek-prefs.json-0123456789ab.tmp", true},
        {"AD/Texture/.dinotrek-a_icon.png-00000000002a.tmp", true},
        {"AIAD/.dinotrek-AdTopConfig.json-abcdefabcdef.tmp", true},
        {"AD/Texture/a_icon.png", false},
        {"essay.doc.tmp2", false},
        {"Documents/essay.doc.tmp2", false},
        {"prefs.json.tmp123456", false},
        {"Documents/.dinotrek-essay.doc-0123456789ab.tmp", false},  // not a folder the game writes
    };
    for (const Case& c : cases) {
        fs::create_directories((data / c.file).parent_path());
        std::FILE* out = std::fopen((data / c.file).c_str(), "w");
        std::fputs("{", out);
        std::fclose(out);
        fs::last_write_time(data / c.file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    std::string err;
    EXPECT_EQ(runGame("", "--frames 1 --data-dir '" + data.string() + "'", err), 0) << err;
    for (const Case& c : cases) EXPECT_EQ(fs::exists(data / c.file), !c.removed) << c.file;
}

TEST(Startup, AFileSizeLimitFailsTheWriteInsteadOfEndingTheGame) {
    // The scene dump is far larger than one 512-byte block: its write fails, the game says so
    // and exits with status 1, and no temporary file is left.
    const fs::path data = dt::test::freshDir("fsize");
    std::string err;
    const int status = runGame(
        "ulimit -f 1;",
        "--frames 2 --data-dir '" + data.string() + "' --dump-scene '" + (data / "dump.json").string() + "'", err);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("dinotrek: cannot write the scene dump: cannot write " + (data / "dump.json").string()),
              std::string::npos)
        << err;
    for (const std::string& f : filesIn(data))
        EXPECT_FALSE(dt::Files::isTemporaryName(fs::path(f).filename().string())) << f;
    EXPECT_FALSE(fs::exists(data / "dump.json"));
}

TEST(Startup, TheFirstFrameShowsTheScene) {
    // One frame of a level, headless: its picture, not the black of a screen with no scene yet.
    const fs::path data = dt::test::freshDir("first-frame");
    const fs::path shot = data / "first.png";
    std::string err;
    ASSERT_EQ(
        runGame("", "--frames 1 --scene e_1 --data-dir '" + data.string() + "' --screenshot '" + shot.string() + "'",
                err),
        0)
        << err;
    auto picture = dt::Texture::fromFile(shot);
    ASSERT_TRUE(picture);
    size_t black = 0;
    for (int y = 0; y < picture->height(); y += 8)
        for (int x = 0; x < picture->width(); x += 8) {
            const dt::Color c = picture->pixel(x, y);
            black += c.r + c.g + c.b < 0.05f;
        }
    EXPECT_LT(black, static_cast<size_t>(picture->width() / 8 * picture->height() / 8) / 10);
}
