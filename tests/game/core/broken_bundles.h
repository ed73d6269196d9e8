// The ways a bundle file in the streaming-assets folder turns out unreadable, each made as a
// real file (or folder, link or pipe) from the bytes of a good bundle.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dt::test {

enum class Broken { Empty, NotAZip, Truncated, BadCrc, FlippedByte, Folder, LinkToDevZero, Pipe, Missing };

struct BrokenCase {
    const char* name;
    Broken kind;
};

inline const std::vector<BrokenCase>& brokenBundles() {
    static const std::vector<BrokenCase> v = {
        {"Empty", Broken::Empty},
        {"NotAZip", Broken::NotAZip},
        {"Truncated", Broken::Truncated},
        {"BadCrc", Broken::BadCrc},
        {"FlippedByte", Broken::FlippedByte},
        {"Folder", Broken::Folder},
        {"LinkToDevZero", Broken::LinkToDevZero},
        {"Pipe", Broken::Pipe},  // no writer: a blocking open would wait for ever
        {"Missing", Broken::Missing},
    };
    return v;
}

// Replaces whatever is at `path` by `good` (the bytes of a bundle of one or more entries)
// broken in that way.
inline void writeBroken(const std::filesystem::path& path, std::vector<uint8_t> good, Broken kind) {
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path.parent_path());
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The first entry's checksum sits at 14 in its local header and at 16 in its central one;
    // its packed data follows the local header's 30 bytes, name and extra field.
    const size_t dataAt = 30u + (good[26] | good[27] << 8) + (good[28] | good[29] << 8);
    switch (kind) {
        case Broken::Empty: write({}); break;
        case Broken::NotAZip: write({'n', 'o', ' ', 'z', 'i', 'p'}); break;
        case Broken::Truncated:
            good.resize(good.size() / 2);
            write(good);
            break;
        case Broken::BadCrc:
            good[14] ^= 0x5a;
            for (size_t i = 0; i + 4 <= good.size(); ++i)
                if (good[i] == 'P' && good[i + 1] == 'K' && good[i + 2] == 1 && good[i + 3] == 2) {
                    good[i + 16] ^= 0x5a;
                    break;
                }
            write(good);
            break;
        case Broken::FlippedByte:
            good[dataAt + 10] ^= 0xff;
            write(good);
            break;
        case Broken::Folder: std::filesystem::create_directory(path); break;
        case Broken::LinkToDevZero: std::filesystem::create_symlink("/dev/zero", path); break;
        case Broken::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno); break;
        case Broken::Missing: break;
    }
}

}  // namespace dt::test
