// The stored privacy consent of the first-run dialog: the stored key "PrivacyView", "true" once
// the parent agreed, absent otherwise. The dialog (PrivacyView, in the menus) writes it; the ad
// cache reads it, since the build that asks holds every ad request until the consent step has
// passed. Main thread only.
//
// Who is asked: the HuaWeiFree build on a device whose language is any Chinese (simplified or
// traditional), or when the game shows Chinese. The device's language counts as it is, before
// the language manager falls back to English for a language the build lacks, so a
// traditional-Chinese device is asked even where the game shows English.
#pragma once

struct PrivacyConsent {
    static constexpr const char* kKey = "PrivacyView";

    static bool Has();
    // This build asks for the consent on this device (see above); when false, nothing waits
    // for it.
    static bool Required();
    // Agreeing stores "true"; refusing removes the key.
    static void Set(bool agreed);
};
