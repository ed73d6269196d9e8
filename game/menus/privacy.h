// Privacy: the menu button that opens the in-app privacy text, the text pop-up itself, and the
// first-run consent dialog of the HuaWeiFree build.
//
// PrivacyView holds the game (time scale 0) while it asks; its own waits after that run in real
// time. The consent is the stored key "PrivacyView" ("true" once agreed, absent otherwise). In
// the HuaWeiFree build it is what starts the ad cache, and only once the user agreed (or never
// had to be asked); in every other build it does nothing at all. Every delayed step is bound to
// its component: nothing runs once it is gone.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "game/core/privacy_consent.h"
#include "game/menus/page_button.h"

// The privacy button: the variant of the current language is shown and is what the user taps.
class PrivacyButton : public PageButton {
    DT_COMPONENT(PrivacyButton, PageButton)
public:
    static void describe(dt::TypeBuilder<PrivacyButton>&) {}

    static constexpr const char* kPageChinese = "privacy_chinese";
    static constexpr const char* kPageEnglish = "privacy_english";

    // The pop-up made from template `name`, or null (logged). Its policy link is set to the
    // build's privacy page (ParentInterface::PrivacyUrl) when the build has one.
    static dt::GameObject* OpenPage(const std::string& name);

protected:
    void start() override;
    std::string PageName(bool chinese) const override { return chinese ? kPageChinese : kPageEnglish; }
    dt::GameObject* Open(const std::string& page) override { return OpenPage(page); }
    dt::Vec3 WideScreenPlace() const override { return {-225, -49, 0}; }
};

class PrivacyPolicy : public dt::Component {
    DT_COMPONENT(PrivacyPolicy, dt::Component)
public:
    static void describe(dt::TypeBuilder<PrivacyPolicy>& b);

    dt::Weak<dt::GameObject> _CloseButton, _Mask;
    dt::Weak<dt::GameObject> _UrlButton;  // may be missing
    std::string _Url;                     // the full text on the web

    void OnCloseClick(dt::GameObject* = nullptr);
    void OnMaskClick(dt::GameObject* = nullptr);
    // Only a touch-down counts; with the kid lock on the number lock stands before the page.
    void OnUrlPress(dt::GameObject* button, bool pressed);

protected:
    void start() override;

private:
    void close();
};

class PrivacyView : public dt::Component {
    DT_COMPONENT(PrivacyView, dt::Component)
public:
    static void describe(dt::TypeBuilder<PrivacyView>& b);

    static constexpr const char* kKey = PrivacyConsent::kKey;
    // Wait before the dialog is considered on a device that is asked, seconds of game time.
    static constexpr float kChineseWait = 3.0f;

    dt::Weak<dt::GameObject> _View;  // the dialog's root, hidden until needed
    dt::Weak<dt::GameObject> _Agree, _Refuse, _Url;
    std::vector<dt::Weak<dt::GameObject>> _ChildUrl;
    std::string m_url, m_ChildUrl;

    // The stored consent (PrivacyConsent).
    static bool HasConsent();
    static void SetConsent(bool agreed);

    void ShowIfNeeded();
    void OnAgreeClick(dt::GameObject* = nullptr);
    void OnRefuseClick(dt::GameObject* = nullptr);
    void OnUrlClick(dt::GameObject* = nullptr);
    void OnChildUrlClick(dt::GameObject* = nullptr);
    void Close();
    void SkipDialog();

protected:
    void start() override;

private:
    int agreeClick_ = 0, refuseClick_ = 0;
};
