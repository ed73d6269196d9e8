/*
 * Gives the menu buttons their common steps: opening a pop-up, playing the click, opening a link
 * behind the kid lock and starting the ad caches. The helpers hold no state and fetch the managers
 * on each call, mostly tolerating one that is absent.
 */
#include "game/menus/popups.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/resources.h"
#include "engine/ui/widgets.h"
#include "game/ads/mgr_data.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/core/ui_roots.h"

namespace menus {

dt::GameObject* OpenPopup(const char* who, const std::string& name) {
    MgrResource* res = App::GetMgrResource();
    auto t = res ? res->Load<const dt::Template>(name, ResourceRoot::Root) : nullptr;
    if (!t) {
        dt::Log::warning(std::string(who) + ": no template \"" + name + "\"");
        return nullptr;
    }
    dt::GameObject* root = SceneUIRoot();
    if (!root) {
        dt::Log::warning(std::string(who) + ": the scene has no UI root for \"" + name + "\"");
        return nullptr;
    }
    dt::GameObject* page = MgrPrefab::OpenOnce(root, *t);
    // A null from OpenOnce() is passed on without a log line, and nothing is pushed.
    if (!page) return nullptr;
    if (QuitApp* q = QuitApp::Find()) q->AddView(page);
    return page;
}

bool IsChinese() {
    MgrLanguage* l = App::GetMgrLanguage();
    // Without a language manager the answer is false.
    return l && l->CurrentLanguage() == LanguageType::Chinese;
}

void PlayClick() {
    if (MgrAudio* a = App::GetMgrAudio()) a->MultPlayAudio("button_press", 1.0f, 1.0f, false);
}

bool KidLockOn() {
    App* app = App::GetInstance();
    return app && app->_UseKidLock;
}

void OpenLink(const std::string& url) {
    if (!KidLockOn()) {
        dt::Platform::openUrl(url);
        return;
    }
    // The address is captured by value because the lock runs this after OpenLink() has returned.
    // Without a prefab manager the link stays closed.
    if (MgrPrefab* prefab = App::GetMgrPrefab()) prefab->ShowNumLock([url] { dt::Platform::openUrl(url); });
}

void StartAdCaches() {
    if (MgrData* d = App::GetMgrData()) {
        // Requests are allowed before either cache refresh starts.
        d->AllowRequests();
        d->StartCacheAd();
        d->StartCacheAiAd();
    }
}

}  // namespace menus
