// What the game may ask of the device it runs on.
#pragma once

#include <optional>
#include <string>

namespace dt {

class Platform {
public:
    // The device's language as a name: "Chinese", "ChineseSimplified", "ChineseTraditional",
    // "English", "German", "Italian", ... or "Unknown". Read from the user's locale settings
    // (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) unless overridden (the executable's --language).
    static std::string systemLanguage();
    static void setSystemLanguageOverride(std::optional<std::string> name);
    // Maps one locale code ("zh_CN.UTF-8", "zh-Hant", "it_IT") to the names above.
    static std::string languageFromLocale(const std::string& locale);
};

}  // namespace dt
