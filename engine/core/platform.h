// What the game may ask of the device it runs on.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dt {

class Platform {
public:
    // The device's language as a name: "Chinese", "ChineseSimplified", "ChineseTraditional",
    // "English", "German", "Italian", ... or "Unknown". In order: the override (the executable's
    // --language), the first known language of the window system's preferred locales (when a
    // backend installed a source), the user's locale settings (LC_ALL, LC_MESSAGES, LANG,
    // LANGUAGE).
    static std::string systemLanguage();
    static void setSystemLanguageOverride(std::optional<std::string> name);
    // True while an override is set: the language was chosen for this run, not by the device.
    static bool hasSystemLanguageOverride();
    // A backend's list of preferred locale codes, most preferred first ("zh_CN", "en"). An empty
    // function removes the source. The window-system input backend installs one.
    using LocaleSource = std::function<std::vector<std::string>()>;
    static void setPreferredLocaleSource(LocaleSource source);
    // Maps one locale code ("zh_CN.UTF-8", "zh-Hant", "it_IT") to the names above.
    static std::string languageFromLocale(const std::string& locale);

    // Opens a web page in the desktop's browser by starting its opener ("xdg-open <url>") as a
    // child process, without a shell. Only http:// and https:// addresses with no spaces or
    // control characters are opened; anything else (an empty string included) is logged and
    // refused. True when the opener was started (not whether a page appeared). Finished
    // openers are reaped by later calls.
    static bool openUrl(const std::string& url);
    // True for the addresses openUrl accepts.
    static bool isOpenableUrl(const std::string& url);
    // Replaces the opener that runs after the check (tests record the addresses); empty puts
    // the desktop's opener back.
    using UrlOpener = std::function<bool(const std::string&)>;
    static void setUrlOpener(UrlOpener opener);
};

}  // namespace dt
