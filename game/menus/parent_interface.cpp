/*
 * Opens the parents' page from its corner button and turns clicks on the page into web links or a
 * close. A click handler passes its button and a step to click(), which runs the step after a
 * short delay; link steps then go through link(), which may put the number lock in between. The
 * flag busy_ lets one click through at a time: it starts true, is cleared by a timer in start(),
 * set by click() and cleared again by the link steps. Addresses are put together only when an
 * opener runs, from the language and the export type.
 */
#include "game/menus/parent_interface.h"

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/core/ui_roots.h"

DT_DEFINE_COMPONENT(ParentButton)
DT_DEFINE_COMPONENT(ParentInterface)

namespace {

bool chinese() { return App::GetMgrLanguage()->CurrentLanguage() == LanguageType::Chinese; }

void clickSound() { App::GetMgrAudio()->MultPlayAudio("button_press", true, 1, 1); }

// The host setting must be bare and the path must not begin with a slash, since scheme and
// separator are added here. An empty host gives an empty string rather than a broken address, and
// open() turns that into a log line.
std::string site(bool china, bool https, const std::string& path) {
    App* app = App::GetInstance();
    const std::string& host = china ? app->_SiteHostChina : app->_SiteHost;
    if (host.empty()) return "";
    return (https ? "https://" : "http://") + host + "/" + path;
}

// The text in `what` only names the page in the warning.
void open(const std::string& url, const char* what) {
    if (url.empty()) {
        dt::Log::warning(std::string("ParentInterface: the build has no ") + what + " address");
        return;
    }
    dt::Platform::openUrl(url);
}

}  // namespace

// ---- ParentButton ----

void ParentButton::Clicked() {
    clickSound();
    OpenPage(kPage);
}

dt::GameObject* ParentButton::OpenPage(const std::string& name) {
    auto t = App::GetMgrResource()->Load<const dt::Template>(name, ResourceRoot::Root);
    if (!t) {
        dt::Log::warning("ParentButton: no template \"" + name + "\"");
        return nullptr;
    }
    dt::GameObject* root = SceneUIRoot();
    if (!root) {
        dt::Log::warning("ParentButton: the scene has no UI root for \"" + name + "\"");
        return nullptr;
    }
    dt::GameObject* page = MgrPrefab::OpenOnce(root, *t);
    // When OpenOnce() yields no page there is nothing to push, so the back-key stack stays as it
    // was.
    if (!page) return nullptr;
    if (QuitApp* q = QuitApp::Find()) q->AddView(page);
    return page;
}

// ---- ParentInterface ----

void ParentInterface::describe(dt::TypeBuilder<ParentInterface>& b) {
    b.field("_Title", &ParentInterface::_Title)
        .field("_Tag", &ParentInterface::_Tag)
        .field("_Rate", &ParentInterface::_Rate)
        .field("_ContactUs", &ParentInterface::_ContactUs)
        .field("_TermsOfUse", &ParentInterface::_TermsOfUse)
        .field("_PrivacyPolicy", &ParentInterface::_PrivacyPolicy)
        .field("_ReportComplain", &ParentInterface::_ReportComplain)
        .field("_Close", &ParentInterface::_Close)
        .field("_emailIcon", &ParentInterface::_emailIcon);
}

void ParentInterface::start() {
    MgrTool* tool = App::GetMgrTool();
    tool->DisableGestures(true);
    if (auto* c = _Close.get()) {
        // This is the normal place; on a wide screen the callback moves the button further in,
        // from x = 113 to 215. It holds a weak reference, so it does nothing if the button is gone
        // by then.
        c->transform().setLocalPosition({113, -113, 0});
        dt::Weak<dt::GameObject> close(c);
        Detection::IfWideScreen([close] {
            if (auto* g = close.get()) g->transform().setLocalPosition({215, -113, 0});
        });
    }
    dt::Weak<ParentInterface> me(this);
    // Until this fires busy_ is still true from construction, so taps in the first half second
    // after opening are ignored, the close button included.
    tool->DelayCall(
        this, 0.5f,
        [me] {
            if (auto* p = me.get()) p->busy_ = false;
        },
        true);

    const bool cn = chinese();
    if (auto* e = _emailIcon.get()) e->transform().setLocalPosition(cn ? dt::Vec3{-134, 10, 0} : dt::Vec3{-200, 10, 0});
    ShowLanguage(cn ? "CN" : "EN");

    // Binds a member function to a button; a button without a listener is skipped, so a page
    // template may leave some out.
    auto onClick = [this](const dt::Weak<dt::GameObject>& button, void (ParentInterface::*handler)(dt::GameObject*)) {
        if (auto* l = dt::UIEventListener::Get(button.get()))
            l->addClick(this, [this, handler](dt::GameObject* b) { (this->*handler)(b); });
    };
    onClick(_Rate, &ParentInterface::OnRateClick);
    onClick(_ContactUs, &ParentInterface::OnContactClick);
    onClick(_TermsOfUse, &ParentInterface::OnTermsClick);
    onClick(_PrivacyPolicy, &ParentInterface::OnPrivacyClick);
    onClick(_Close, &ParentInterface::OnCloseClick);

    dt::GameObject* complain = _ReportComplain.get();
    // Only this channel in Chinese shows the complaint button. Terms and privacy move to x = -487
    // and -38 to make room for it at 440, keeping their own height. Its click handler is attached
    // here alone, and in other builds the button is switched off.
    if (complain && cn && App::GetInstance()->_ExportType == ExportType::HuaWeiFree) {
        complain->setActive(true);
        auto setX = [](const dt::Weak<dt::GameObject>& g, float x) {
            if (auto* o = g.get()) {
                dt::Vec3 p = o->transform().localPosition();
                o->transform().setLocalPosition({x, p.y, p.z});
            }
        };
        setX(_TermsOfUse, -487);
        setX(_PrivacyPolicy, -38);
        complain->transform().setLocalPosition({440, -627, 0});
        onClick(_ReportComplain, &ParentInterface::OnComplainClick);
    } else if (complain) {
        complain->setActive(false);
    }
}

// Labels are only switched on, never off. The template must therefore keep both language children
// inactive, and a second call with the other name would show both at once.
void ParentInterface::ShowLanguage(const std::string& childName) {
    // The complaint button's labels too: it is shown only in Chinese, but a label that stays
    // off would leave it blank.
    for (auto* w : {&_Title, &_Tag, &_Rate, &_ContactUs, &_TermsOfUse, &_PrivacyPolicy, &_ReportComplain})
        if (auto* g = w->get())
            if (auto* child = g->transform().find(childName)) child->gameObject().setActive(true);
}

// The flag goes up before the delay starts, so a second tap 0.3 s into a 0.6 s wait is dropped,
// whichever button it hits. A step that leaves the page open has to clear busy_ itself, or the
// page would stop taking clicks.
void ParentInterface::click(dt::GameObject* button, float delay, Step step) {
    if (busy_) return;
    busy_ = true;
    MgrTool* tool = App::GetMgrTool();
    dt::Weak<ParentInterface> me(this);
    tool->DelayCall(
        this, delay,
        [me, step] {
            if (auto* p = me.get()) (p->*step)();
        },
        true);
    clickSound();
    tool->Bounce(button, 0, true);
}

void ParentInterface::OnRateClick(dt::GameObject*) { click(_Rate.get(), 0.6f, &ParentInterface::RateLink); }
void ParentInterface::OnContactClick(dt::GameObject*) { click(_ContactUs.get(), 0.6f, &ParentInterface::ContactLink); }
void ParentInterface::OnTermsClick(dt::GameObject*) { click(_TermsOfUse.get(), 0.6f, &ParentInterface::TermsLink); }
void ParentInterface::OnPrivacyClick(dt::GameObject*) {
    click(_PrivacyPolicy.get(), 0.6f, &ParentInterface::PrivacyLink);
}
void ParentInterface::OnCloseClick(dt::GameObject*) { click(_Close.get(), 0.5f, &ParentInterface::Close); }
void ParentInterface::OnComplainClick(dt::GameObject*) {
    click(_ReportComplain.get(), 0.6f, &ParentInterface::ComplainLink);
}

// The openers are static functions without a page pointer, so the lock can call one even after
// this page was destroyed. With the lock on, this returns once the lock was asked for, not once it
// is solved, and the calling step frees the page's buttons right away.
void ParentInterface::link(void (*opener)()) {
    if (App::GetInstance()->_UseKidLock) {
        App::GetMgrPrefab()->ShowNumLock(opener);
    } else {
        opener();
    }
}

void ParentInterface::RateLink() {
    link(&OpenRateUrl);
    busy_ = false;
}
void ParentInterface::ContactLink() {
    link(&OpenContactUrl);
    busy_ = false;
}
void ParentInterface::TermsLink() {
    link(&OpenTermsUrl);
    busy_ = false;
}
void ParentInterface::PrivacyLink() {
    link(&OpenPrivacyUrl);
    busy_ = false;
}
void ParentInterface::ComplainLink() {
    busy_ = false;
    link(&OpenComplainUrl);
}

// busy_ stays true here on purpose of the order: the page is going, so no further click should
// start a step.
void ParentInterface::Close() {
    App::GetMgrTool()->EnableGestures(true);
    dt::destroy(gameObject());
}

// An export type without a case falls out of the switch and gives an empty string, as does a
// channel whose link setting is empty.
std::string ParentInterface::RateUrl() {
    App* app = App::GetInstance();
    switch (app->_ExportType) {
        case ExportType::GoogleFree: return app->_RateUrlGoogleFree;
        case ExportType::GooglePaid: return app->_RateUrlGooglePaid;
        case ExportType::AmazonFree: return app->_RateUrlAmazonFree;
        case ExportType::AmazonPaid: return app->_RateUrlAmazonPaid;
        case ExportType::HuaWeiFree: return app->_RateUrlHuaWeiFree;
        case ExportType::HuaWeiPaid: return app->_RateUrlHuaWeiPaid;
        case ExportType::ApplePay: return app->_RateUrlApplePay;
    }
    return "";
}

std::string ParentInterface::ContactUrl() { return site(chinese(), false, "contact/"); }
std::string ParentInterface::TermsUrl() { return site(chinese(), true, "terms/"); }
// Both HuaWei channels use their own page on the China host whatever the language is; the other
// channels pick the host by language.
std::string ParentInterface::PrivacyUrl() {
    App* app = App::GetInstance();
    if (app->_ExportType == ExportType::HuaWeiFree || app->_ExportType == ExportType::HuaWeiPaid)
        return site(true, true, "privacy-huawei");
    return site(chinese(), true, "privacy/");
}
// The China host is fixed because the button leading here is shown only in Chinese.
std::string ParentInterface::ComplainUrl() { return site(true, false, "contact/"); }

// Calls the platform directly instead of through open(), so a missing rating link passes without a
// warning.
void ParentInterface::OpenRateUrl() {
    // A channel outside the seven opens nothing.
    std::string url = RateUrl();
    if (!url.empty()) dt::Platform::openUrl(url);
}
void ParentInterface::OpenContactUrl() { open(ContactUrl(), "contact page"); }
void ParentInterface::OpenTermsUrl() { open(TermsUrl(), "terms page"); }
void ParentInterface::OpenPrivacyUrl() { open(PrivacyUrl(), "privacy page"); }
void ParentInterface::OpenComplainUrl() { open(ComplainUrl(), "complaint page"); }
