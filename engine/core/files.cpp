/*
 * Resolves the per-user data folder and reads and writes whole files. Reads load everything at
 * once and give nullopt on failure. Writes go to a temporary file beside the target, which is
 * synced and then renamed over it, so a reader sees either the old content or the new. A process
 * killed midway can leave its temporary file behind, and the clean-up recognises it by the same
 * name constants the writer uses, so writer and matcher must change together.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/log.h"

namespace dt {
namespace {
// The form of writeAtomic's temporary files: kPrefix, the target's name cut to kTargetInName
// bytes, "-", kHexDigits lower-case hex digits, kSuffix.
constexpr const char* kPrefix = ".dinotrek-";
constexpr const char* kSuffix = ".tmp";
// Tied to the writer's literal format %012llx and its 48-bit mask: 12 digits of 4 bits each.
constexpr size_t kHexDigits = 12;
constexpr size_t kTargetInName = 64;

// A function-local static is constructed on first use, so an override set during static
// initialisation elsewhere still works.
std::optional<fs::path>& dataDirOverride() {
    static std::optional<fs::path> p;
    return p;
}
}  // namespace

fs::path Files::dataDir() {
    if (dataDirOverride()) return *dataDirOverride();
    // A variable that is set but empty counts as unset; otherwise the result would be a path
    // relative to the working directory.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "dinotrek";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local/share/dinotrek";
    return fs::current_path() / "dinotrek-data";
}

void Files::setDataDir(const fs::path& dir) { dataDirOverride() = dir; }

std::optional<std::string> Files::readText(const fs::path& path) {
    std::error_code ec;
    // The error_code overload reports a failed look-up as false instead of throwing. Folders and
    // devices end here too.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets the fail bit on ss, not on in, so it comes back as an empty string and
    // not as nullopt.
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
    // A bare file name has an empty parent; the temporary file then lands in the working
    // directory, like the target.
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return fail("cannot create folder " + dir.string() + ": " + ec.message());
    }
    // A fresh name each try, the process id mixed in (a forked copy shares the generator's
    // state): another write of the same file never shares its temporary file.
    static std::mt19937_64 rng(std::random_device{}());
    // The multiplier is odd, so different process ids still differ in the low 48 bits that the
    // name keeps.
    const uint64_t pidMix = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL;
    // Bounds the temporary name at 10 + 64 + 17 = 91 bytes, however long the target's name is.
    const std::string target = path.filename().string().substr(0, kTargetInName);
    fs::path tmp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "-%012llx%s",
                      static_cast<unsigned long long>((rng() ^ pidMix) & 0xffffffffffffULL), kSuffix);
        tmp = dir / (kPrefix + target + suffix);
        // O_EXCL makes the call fail on an existing name, so a file already there is never opened
        // or truncated.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a name collision is worth another try; errors such as a missing permission would
        // just repeat.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail("cannot create " + tmp.string() + ": " + std::strerror(errno));
    const char* p = data.data();
    size_t left = data.size();
    // write may accept fewer bytes than asked, so the loop advances by what was taken. Empty data
    // skips it and yields an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Copied before close and unlink, which may overwrite errno.
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write " + path.string() + ": " + why);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Closed whether or not the flush worked, so that a failed flush leaks no descriptor.
    const int flushed = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (flushed != 0 || closed != 0) {
        std::string why = std::strerror(flushed != 0 ? flushed : closed);
        ::unlink(tmp.c_str());
        return fail("cannot flush " + path.string() + ": " + why);
    }
    // The sync comes before the rename, so that the target's name does not point at data not yet
    // flushed. Both paths share a folder because rename cannot cross file systems.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail("cannot replace " + path.string() + ": " + why);
    }
    return true;
}

bool Files::isTemporaryName(std::string_view name) {
    const size_t tail = 1 + kHexDigits + std::string_view(kSuffix).size();  // "-" + digits + ".tmp"
    // The shortest match is 10 + 17 = 27 bytes. Without the length test,
    // ".dinotrek-0123456789ab.tmp" (26 bytes) would pass, its prefix's dash doubling as the
    // separator.
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.size() < std::strlen(kPrefix) + tail)
        return false;
    const std::string_view end = name.substr(name.size() - tail, 1 + kHexDigits);
    return end[0] == '-' && end.find_first_not_of("0123456789abcdef", 1) == std::string_view::npos;
}

int Files::removeStaleTemporaries(const std::vector<fs::path>& folders, std::chrono::seconds minAge) {
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& dir : folders) {
        std::error_code ec;
        // A folder that is missing or fails midway sets ec and ends only its own loop; the next
        // folder starts with a fresh ec.
        for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code fe;
            // The symlink test is separate because is_regular_file follows links.
            if (it->is_symlink(fe) || !it->is_regular_file(fe) || !isTemporaryName(it->path().filename().string()))
                continue;
            const auto written = it->last_write_time(fe);
            // With the default of 60 s, a file written 59 s ago stays. A time in the future gives
            // a negative age and stays too.
            if (fe || now - written < minAge) continue;
            if (fs::remove(it->path(), fe)) {
                ++removed;
                Log::info("removed the temporary file " + it->path().string() + " of an interrupted write");
            }
        }
    }
    return removed;
}

bool Files::writeAtomic(const fs::path& path, const std::vector<uint8_t>& data, std::string* err) {
    return writeAtomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), err);
}

}  // namespace dt
