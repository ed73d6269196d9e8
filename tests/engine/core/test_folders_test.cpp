// The test folders of a test executable run directly, outside ctest: each process has its own,
// removed when the run passes and kept (with a line saying where) when it fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/engine_fixture.h"

namespace fs = std::filesystem;

namespace {

// A run of this test executable outside ctest, of the test below alone, in probe mode
// ("pass" or "fail"): the folder it printed and its output.
struct ProbeRun {
    fs::path folder;
    std::string output;
};

ProbeRun probe(const std::string& mode) {
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ProbeRun r;
    if (n <= 0) return r;
    const std::string cmd = "env -u DT_TEST_TMP DT_TEST_FOLDER_PROBE=" + mode + " '" + std::string(self) +
                            "' --gtest_filter=TestFolders.EachDirectRunHasItsOwnFolder 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (size_t got = fread(buf, 1, sizeof buf, p)) r.output.append(buf, got);
    pclose(p);
    const size_t at = r.output.find("folder=");
    if (at != std::string::npos) r.folder = r.output.substr(at + 7, r.output.find('\n', at) - at - 7);
    return r;
}

}  // namespace

TEST(TestFolders, EachDirectRunHasItsOwnFolder) {
    // The runs it makes of itself (probe() above): print the folder, and fail when asked to.
    if (const char* mode = std::getenv("DT_TEST_FOLDER_PROBE")) {
        std::printf("folder=%s\n", dt::test::freshDir("probe").string().c_str());
        if (std::string(mode) == "fail") ADD_FAILURE() << "asked to fail";
        return;
    }
    const ProbeRun a = probe("pass"), b = probe("pass");
    ASSERT_FALSE(a.folder.empty()) << a.output;
    ASSERT_FALSE(b.folder.empty()) << b.output;
    EXPECT_NE(a.folder.parent_path(), b.folder.parent_path());
    EXPECT_EQ(a.folder.filename(), "TestFolders.EachDirectRunHasItsOwnFolder-probe");
    EXPECT_FALSE(fs::exists(a.folder.parent_path())) << "a passed run removes its folder";
    EXPECT_FALSE(fs::exists(b.folder.parent_path()));

    const ProbeRun failed = probe("fail");
    ASSERT_FALSE(failed.folder.empty()) << failed.output;
    EXPECT_TRUE(fs::is_directory(failed.folder)) << "a failed run keeps its folder";
    EXPECT_NE(failed.output.find("kept in " + failed.folder.parent_path().string()), std::string::npos)
        << failed.output;
    std::error_code ec;
    fs::remove_all(failed.folder.parent_path(), ec);
}
