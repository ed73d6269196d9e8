// Stored settings on disk.
#include <gtest/gtest.h>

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
    for (const char* text : {"{ not json", "[1,2]", R"({"k": {"s": 5}})"}) {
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
