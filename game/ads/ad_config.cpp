/*
 * Turns the text of the two ad configuration files into AdMessage and AiAdMessage records. Both
 * parse() functions go through parseRecord(), which scans the nesting depth, parses the JSON,
 * checks that the root is an object and then hands a Reader to the matching root function. Those
 * functions list the members by name, and the Reader checks each value before it touches the
 * record. Damage to the text as a whole yields no record, while a bad member costs only itself and
 * a warning.
 */
#include "game/ads/ad_config.h"

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace {

using nlohmann::json;

// The records nest four levels deep (root, list, entry, id list). Text nested far deeper is not
// a configuration, and parsing it would cost memory out of all proportion to its size.
constexpr int kMaxDepth = 32;

// Counts open brackets in one pass without building anything, so it can run ahead of the parser.
// Depth equal to the limit is accepted: with limit 2, "[[" passes and "[[[" stops at the third
// bracket. Whether brackets match is left to the parser.
bool nestsDeeperThan(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        // Brackets inside a string are plain text and must not count: {"a":"[[["} has depth 1.
        if (inString) {
            // A backslash covers exactly one following character. In \" the quote stays inside the
            // string; in \\" the second backslash uses up the first, so the quote ends the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Reads members into fields, member by member. A missing or null member leaves its field; a
// member of the wrong type (or a value out of its range) also leaves its field at the default,
// with one warning naming the source and the member, and the rest of the text is still read.
// A list member is taken whole or not at all; an entry of an entry list that is not an object
// is skipped.
class Reader {
public:
    // Keeps only a view, so the source text has to outlive the Reader.
    explicit Reader(std::string_view source) : source_(source) {}

    void int32(const json& obj, const char* key, const std::string& at, int32_t& out) {
        const json* v = member(obj, key);
        if (!v) return;
        int32_t value = 0;
        // Converts into a local first, so a value that is refused leaves out unchanged.
        if (!toInt32(*v, value)) return warn(at + key, "is not a 32-bit integer");
        out = value;
    }

    void flag(const json& obj, const char* key, const std::string& at, bool& out) {
        const json* v = member(obj, key);
        if (!v) return;
        if (!v->is_boolean()) return warn(at + key, "is not true or false");
        out = v->get<bool>();
    }

    void text(const json& obj, const char* key, const std::string& at, std::string& out) {
        const json* v = member(obj, key);
        if (!v) return;
        if (!v->is_string()) return warn(at + key, "is not a string");
        out = v->get_ref<const std::string&>();
    }

    void ids(const json& obj, const char* key, const std::string& at, std::vector<int32_t>& out) {
        const json* v = member(obj, key);
        if (!v) return;
        if (!v->is_array()) return warn(at + key, "is not a list");
        // Collected aside and moved over at the end. For [1, "x", 3] the warning names element [1]
        // and out keeps its earlier value, not a list holding just 1. An empty list in the text is
        // valid and does replace out.
        std::vector<int32_t> list;
        list.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            int32_t id = 0;
            if (!toInt32((*v)[i], id)) return warn(at + key + "[" + std::to_string(i) + "]", "is not a 32-bit integer");
            list.push_back(id);
        }
        out = std::move(list);
    }

    void color(const json& obj, const char* key, const std::string& at, AdColor& out) {
        const json* v = member(obj, key);
        if (!v) return;
        const std::string here = at + key;
        if (!v->is_object()) return warn(here, "is not a colour object");
        // Starts from AdColor's own defaults, which a missing or null channel keeps. One bad
        // channel drops the whole colour: {"r": 10, "g": 300} changes nothing in out, although r
        // was already stored in c.
        AdColor c;
        // Pairs each channel name with a pointer into c. Only the first pair spells out its type;
        // the others convert to it.
        for (auto [name, field] : {std::pair{"r", &c.r}, {"g", &c.g}, {"b", &c.b}, {"a", &c.a}}) {
            const json* ch = member(*v, name);
            if (!ch) continue;
            int32_t value = 0;
            // The range test has to come before the cast, which would wrap 256 to 0.
            if (!toInt32(*ch, value) || value < 0 || value > 255)
                return warn(here + "." + name, "is not an integer in 0..255");
            *field = static_cast<uint8_t>(value);
        }
        out = c;
    }

    // A list of entries, each an object read by readEntry(reader, obj, path prefix, entry).
    template <class T, class ReadEntry>
    void entries(const json& obj, const char* key, const std::string& at, std::vector<T>& out, ReadEntry readEntry) {
        const json* v = member(obj, key);
        if (!v) return;
        if (!v->is_array()) return warn(at + key, "is not a list");
        // A bad entry is dropped alone, so positions can shift: from [{...}, 5, {...}] the result
        // has two entries, and the last one is at index 1 rather than 2.
        std::vector<T> list;
        list.reserve(v->size());
        for (size_t i = 0; i < v->size(); ++i) {
            const std::string here = at + key + "[" + std::to_string(i) + "]";
            const json& e = (*v)[i];
            if (!e.is_object()) {
                warn(here, "is not an object");
                continue;
            }
            T entry;
            // The prefix carries the position in the text, so a bad member is reported as, say,
            // ADItemMessages[2].AppID. Passing this Reader on keeps the same source name in nested
            // warnings.
            readEntry(*this, e, here + ".", entry);
            list.push_back(std::move(entry));
        }
        out = std::move(list);
    }

private:
    // Treats null like a missing member, which is why neither causes a warning. The pointer refers
    // into the parsed tree and is valid only while that tree lives.
    static const json* member(const json& obj, const char* key) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return nullptr;
        return &*it;
    }

    // Accepts whole numbers from -2147483648 to 2147483647 and writes out only on success. A
    // number written as 1.0 is a float to the parser and is refused.
    static bool toInt32(const json& v, int32_t& out) {
        constexpr int64_t lo = std::numeric_limits<int32_t>::min();
        constexpr int64_t hi = std::numeric_limits<int32_t>::max();
        // Must come before the signed case, because is_number_integer() is true for unsigned
        // values too. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range
        // check.
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(hi)) return false;
            out = static_cast<int32_t>(u);
            return true;
        }
        if (v.is_number_integer()) {
            const int64_t s = v.get<int64_t>();
            if (s < lo || s > hi) return false;
            out = static_cast<int32_t>(s);
            return true;
        }
        return false;  // floats (also integers too large for 64 bits), strings, ...
    }

    void warn(const std::string& path, const char* what) {
        dt::Log::warning(std::string(source_) + ": member \"" + path + "\" " + what + "; read as its default");
    }

    std::string_view source_;
};

// Fills one entry of ADItemMessages. The strings are the exact, case-sensitive member names in the
// text; a misspelt one would go unnoticed, since an absent member gives no warning.
void readItem(Reader& r, const json& o, const std::string& at, AdItemMessage& m) {
    r.int32(o, "AppID", at, m.AppID);
    r.int32(o, "SortID", at, m.SortID);
    r.int32(o, "Version", at, m.Version);
    r.flag(o, "RandomAd", at, m.RandomAd);
    r.flag(o, "RandomAdPoster", at, m.RandomAdPoster);
    r.text(o, "IconChineseName", at, m.IconChineseName);
    r.text(o, "IconEnglishName", at, m.IconEnglishName);
    r.text(o, "AppleAdd", at, m.AppleAdd);
    r.text(o, "GoogleAdd", at, m.GoogleAdd);
    r.text(o, "AmazonAdd", at, m.AmazonAdd);
    r.text(o, "HuaWeiAdd", at, m.HuaWeiAdd);
    r.text(o, "OthersAdd", at, m.OthersAdd);
    r.text(o, "TitleButtonTexNameEn", at, m.TitleButtonTexNameEn);
    r.text(o, "TitleButtonTexNameCn", at, m.TitleButtonTexNameCn);
    r.text(o, "BigAdTexName", at, m.BigAdTexName);
    r.text(o, "IconAdTexName", at, m.IconAdTexName);
    r.int32(o, "BigAdTexHeightEn", at, m.BigAdTexHeightEn);
    r.int32(o, "BigAdTexHeightCn", at, m.BigAdTexHeightCn);
    r.int32(o, "IconAdTexHeightEn", at, m.IconAdTexHeightEn);
    r.int32(o, "IconAdTexHeightCn", at, m.IconAdTexHeightCn);
}

// Same scheme for one entry of ADUnitMessages. Each id list is read on its own, so a bad element
// in one leaves the others intact.
void readUnit(Reader& r, const json& o, const std::string& at, AdUnitMessage& m) {
    r.int32(o, "AppID", at, m.AppID);
    r.int32(o, "SortID", at, m.SortID);
    r.int32(o, "Version", at, m.Version);
    r.text(o, "ChineseName", at, m.ChineseName);
    r.text(o, "EnglishName", at, m.EnglishName);
    r.text(o, "AppleAdd", at, m.AppleAdd);
    r.text(o, "GoogleAdd", at, m.GoogleAdd);
    r.text(o, "AmazonAdd", at, m.AmazonAdd);
    r.text(o, "HuaWeiAdd", at, m.HuaWeiAdd);
    r.text(o, "iconName", at, m.iconName);
    r.ids(o, "AppleSmartAdList", at, m.AppleSmartAdList);
    r.ids(o, "AppleFixedAdList", at, m.AppleFixedAdList);
    r.ids(o, "GoogleSmartAdList", at, m.GoogleSmartAdList);
    r.ids(o, "GoogleFixedAdList", at, m.GoogleFixedAdList);
    r.ids(o, "AmazonSmartAdList", at, m.AmazonSmartAdList);
    r.ids(o, "AmazonFixedAdList", at, m.AmazonFixedAdList);
    r.ids(o, "HuaWeiSmartAdList", at, m.HuaWeiSmartAdList);
    r.ids(o, "HuaWeiFixedAdList", at, m.HuaWeiFixedAdList);
}

void readAdMessage(Reader& r, const json& o, AdMessage& m) {
    // Root members have no path prefix, so warnings show their bare names.
    const std::string at;
    r.int32(o, "Type", at, m.Type);
    r.color(o, "BGColor", at, m.BGColor);
    // Counts are checked only for being 32-bit integers, so zero and negative values get through;
    // whoever uses them applies the limits, as AdButton::choose() does with its minimum of 4.
    r.int32(o, "PosterNum", at, m.PosterNum);
    r.int32(o, "AppMaxNum", at, m.AppMaxNum);
    r.int32(o, "GoogleMaxNum", at, m.GoogleMaxNum);
    r.int32(o, "AmazonMaxNum", at, m.AmazonMaxNum);
    r.int32(o, "HuaWeiMaxNum", at, m.HuaWeiMaxNum);
    r.int32(o, "OthersMaxNum", at, m.OthersMaxNum);
    r.ids(o, "PosterList", at, m.PosterList);
    r.ids(o, "GoogleList", at, m.GoogleList);
    r.ids(o, "AppleList", at, m.AppleList);
    r.ids(o, "AmazonList", at, m.AmazonList);
    r.ids(o, "HuaWeiList", at, m.HuaWeiList);
    r.ids(o, "OthersList", at, m.OthersList);
    r.entries(o, "ADItemMessages", at, m.ADItemMessages, readItem);
}

// Counterpart of readAdMessage() for the other record type, with readUnit() reading the entries.
void readAiAdMessage(Reader& r, const json& o, AiAdMessage& m) {
    const std::string at;
    r.int32(o, "Type", at, m.Type);
    r.color(o, "BGColor", at, m.BGColor);
    r.int32(o, "MaxNum", at, m.MaxNum);
    r.flag(o, "_GeneralMode", at, m._GeneralMode);
    r.int32(o, "_GeneralAdType", at, m._GeneralAdType);
    r.ids(o, "_GeneralFixedAdList", at, m._GeneralFixedAdList);
    r.ids(o, "_GeneralSmartAdList", at, m._GeneralSmartAdList);
    r.entries(o, "ADUnitMessages", at, m.ADUnitMessages, readUnit);
}

// Parses `text` and fills a Record with readRoot. Text that is not JSON, nests too deep or
// whose root is not an object gives nullopt with one error line; a bad member only a warning.
template <class Record, class ReadRoot>
std::optional<Record> parseRecord(std::string_view text, std::string_view source, std::string_view fileName,
                                  ReadRoot readRoot) {
    // Logs the one error line and returns nullopt, which converts to the empty optional of
    // whichever Record is being read.
    auto reject = [&](const std::string& why) {
        dt::Log::error(std::string(source) + ": not a valid " + std::string(fileName) + ": " + why);
        return std::nullopt;
    };
    // Has to precede json::parse(), which would already have built the deep tree by the time its
    // depth could be checked.
    if (nestsDeeperThan(text, kMaxDepth))
        return reject("nested more than " + std::to_string(kMaxDepth) + " levels deep");
    json root;
    try {
        root = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // Malformed text is reported here with the parser's own message, so callers get an empty
        // result instead of an exception.
        return reject(e.what());
    }
    // A text such as [] or 5 is valid JSON but has no members to look up.
    if (!root.is_object()) return reject("the text is not a JSON object");
    Reader reader(source);
    // Starts with the defaults of the Record type, so the text {} gives a complete default record
    // and no warning.
    Record record;
    readRoot(reader, root, record);
    return record;
}

}  // namespace

// The source appears only in log lines; AdButton passes the address it fetched. An empty result
// makes that button keep its old Message and fetch again next time.
std::optional<AdMessage> AdMessage::parse(std::string_view text, std::string_view source) {
    return parseRecord<AdMessage>(text, source, "AdConfig.json", readAdMessage);
}

std::optional<AiAdMessage> AiAdMessage::parse(std::string_view text, std::string_view source) {
    return parseRecord<AiAdMessage>(text, source, "AdTopConfig.json", readAiAdMessage);
}
