// Stored settings on disk.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/prefs.h"
#include "tests/support/engine_fixture.h"

using namespace dt;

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

TEST_F(PrefsTest, StaleTemporaryFilesOfInterruptedWritesAreRemoved) {
    struct Case {
        const char* file;
        bool old;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"prefs.json.tmp123456", true, true},
        {"AD/AdConfig.json.tmp7", true, true},
        {"AD/Texture/a_icon.png.tmp42", true, true},
        {"prefs.json.tmp99", false, false},  // a write in progress
        {"prefs.json.tmp1234567", true, false},
        {"notes.tmp", true, false},
        {"x.tmp12a", true, false},
        {".tmp123", true, false},
        {"a/b/c/deep.tmp1", true, false},
        {"prefs.json", true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Files::writeAtomic(dataDir / c.file, std::string("x")));
        if (c.old)
            std::filesystem::last_write_time(dataDir / c.file,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    log->clear();
    EXPECT_EQ(Files::removeStaleTemporaries(dataDir), 3);
    for (const Case& c : cases) EXPECT_EQ(std::filesystem::exists(dataDir / c.file), !c.removed) << c.file;
    EXPECT_TRUE(log->contains("removed the temporary file " + (dataDir / "prefs.json.tmp123456").string()));
    EXPECT_EQ(Files::removeStaleTemporaries(dataDir / "no such folder"), 0);
}
