/*
 * Keeps the consent in the stored preferences and decides whether this build has to ask for it.
 */
#include "game/core/privacy_consent.h"

#include "engine/core/platform.h"
#include "engine/core/prefs.h"
#include "game/core/app.h"
#include "game/core/mgr_language.h"

// Only the key's presence counts; its value is not read, which is why refusing must delete the
// key.
bool PrivacyConsent::Has() { return dt::Prefs::hasKey(kKey); }

void PrivacyConsent::Set(bool agreed) {
    if (agreed)
        dt::Prefs::setString(kKey, "true");
    else
        dt::Prefs::deleteKey(kKey);
}

bool PrivacyConsent::Required() {
    App* app = App::GetInstance();
    if (!app || app->_ExportType != ExportType::HuaWeiFree) return false;
    const std::string device = dt::Platform::systemLanguage();
    if (device == "Chinese" || device == "ChineseSimplified" || device == "ChineseTraditional") return true;
    MgrLanguage* lang = App::GetMgrLanguage();
    // Without a language manager English is assumed, so the device language alone decides.
    const LanguageType shown = lang ? lang->CurrentLanguage() : LanguageType::English;
    return shown == LanguageType::Chinese || shown == LanguageType::ChineseTraditional;
}
