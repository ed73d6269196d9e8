/*
 * Sends players to the store's rating page, from a plain button (Rate) or from a prompt that
 * counts scene starts (CenterRate). The button answers each accepted tap at once or through the
 * number lock, then ignores taps for half a second. The prompt reads its stored count at start,
 * shows itself when the count is high enough, and stores the count plus one either way. Its
 * buttons are wired a second later, and both answers overwrite the count with a negative one,
 * which sets the distance to the next showing.
 */
#include "game/menus/rate.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/prefs.h"
#include "engine/core/type_builder.h"
#include "engine/ui/event_listener.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/menus/popups.h"

DT_DEFINE_COMPONENT(Rate)
DT_DEFINE_COMPONENT(CenterRate)

namespace {
// Lets callers pass fields that were not set or whose object is gone; those are skipped.
void setActive(const dt::Weak<dt::GameObject>& g, bool on) {
    if (auto* o = g.get()) o->setActive(on);
}
}  // namespace

// ---- Rate ----

void Rate::describe(dt::TypeBuilder<Rate>& b) {
    b.field("OK", &Rate::OK).field("_Chinese", &Rate::_Chinese).field("_English", &Rate::_English);
}

int Rate::RateInterval() { return dt::Prefs::getInt(kKey, 0); }
void Rate::SetRateInterval(int value) { dt::Prefs::setInt(kKey, value); }

void Rate::start() {
    Detection::IfWideScreen([this] { PlaceForWideScreen(); });
    // Both variants are switched off first, so one at most shows whatever state the scene was
    // saved in.
    setActive(_Chinese, false);
    setActive(_English, false);
    setActive(menus::IsChinese() ? _Chinese : _English, true);
    if (auto* l = dt::UIEventListener::Get(OK.get())) l->addClick(this, [this](dt::GameObject* g) { OnOkClick(g); });
}

void Rate::PlaceForWideScreen() {
    if (auto* ok = OK.get()) ok->transform().setLocalPosition({-325, -49, 0});
}

void Rate::OnOkClick(dt::GameObject*) {
    menus::PlayClick();
    MgrTool* tool = App::GetMgrTool();
    if (tool) tool->BounceBig(OK.get(), 0, false);
    // The click sound and bounce come before this test, so every tap gets feedback but only a
    // ready button opens something. With taps at 0, 0.3 and 0.6 s, the first and third go on to
    // the link or lock, and the second only bounces.
    if (!ready_) return;
    ready_ = false;
    if (tool) {
        dt::Weak<Rate> me(this);
        tool->DelayCall(this, 0.5f, [me] {
            if (auto* r = me.get()) r->SetReady();
        });
    }
    // OpenRateUrl is static and uses nothing of this object, so the lock can call it even after
    // the button is gone. CenterRate needs a weak pointer at the same place.
    if (menus::KidLockOn()) {
        if (MgrPrefab* prefab = App::GetMgrPrefab()) prefab->ShowNumLock(&Rate::OpenRateUrl);
    } else {
        OpenRateUrl();
    }
}

void Rate::OpenRateUrl() {
    App* app = App::GetInstance();
    if (!app) return;
    const std::string& url = app->RateUrl();
    if (!url.empty()) dt::Platform::openUrl(url);
}

// ---- CenterRate ----

void CenterRate::describe(dt::TypeBuilder<CenterRate>& b) {
    b.field("_All", &CenterRate::_All)
        .field("_OK", &CenterRate::_OK)
        .field("_Late", &CenterRate::_Late)
        .field("_Platforms", &CenterRate::_Platforms)
        .field("_Chinese", &CenterRate::_Chinese)
        .field("_ChineseTr", &CenterRate::_ChineseTr)
        .field("_English", &CenterRate::_English)
        .field("_Num", &CenterRate::_Num);
}

int CenterRate::CenterRateInterval() { return dt::Prefs::getInt(kKey, 0); }
void CenterRate::SetCenterRateInterval(int value) { dt::Prefs::setInt(kKey, value); }

// Hides the prompt before anything can return, so it stays hidden in the channels that leave
// early, and their count is not touched. The count is compared first and raised afterwards: with
// nothing stored and _Num at 2, three starts read 0, 1 and 2, and the fourth reads 3 and shows the
// prompt.
void CenterRate::start() {
    setActive(_All, false);
    App* app = App::GetInstance();
    if (!app) return;
    const ExportType ch = app->_ExportType;
    if (ch == ExportType::GoogleFree || ch == ExportType::GooglePaid || ch == ExportType::ApplePay) return;
    ShowPlatform();
    int count = CenterRateInterval();
    App::Log("CenterRateInterval: " + std::to_string(count));
    if (count < kAfterAnswer || count > kMaxCount) {
        // For example, a stored -20 is read as -7, and this start then stores -6, so bad data is
        // repaired by the normal write below.
        const int read = std::clamp(count, kAfterAnswer, kMaxCount);
        dt::Log::warning(std::string("CenterRate: the stored \"") + kKey + "\" " + std::to_string(count) +
                         " is outside " + std::to_string(kAfterAnswer) + ".." + std::to_string(kMaxCount) +
                         "; read as " + std::to_string(read));
        count = read;
    }
    if (count > _Num) {
        setActive(_All, true);
        MgrLanguage* lang = App::GetMgrLanguage();
        const LanguageType t = lang ? lang->CurrentLanguage() : LanguageType::English;
        auto& texts = t == LanguageType::Chinese              ? _Chinese
                      : t == LanguageType::ChineseTraditional ? _ChineseTr
                                                              : _English;
        for (auto& g : texts) setActive(g, true);
        // A pop-up like the others: the back key closes it (the count stays as stored).
        if (QuitApp* q = QuitApp::Find()) q->AddView(gameObject());
        if (MgrTool* tool = App::GetMgrTool()) {
            dt::Weak<CenterRate> me(this);
            // The prompt is visible for a second before its buttons answer, so a tap already under
            // way when it appears does not count as an answer.
            tool->DelayCall(this, 1.0f, [me] {
                if (auto* c = me.get()) c->WireButtons();
            });
        }
    }
    // Runs whether or not the prompt was shown. If it is closed without an answer at count 3, 4
    // stays stored and the next start shows it again. Taking the minimum before adding keeps the
    // result within kMaxCount: 1000000 becomes 999999 and then 1000000 again.
    SetCenterRateInterval(std::min(count, kMaxCount - 1) + 1);
}

void CenterRate::ShowPlatform() {
    App* app = App::GetInstance();
    if (!app) return;
    // The badge number is an index into _Platforms. A channel without a badge keeps -1, which
    // matches no index, so the first three entries are all switched off.
    int badge = -1;
    switch (app->_ExportType) {
        case ExportType::GoogleFree:
        case ExportType::GooglePaid: badge = 0; break;
        case ExportType::AmazonFree:
        case ExportType::AmazonPaid: badge = 1; break;
        case ExportType::HuaWeiFree:
        case ExportType::HuaWeiPaid: badge = 2; break;
        default: break;
    }
    for (int i = 0; i < static_cast<int>(_Platforms.size()) && i < 3; ++i) setActive(_Platforms[i], i == badge);
}

void CenterRate::WireButtons() {
    if (auto* l = dt::UIEventListener::Get(_OK.get())) l->addClick(this, [this](dt::GameObject* g) { OnOkClick(g); });
    if (auto* l = dt::UIEventListener::Get(_Late.get()))
        l->addClick(this, [this](dt::GameObject* g) { OnLateClick(g); });
}

void CenterRate::OnOkClick(dt::GameObject*) {
    if (!menus::KidLockOn()) {
        RateAndClose();
        return;
    }
    if (MgrPrefab* prefab = App::GetMgrPrefab()) {
        dt::Weak<CenterRate> me(this);
        // The prompt may be closed while the lock is up, hence the weak pointer. Until the lock
        // calls back, nothing is stored and the prompt stays.
        prefab->ShowNumLock([me] {
            if (auto* c = me.get()) c->RateAndClose();
        });
    }
}

void CenterRate::RateAndClose() {
    App* app = App::GetInstance();
    if (app && app->_ExportType != ExportType::ApplePay) {
        const std::string& url = app->RateUrl();
        if (!url.empty()) dt::Platform::openUrl(url);
    }
    // Stored even when no page could be opened, so the prompt does not return at once. From -7,
    // ten starts read -7 to 2 without showing it, and the eleventh reads 3.
    SetCenterRateInterval(kAfterAnswer);
    dt::destroy(gameObject());
}

// Resets the count just as a rating does; the only difference is that no page is opened.
void CenterRate::OnLateClick(dt::GameObject*) {
    SetCenterRateInterval(kAfterAnswer);
    dt::destroy(gameObject());
}
