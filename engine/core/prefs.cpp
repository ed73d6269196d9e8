#include "engine/core/prefs.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dt {
namespace {

using json = nlohmann::json;

struct PrefsState {
    std::optional<json> data;  // object of key -> {"s": string} | {"i": int} | {"f": float}
    fs::path path;
};

PrefsState& st() {
    static PrefsState s;
    return s;
}

json& data() {
    PrefsState& s = st();
    fs::path path = Files::dataDir() / "prefs.json";
    if (s.data && s.path == path) return *s.data;
    s.path = path;
    s.data = json::object();
    auto text = Files::readText(path);
    if (!text) return *s.data;
    json doc = json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
        fs::path aside = path;
        aside += ".corrupt";
        std::error_code ec;
        fs::rename(path, aside, ec);
        Log::error("stored settings " + path.string() + " are corrupt; moved aside to " + aside.string() +
                   ", starting with none");
        return *s.data;
    }
    // Every entry that reads is kept; a bad one is dropped with its own line, and a number
    // outside its type's range is clamped to it.
    for (auto& [key, v] : doc.items()) {
        const std::string where = "stored setting \"" + key + "\" in " + path.string();
        const bool one = v.is_object() && v.size() == 1;
        if (one && v.contains("s") && v["s"].is_string()) {
            (*s.data)[key] = v;
        } else if (one && v.contains("i") && v["i"].is_number_integer()) {
            const json& n = v["i"];
            int value;
            if (n.is_number_unsigned())
                value = n.get<uint64_t>() > uint64_t(INT_MAX) ? INT_MAX : static_cast<int>(n.get<uint64_t>());
            else
                value = static_cast<int>(std::clamp<int64_t>(n.get<int64_t>(), INT_MIN, INT_MAX));
            if (json(value) != n)
                Log::warning(where + ": " + n.dump() + " is out of range; read as " + std::to_string(value));
            (*s.data)[key] = json{{"i", value}};
        } else if (one && v.contains("f") && v["f"].is_number()) {
            const double d = v["f"].get<double>();
            const float value = static_cast<float>(std::clamp<double>(d, -FLT_MAX, FLT_MAX));
            if (d < -FLT_MAX || d > FLT_MAX)
                Log::warning(where + ": " + v["f"].dump() + " is out of range; read as " + json(value).dump());
            (*s.data)[key] = json{{"f", value}};
        } else {
            std::string shown = v.dump();
            if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
            Log::warning(where + " is not a string, int or float entry; dropped: " + shown);
        }
    }
    return *s.data;
}

unsigned long writeCount = 0;

void write() {
    ++writeCount;
    std::string err;
    if (!Files::writeAtomic(st().path, data().dump(2), &err)) Log::error("stored settings not saved: " + err);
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
    data()[key] = json{{"s", value}};
    write();
}
void Prefs::setInt(const std::string& key, int value) {
    data()[key] = json{{"i", value}};
    write();
}
void Prefs::setFloat(const std::string& key, float value) {
    data()[key] = json{{"f", value}};
    write();
}
void Prefs::deleteKey(const std::string& key) {
    if (data().erase(key)) write();
}
void Prefs::deleteAll() {
    data() = json::object();
    write();
}
void Prefs::save() { write(); }
void Prefs::reload() { st().data.reset(); }
unsigned long Prefs::writes() { return writeCount; }

}  // namespace dt
