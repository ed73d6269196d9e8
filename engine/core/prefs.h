// Stored settings: typed key-value pairs kept as one JSON file (prefs.json) in the data
// folder. Every set writes the file atomically, so a crash never loses an acknowledged value.
// Two copies of the game may share a data folder: a write holds an advisory lock on the folder
// (flock), reads the file again and keeps every key of it except those this process set or
// deleted since it last read the file, which take this process's values (deleteAll deletes
// every key). Reads answer from the copy in memory, which each write brings up to date.
// A missing file means no keys; one that is not a JSON object is moved aside
// (prefs.json.corrupt), logged, and the game starts with no keys. In a readable file every entry
// that reads is kept: a bad entry is dropped with one line, a number outside the range of its
// type is clamped to it with one line. Main thread only.
#pragma once

#include <string>

namespace dt {

class Prefs {
public:
    static bool hasKey(const std::string& key);
    static std::string getString(const std::string& key, const std::string& fallback = "");
    static int getInt(const std::string& key, int fallback = 0);
    static float getFloat(const std::string& key, float fallback = 0);
    static void setString(const std::string& key, const std::string& value);
    static void setInt(const std::string& key, int value);
    static void setFloat(const std::string& key, float value);
    static void deleteKey(const std::string& key);
    static void deleteAll();
    // Writes the file now (sets already do; kept for callers that batch).
    static void save();
    // Forgets what is in memory, unwritten changes included, so the next access reads the file
    // again (tests, data-dir change).
    static void reload();
    // Test hook: how many times the file has been written since the program started.
    static unsigned long writes();
};

}  // namespace dt
