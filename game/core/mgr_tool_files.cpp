// MgrTool: reading a local file into memory.
#include "game/core/mgr_tool.h"

#include "engine/core/files.h"
#include "engine/core/log.h"

// Reads a file's bytes, logging the path and the size; a failed read logs a warning and returns
// nullopt, so callers must test the result.
std::optional<std::vector<uint8_t>> MgrTool::ReadFileBytes(const std::string& path) {
    dt::Log::info(" texture path:   " + path);
    std::optional<std::vector<uint8_t>> bytes = dt::Files::readBytes(path);
    if (!bytes) {
        dt::Log::warning("MgrTool.ReadFileBytes: cannot read " + path);
        return std::nullopt;
    }
    dt::Log::info(std::to_string(bytes->size()) + " bytes read");
    return bytes;
}
