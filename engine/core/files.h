// File helpers: the game's data folder and safe whole-file reads and writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dt {

namespace fs = std::filesystem;

class Files {
public:
    // The per-user data folder: $XDG_DATA_HOME/dinotrek, else ~/.local/share/dinotrek, unless
    // set with setDataDir (the executable's --data-dir). Not created until something writes.
    static fs::path dataDir();
    static void setDataDir(const fs::path& dir);

    // Whole file, or nullopt when it cannot be read (no log: the caller names the source).
    static std::optional<std::string> readText(const fs::path& path);
    static std::optional<std::vector<uint8_t>> readBytes(const fs::path& path);

    // Writes atomically: a temporary file in the same folder, flushed and synced, then renamed
    // over the target. Creates missing parent folders. On failure returns false with err set,
    // and the previous file (if any) is untouched and no temporary file is left.
    static bool writeAtomic(const fs::path& path, std::string_view data, std::string* err = nullptr);
    static bool writeAtomic(const fs::path& path, const std::vector<uint8_t>& data, std::string* err = nullptr);

    // Removes the temporary files that interrupted atomic writes left in `dir` and in its
    // folders up to two levels down: regular files named "<name>.tmp" + 1 to 6 digits, last
    // written more than `minAge` ago (younger ones may belong to a write in progress). Returns
    // how many were removed; each removal is logged.
    static int removeStaleTemporaries(const fs::path& dir, std::chrono::seconds minAge = std::chrono::seconds(60));
};

}  // namespace dt
