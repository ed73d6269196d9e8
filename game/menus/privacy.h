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

class PrivacyButton : public dt::Component {
    DT_COMPONENT(PrivacyButton, dt::Component)
public:
    static void describe(dt::TypeBuilder<PrivacyButton>& b);

    static constexpr const char* kPageChinese = "privacy_chinese";
    static constexpr const char* kPageEnglish = "privacy_english";

    dt::Weak<dt::GameObject> _OK;      // the graphic, moved on wide screens
    dt::Weak<dt::GameObject> _Center;  // the part that bounces on a click
    dt::Weak<dt::GameObject> _Chinese, _English;

    void OnButtonClick(dt::GameObject* = nullptr);
    // The pop-up made from template `name`, or null (logged).
    static dt::GameObject* OpenPage(const std::string& name);
    void PlaceForWideScreen();
    void SetReady() { ready_ = true; }
    bool Ready() const { return ready_; }

protected:
    void start() override;

private:
    bool ready_ = true;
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
    void OpenUrl();

protected:
    void start() override;

private:
    void close();
};

class PrivacyView : public dt::Component {
    DT_COMPONENT(PrivacyView, dt::Component)
public:
    static void describe(dt::TypeBuilder<PrivacyView>& b);

    static constexpr const char* kKey = "PrivacyView";
    // Waits before the dialog is considered, seconds of game time.
    static constexpr float kChineseWait = 3.0f;
    static constexpr float kOtherWait = 2.0f;

    dt::Weak<dt::GameObject> _View;  // the dialog's root, hidden until needed
    dt::Weak<dt::GameObject> _Agree, _Refuse, _Url;
    std::vector<dt::Weak<dt::GameObject>> _ChildUrl;
    std::string m_url, m_ChildUrl;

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
