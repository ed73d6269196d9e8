// The parents' corner button and the parents' page it opens.
//
// ParentButton sits in a screen corner; a click opens the page template "ParentInterface" under
// the scene's UI root and pushes it on the back-key stack. The page offers the rating, contact,
// terms, privacy and (Chinese HuaWeiFree builds) complaint links. Each link opens its web page
// in the system browser (dt::Platform::openUrl); with the build's kid lock on, the number lock
// stands before it and the page opens only after a right answer. Site hosts and rating links
// are build settings of the application object. The page switches the touch gestures off while
// it is open. Every delayed step is bound to its component: nothing runs once it is gone.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "game/menus/corner_button.h"

class ParentButton : public CornerButton {
    DT_COMPONENT(ParentButton, CornerButton)
public:
    static constexpr const char* kPage = "ParentInterface";

    // Creates the template `name` under the scene's UI root and pushes it on the back-key stack.
    // The page, or null (logged) when there is no such template or no UI root.
    static dt::GameObject* OpenPage(const std::string& name);

protected:
    void Clicked() override;
};

class ParentInterface : public dt::Component {
    DT_COMPONENT(ParentInterface, dt::Component)
public:
    static void describe(dt::TypeBuilder<ParentInterface>& b);

    dt::Weak<dt::GameObject> _Title, _Tag, _Rate, _ContactUs, _TermsOfUse, _PrivacyPolicy, _ReportComplain, _Close,
        _emailIcon;

    void OnRateClick(dt::GameObject* = nullptr);
    void OnContactClick(dt::GameObject* = nullptr);
    void OnTermsClick(dt::GameObject* = nullptr);
    void OnPrivacyClick(dt::GameObject* = nullptr);
    void OnCloseClick(dt::GameObject* = nullptr);
    void OnComplainClick(dt::GameObject* = nullptr);

    void RateLink();
    void ContactLink();
    void TermsLink();
    void PrivacyLink();
    void ComplainLink();
    void Close();

    // The page openers (pass actions of the number lock). Language and channel are read when
    // they run.
    static void OpenRateUrl();
    static void OpenContactUrl();
    static void OpenTermsUrl();
    static void OpenPrivacyUrl();
    static void OpenComplainUrl();
    // The addresses they open ("" when the build has none for its channel).
    static std::string RateUrl();
    static std::string ContactUrl();
    static std::string TermsUrl();
    static std::string PrivacyUrl();
    static std::string ComplainUrl();

    // Activates the child of that name under the title, tag and the four link buttons.
    void ShowLanguage(const std::string& childName);

    bool Busy() const { return busy_; }

protected:
    void start() override;

private:
    using Step = void (ParentInterface::*)();
    // The common click: ignored while busy; sets busy, plays the click, bounces the button and
    // runs the step after `delay` seconds of real time.
    void click(dt::GameObject* button, float delay, Step step);
    void link(void (*opener)());
    bool busy_ = true;
};
