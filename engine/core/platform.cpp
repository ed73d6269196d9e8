/*
 * Works out the name of the language to use and maps locale codes to such names. systemLanguage()
 * asks its sources in turn; all but the override go through languageFromLocale(), which answers
 * "Unknown" for a code it has no name for. The override and the locale source sit in
 * function-local statics, so they exist as soon as a setter or a query first touches them.
 */
#include "engine/core/platform.h"

#include <cctype>
#include <cstdlib>
#include <map>

namespace dt {
namespace {
std::optional<std::string>& override_() {
    static std::optional<std::string> o;
    return o;
}
Platform::LocaleSource& localeSource_() {
    static Platform::LocaleSource s;
    return s;
}
}  // namespace

void Platform::setPreferredLocaleSource(LocaleSource source) { localeSource_() = std::move(source); }

void Platform::setSystemLanguageOverride(std::optional<std::string> name) { override_() = std::move(name); }
bool Platform::hasSystemLanguageOverride() { return override_().has_value(); }

std::string Platform::languageFromLocale(const std::string& localeIn) {
    std::string l;
    for (char c : localeIn) {
        // Drops the encoding or modifier and settles on one separator: "de_DE.UTF-8" becomes
        // "de_DE", and "zh-Hant" becomes "zh_Hant".
        if (c == '.' || c == '@') break;
        l += c == '-' ? '_' : c;
    }
    std::string lang, rest;
    size_t us = l.find('_');
    lang = l.substr(0, us);
    // npos + 1 wraps to 0, so without this test a bare "zh" would get itself as its rest.
    rest = us == std::string::npos ? "" : l.substr(us + 1);
    for (char& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang == "zh") {
        std::string r;
        for (char c : rest) r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Scripts are searched for but regions must match whole, so a script outranks a region:
        // "zh_Hans_HK" leaves "HANS_HK", which is not "HK", and comes out as simplified.
        if (r.find("HANT") != std::string::npos || r == "TW" || r == "HK" || r == "MO") return "ChineseTraditional";
        if (r.find("HANS") != std::string::npos || r == "CN" || r == "SG") return "ChineseSimplified";
        return "Chinese";
    }
    static const std::map<std::string, std::string> names = {
        {"ja", "Japanese"},   {"ko", "Korean"},     {"es", "Spanish"},   {"ru", "Russian"},       {"fr", "French"},
        {"de", "German"},     {"da", "Danish"},     {"en", "English"},   {"pl", "Polish"},        {"fi", "Finnish"},
        {"nb", "Norwegian"},  {"nn", "Norwegian"},  {"no", "Norwegian"}, {"pt", "Portuguese"},    {"sv", "Swedish"},
        {"th", "Thai"},       {"tr", "Turkish"},    {"it", "Italian"},   {"id", "Indonesian"},    {"vi", "Vietnamese"},
        {"uk", "Ukrainian"},  {"ar", "Arabic"},     {"nl", "Dutch"},     {"af", "Afrikaans"},     {"eu", "Basque"},
        {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"ca", "Catalan"},   {"cs", "Czech"},         {"et", "Estonian"},
        {"fo", "Faroese"},    {"el", "Greek"},      {"he", "Hebrew"},    {"is", "Icelandic"},     {"hu", "Hungarian"},
        {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"ro", "Romanian"},  {"sr", "SerboCroatian"}, {"sk", "Slovak"},
        {"sl", "Slovenian"}};
    auto it = names.find(lang);
    return it == names.end() ? "Unknown" : it->second;
}

std::string Platform::systemLanguage() {
    if (override_()) return *override_();
    if (localeSource_()) {
        for (const std::string& code : localeSource_()()) {
            std::string name = languageFromLocale(code);
            // A language without a name is passed over for the next preferred one; if none has a
            // name, the environment is asked.
            if (name != "Unknown") return name;
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        const char* v = std::getenv(var);
        if (!v || !*v) continue;
        std::string s = v;
        if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) continue;
        if (std::string(var) == "LANGUAGE") s = s.substr(0, s.find(':'));
        // The first usable variable decides, even when its language has no name.
        return languageFromLocale(s);
    }
    return "Unknown";
}

}  // namespace dt
