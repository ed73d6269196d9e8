#include "engine/core/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dt {
namespace {

using json = nlohmann::json;

struct PrefsState {
    std::optional<json> data;  // object of key -> {"s": string} | {"i": int} | {"f": float}
    fs::path path;
    // Keys set or deleted since the file was last read, and whether everything was deleted:
    // what this process says wins over the file at the next write; every other key of the file
    // (another copy of the game may have written it) is kept.
    std::set<std::string> changed;
    bool wiped = false;
};

PrefsState& st() {
    static PrefsState s;
    return s;
}

// The entries of the file that read. A file that is not a JSON object is moved aside, with a
// line. `tellEntries`: log each bad entry too (the merge at a write re-reads a file whose
// entries were told of when it was first read).
json readFile(const fs::path& path, bool tellEntries) {
    json entries = json::object();
    auto text = Files::readText(path);
    if (!text) return entries;
    json doc = json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        fs::path aside = path;
        aside += ".corrupt";
        std::error_code ec;
        fs::rename(path, aside, ec);
        Log::error("stored settings " + path.string() + " are corrupt; moved aside to " + aside.string() +
                   ", starting with none");
        return entries;
    }
    // Every entry that reads is kept; a bad one is dropped with its own line, and a number
    // outside its type's range is clamped to it.
    for (auto& [key, v] : doc.items()) {
        const std::string where = "stored setting \"" + key + "\" in " + path.string();
        const bool one = v.is_object() && v.size() == 1;
        if (one && v.contains("s") && v["s"].is_string()) {
            entries[key] = v;
        } else if (one && v.contains("i") && v["i"].is_number_integer()) {
            const json& n = v["i"];
            int value;
            if (n.is_number_unsigned())
                value = n.get<uint64_t>() > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(n.get<uint64_t>());
            else
                value = static_cast<int>(std::clamp<int64_t>(n.get<int64_t>(), INT_MIN, INT_MAX));
            if (json(value) != n && tellEntries)
                Log::warning(where + ": " + n.dump() + " is out of range; read as " + std::to_string(value));
            entries[key] = json{{"i", value}};
        } else if (one && v.contains("f") && v["f"].is_number()) {
            const double d = v["f"].get<double>();
            const float value = static_cast<float>(std::clamp<double>(d, -FLT_MAX, FLT_MAX));
            if ((d < -FLT_MAX || d > FLT_MAX) && tellEntries)
                Log::warning(where + ": " + v["f"].dump() + " is out of range; read as " + json(value).dump());
            entries[key] = json{{"f", value}};
        } else if (tellEntries) {
            std::string shown = v.dump();
            if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
            Log::warning(where + " is not a string, int or float entry; dropped: " + shown);
        }
    }
    return entries;
}

json& data() {
    PrefsState& s = st();
    fs::path path = Files::dataDir() / "prefs.json";
    if (s.data && s.path == path) return *s.data;
    s = PrefsState{readFile(path, true), path, {}, false};
    return *s.data;
}

// Holds the advisory lock of the data folder (flock on the folder itself, so nothing is left
// next to the settings) while the file is read, merged and replaced. Without a lock (a file
// system that has none) the merge still runs, with one log line per process.
class FolderLock {
public:
    explicit FolderLock(const fs::path& dir) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int r = -1;
        if (fd_ >= 0) {
            while ((r = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
            }
        }
        if (r != 0) {
            static bool told = false;
            if (!told)
                Log::warning("stored settings: cannot lock the folder " + dir.string() + " (" + std::strerror(errno) +
                             "); writing without the lock");
            told = true;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

unsigned long writeCount = 0;

void write() {
    ++writeCount;
    data();  // the path of the current data folder
    PrefsState& s = st();
    FolderLock lock(s.path.parent_path());
    json merged = s.wiped ? json::object() : readFile(s.path, false);
    for (const std::string& key : s.changed) {
        auto it = s.data->find(key);
        if (it != s.data->end())
            merged[key] = *it;
        else
            merged.erase(key);
    }
    std::string err;
    if (!Files::writeAtomic(s.path, merged.dump(2), &err)) {
        Log::error("stored settings not saved: " + err);
        return;  // the changes stay pending for the next write
    }
    s.data = std::move(merged);
    s.changed.clear();
    s.wiped = false;
}

json& change(const std::string& key) {
    json& d = data();
    st().changed.insert(key);
    return d;
}

}  // namespace

bool Prefs::hasKey(const std::string& key) { return data().contains(key); }

std::string Prefs::getString(const std::string& key, const std::string& fallback) {
    auto& d = data();
    auto it = d.find(key);
    if (it == d.end() || !it->contains("s")) return fallback;
    return (*it)["s"].get<std::string>();
}

int Prefs::getInt(const std::string& key, int fallback) {
    auto& d = data();
    auto it = d.find(key);
    if (it == d.end() || !it->contains("i")) return fallback;
    return (*it)["i"].get<int>();
}

float Prefs::getFloat(const std::string& key, float fallback) {
    auto& d = data();
    auto it = d.find(key);
    if (it == d.end() || !it->contains("f")) return fallback;
    return (*it)["f"].get<float>();
}

void Prefs::setString(const std::string& key, const std::string& value) {
    change(key)[key] = json{{"s", value}};
    write();
}
void Prefs::setInt(const std::string& key, int value) {
    change(key)[key] = json{{"i", value}};
    write();
}
void Prefs::setFloat(const std::string& key, float value) {
    change(key)[key] = json{{"f", value}};
    write();
}
void Prefs::deleteKey(const std::string& key) {
    if (!data().contains(key)) return;
    change(key).erase(key);
    write();
}
void Prefs::deleteAll() {
    data() = json::object();
    st().changed.clear();
    st().wiped = true;
    write();
}
void Prefs::save() { write(); }
void Prefs::reload() { st() = PrefsState{}; }
unsigned long Prefs::writes() { return writeCount; }

}  // namespace dt
