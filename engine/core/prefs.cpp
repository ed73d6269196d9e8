#include "engine/core/prefs.h"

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
    bool ok = doc.is_object();
    if (ok)
        for (auto& [k, v] : doc.items())
            ok = ok && v.is_object() && v.size() == 1 &&
                 ((v.contains("s") && v["s"].is_string()) || (v.contains("i") && v["i"].is_number_integer()) ||
                  (v.contains("f") && v["f"].is_number()));
    if (!ok) {
        fs::path aside = path;
        aside += ".corrupt";
        std::error_code ec;
        fs::rename(path, aside, ec);
        Log::error("stored settings " + path.string() + " are corrupt; moved aside to " + aside.string() +
                   ", starting with none");
        return *s.data;
    }
    *s.data = std::move(doc);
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
