// The stored privacy consent of the first-run dialog: the stored key "PrivacyView", "true" once
// the parent agreed, absent otherwise. The dialog (PrivacyView, in the menus) writes it; the ad
// cache reads it, since the build that asks holds every ad request until the consent step has
// passed. Main thread only.
#pragma once

struct PrivacyConsent {
    static constexpr const char* kKey = "PrivacyView";

    static bool Has();
    // Agreeing stores "true"; refusing removes the key.
    static void Set(bool agreed);
};
