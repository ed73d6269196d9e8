// A private asset root in front of the game's own, for tests that need files of their own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/resources.h"
#include "tests/support/engine_fixture.h"

namespace dt::test {

class TestAssets {
public:
    TestAssets() : saved_(Assets::roots()), dir_(freshDir("assets")) { Assets::addRootFront(dir_); }
    ~TestAssets() {
        Assets::setRoots(saved_);
        Resources::unloadUnused();
    }
    // Writes Resources/<relative> (with its extension).
    void write(const std::string& relative, const std::string& text) const {
        auto p = dir_ / "Resources" / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    void copy(const std::filesystem::path& from, const std::string& relative) const {
        auto p = dir_ / "Resources" / relative;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(from, p, std::filesystem::copy_options::overwrite_existing);
    }
    // A 4 x 4 red square.
    static std::string svg() {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="#ff0000"/></svg>)";
    }

private:
    std::vector<std::filesystem::path> saved_;
    std::filesystem::path dir_;
};

}  // namespace dt::test
