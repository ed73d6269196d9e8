#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/log.h"

namespace dt {
namespace {
std::optional<fs::path>& dataDirOverride() {
    static std::optional<fs::path> p;
    return p;
}
}  // namespace

fs::path Files::dataDir() {
    if (dataDirOverride()) return *dataDirOverride();
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "dinotrek";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/dinotrek";
    return fs::current_path() / "dinotrek-data";
}

void Files::setDataDir(const fs::path& dir) { dataDirOverride() = dir; }

std::optional<std::string> Files::readText(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<uint8_t>> Files::readBytes(const fs::path& path) {
    auto t = readText(path);
    if (!t) return std::nullopt;
    return std::vector<uint8_t>(t->begin(), t->end());
}

bool Files::writeAtomic(const fs::path& path, std::string_view data, std::string* err) {
    auto fail = [&](const std::string& why) {
        if (err) *err = why;
        return false;
    };
    std::error_code ec;
    fs::path dir = path.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create folder " + dir.string() + ": " + ec.message());
    }
    static std::mt19937 rng(std::random_device{}());
    fs::path tmp = path;
    tmp += ".tmp" + std::to_string(rng() % 1000000);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create " + tmp.string() + ": " + std::strerror(errno));
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write " + path.string() + ": " + why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail("cannot flush " + path.string() + ": " + why);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail("cannot replace " + path.string() + ": " + why);
    }
    return true;
}

int Files::removeStaleTemporaries(const fs::path& dir, std::chrono::seconds minAge) {
    auto isTemporary = [](const std::string& name) {
        const size_t at = name.rfind(".tmp");
        if (at == std::string::npos || at == 0) return false;
        const size_t digits = name.size() - at - 4;
        return digits >= 1 && digits <= 6 && name.find_first_not_of("0123456789", at + 4) == std::string::npos;
    };
    int removed = 0;
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it.depth() >= 2) it.disable_recursion_pending();
        std::error_code fe;
        if (!it->is_regular_file(fe) || it->is_symlink(fe) || !isTemporary(it->path().filename().string())) continue;
        const auto written = it->last_write_time(fe);
        if (fe || now - written < minAge) continue;
        if (fs::remove(it->path(), fe)) {
            ++removed;
            Log::info("removed the temporary file " + it->path().string() + " of an interrupted write");
        }
    }
    return removed;
}

bool Files::writeAtomic(const fs::path& path, const std::vector<uint8_t>& data, std::string* err) {
    return writeAtomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), err);
}

}  // namespace dt
