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
    // The temporary file is named ".dinotrek-<target name>-<12 hex digits>.tmp" (the target name
    // cut to 64 bytes): a form no other program's file has, so a clean-up can tell it apart.
    static bool writeAtomic(const fs::path& path, std::string_view data, std::string* err = nullptr);
    static bool writeAtomic(const fs::path& path, const std::vector<uint8_t>& data, std::string* err = nullptr);

    // Whether a file name has the form of writeAtomic's temporary files.
    static bool isTemporaryName(std::string_view name);

    // Removes the temporary files that interrupted atomic writes left in each of `folders` (not
    // in folders below them): regular files whose name is of writeAtomic's form, last written
    // more than `minAge` ago (younger ones may belong to a write in progress). Every other file
    // is left alone. Returns how many were removed; each removal is logged.
    static int removeStaleTemporaries(const std::vector<fs::path>& folders,
                                      std::chrono::seconds minAge = std::chrono::seconds(60));
};

}  // namespace dt
