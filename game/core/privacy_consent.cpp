#include "game/core/privacy_consent.h"

#include "engine/core/prefs.h"

bool PrivacyConsent::Has() { return dt::Prefs::hasKey(kKey); }

void PrivacyConsent::Set(bool agreed) {
    if (agreed)
        dt::Prefs::setString(kKey, "true");
    else
        dt::Prefs::deleteKey(kKey);
}
