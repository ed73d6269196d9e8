// Stored settings on disk.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <csignal>
#include <fstream>
#include <functional>

#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

namespace {

// Starts a copy of this process (its stored settings as read so far included) that runs `body`
// and ends with status 0 when it returns true; _exit, so nothing of the test runner's own exit
// runs in the copy.
pid_t inChild(const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    return pid;
}

// The copy's exit status, or 128 + the signal that ended it.
int waitFor(pid_t pid) {
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace

class PrefsTest : public dt::test::EngineTest {};

TEST_F(PrefsTest, ValuesPersistAcrossRunsAndKeepTheirType) {
    Prefs::setString("FirstRun", "false");
    Prefs::setInt("n", 42);
    Prefs::setFloat("f", 0.25f);
    Prefs::reload();  // as if the game started again
    EXPECT_TRUE(Prefs::hasKey("FirstRun"));
    EXPECT_EQ(Prefs::getString("FirstRun"), "false");
    EXPECT_EQ(Prefs::getInt("n"), 42);
    EXPECT_FLOAT_EQ(Prefs::getFloat("f"), 0.25f);
    EXPECT_EQ(Prefs::getInt("FirstRun", -1), -1);  // a string is no int
    Prefs::deleteKey("n");
    Prefs::reload();
    EXPECT_FALSE(Prefs::hasKey("n"));
    // No temporary file is left next to the settings.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dataDir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(PrefsTest, ACorruptFileIsKeptAsideAndTheGameStartsWithNoKeys) {
    for (const char* text : {"{ not json", "[1,2]", "{\"k\": {\"s\": \"cut"}) {
        SCOPED_TRACE(text);
        std::ofstream(dataDir / "prefs.json") << text;
        Prefs::reload();
        log->clear();
        EXPECT_FALSE(Prefs::hasKey("k"));
        EXPECT_EQ(log->count("corrupt"), 1);
        EXPECT_TRUE(std::filesystem::exists(dataDir / "prefs.json.corrupt"));
        Prefs::setString("k", "v");
        Prefs::reload();
        EXPECT_EQ(Prefs::getString("k"), "v");
        std::filesystem::remove(dataDir / "prefs.json.corrupt");
    }
}

TEST_F(PrefsTest, OneBadEntryIsDroppedAloneAndOutOfRangeNumbersAreClamped) {
    std::ofstream(dataDir / "prefs.json") << R"({
        "name": {"s": "Dino"}, "wrongType": {"s": 5}, "notAnEntry": 7, "twoValues": {"s": "a", "i": 1},
        "count": {"i": 3}, "huge": {"i": 99999999999999}, "max64": {"i": 18446744073709551615},
        "low": {"i": -99999999999999}, "volume": {"f": 0.5}, "far": {"f": 1e300}})";
    Prefs::reload();
    log->clear();
    EXPECT_EQ(Prefs::getString("name"), "Dino");
    EXPECT_EQ(Prefs::getInt("count"), 3);
    EXPECT_FLOAT_EQ(Prefs::getFloat("volume"), 0.5f);
    EXPECT_EQ(Prefs::getInt("huge"), INT_MAX);
    EXPECT_EQ(Prefs::getInt("max64"), INT_MAX);
    EXPECT_EQ(Prefs::getInt("low"), INT_MIN);
    EXPECT_FLOAT_EQ(Prefs::getFloat("far"), FLT_MAX);
    for (const char* bad : {"wrongType", "notAnEntry", "twoValues"}) {
        EXPECT_FALSE(Prefs::hasKey(bad)) << bad;
        EXPECT_EQ(log->count(std::string("stored setting \"") + bad + "\" in " + (dataDir / "prefs.json").string() +
                             " is not a string, int or float entry; dropped"),
                  1)
            << bad;
    }
    EXPECT_EQ(log->count("is out of range; read as"), 4);
    EXPECT_EQ(log->entries().size(), 7u);
    EXPECT_FALSE(std::filesystem::exists(dataDir / "prefs.json.corrupt"));
    // The next write keeps what was read.
    Prefs::setInt("count", 4);
    Prefs::reload();
    EXPECT_EQ(Prefs::getString("name"), "Dino");
    EXPECT_EQ(Prefs::getInt("huge"), INT_MAX);
    EXPECT_FALSE(Prefs::hasKey("wrongType"));
}

TEST_F(PrefsTest, AtomicWriteLeavesTheOldFileWhenItCannotWrite) {
    auto target = dataDir / "sub" / "file.txt";
    ASSERT_TRUE(Files::writeAtomic(target, std::string("one")));
    EXPECT_EQ(*Files::readText(target), "one");
    // A folder where the file should be: refused, reported.
    std::string err;
    std::filesystem::create_directories(dataDir / "dir.txt");
    EXPECT_FALSE(Files::writeAtomic(dataDir / "dir.txt", std::string("x"), &err));
    EXPECT_FALSE(err.empty());
    // A file where a folder should be.
    EXPECT_FALSE(Files::writeAtomic(target / "inner.txt", std::string("x"), &err));
    EXPECT_EQ(*Files::readText(target), "one");
}

TEST_F(PrefsTest, TwoCopiesOnOneFolderKeepEachOthersKeys) {
    Prefs::setString("FirstRun", "false");
    Prefs::setInt("RateInterval", 2);
    Prefs::setInt("CenterRateInterval", 1);
    // The other copy is a fork of this one: both have read the same file.
    const int other = waitFor(inChild([] {
        Prefs::setString("PrivacyView", "true");  // the parent agrees in the other window
        Prefs::deleteKey("RateInterval");
        Prefs::setInt("CenterRateInterval", 7);
        return true;
    }));
    ASSERT_EQ(other, 0);
    // This copy then writes what it counted from what it read: its own key wins, the other
    // copy's consent and deletion stay.
    Prefs::setInt("CenterRateInterval", 2);
    EXPECT_EQ(Prefs::getString("PrivacyView"), "true");  // the write brought memory up to date
    Prefs::reload();
    EXPECT_EQ(Prefs::getString("PrivacyView"), "true");
    EXPECT_FALSE(Prefs::hasKey("RateInterval"));
    EXPECT_EQ(Prefs::getInt("CenterRateInterval"), 2);
    EXPECT_EQ(Prefs::getString("FirstRun"), "false");
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(PrefsTest, CopiesWritingAtTheSameTimeLoseNoKey) {
    constexpr int kKeys = 100;
    auto key = [](int copy, int i) { return "copy" + std::to_string(copy) + "-" + std::to_string(i); };
    std::vector<pid_t> copies;
    for (int copy = 0; copy < 2; ++copy)
        copies.push_back(inChild([&, copy] {
            for (int i = 0; i < kKeys; ++i) Prefs::setInt(key(copy, i), i);
            return true;
        }));
    for (pid_t p : copies) ASSERT_EQ(waitFor(p), 0);
    Prefs::reload();
    int missing = 0;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < kKeys; ++i) missing += Prefs::getInt(key(copy, i), -1) != i;
    EXPECT_EQ(missing, 0);
    for (auto& e : std::filesystem::directory_iterator(dataDir))
        EXPECT_EQ(e.path().filename(), "prefs.json");  // no lock file, no temporary file
}

TEST_F(PrefsTest, OnlyTheWritersOwnStaleTemporaryFilesAreRemovedFromTheFoldersNamed) {
    // A write cut off by the file-size limit (SIGXFSZ ends the process mid-write) leaves its
    // temporary file behind.
    const int status = waitFor(inChild([&] {
        const rlimit size{4096, 4096}, core{0, 0};
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &core);
        std::signal(SIGXFSZ, SIG_DFL);
        Files::writeAtomic(dataDir / "AD" / "AdConfig.json", std::string(1 << 20, 'x'));
        return false;
    }));
    EXPECT_EQ(status, 128 + SIGXFSZ);
    std::vector<std::string> left;
    for (auto& e : std::filesystem::directory_iterator(dataDir / "AD")) left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(Files::isTemporaryName(left[0])) << left[0];
    EXPECT_TRUE(left[0].starts_with(".dinotrek-AdConfig.json-")) << left[0];
    const std::string cut = "AD/" + left[0];

    struct Case {
        std::string file;
        bool old, removed;
    };
    const std::vector<Case> cases = {
        {cut, true, true},
        {".dinotrek-prefs.json-0123456789ab.tmp", true, true},
        {"AD/Texture/.dinotrek-a_icon.png-00000000ffff.tmp", true, true},
        {".dinotrek-prefs.json-111111111111.tmp", false, false},  // a write in progress
        {"essay.doc.tmp2", true, false},                          // other programs' files
        {"prefs.json.tmp123456", true, false},
        {"notes.tmp", true, false},
        {"Documents/.dinotrek-essay.doc-0123456789ab.tmp", true, false},  // a folder not named
        {".dinotrek-x-0123456789AB.tmp", true, false},
        {".dinotrek-x-0123456789a.tmp", true, false},
        {".dinotrek-x-0123456789ab.tmp.bak", true, false},
        {"x.dinotrek-x-0123456789ab.tmp", true, false},
        {"prefs.json", true, false},
    };
    for (const Case& c : cases) {
        if (c.file != cut) {
            ASSERT_TRUE(Files::writeAtomic(dataDir / c.file, std::string("x")));
        }
        if (c.old)
            std::filesystem::last_write_time(dataDir / c.file,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // A link and a folder of the writer's form are not its files either.
    std::filesystem::create_symlink(dataDir / "notes.tmp", dataDir / ".dinotrek-link-0123456789ab.tmp");
    std::filesystem::create_directory(dataDir / ".dinotrek-dir-0123456789ab.tmp");
    log->clear();
    EXPECT_EQ(Files::removeStaleTemporaries({dataDir, dataDir / "AD", dataDir / "AD/Texture", dataDir / "none"}), 3);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dataDir / c.file), !c.removed) << c.file;
    EXPECT_TRUE(std::filesystem::is_symlink(dataDir / ".dinotrek-link-0123456789ab.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dataDir / ".dinotrek-dir-0123456789ab.tmp"));
    EXPECT_TRUE(log->contains("removed the temporary file " + (dataDir / cut).string()));
    EXPECT_EQ(log->entries().size(), 3u);
}
