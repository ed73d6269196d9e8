#include "game/core/app.h"

#include <cassert>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "game/core/game_state.h"
#include "game/core/managers.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(App)
DT_DEFINE_COMPONENT(MgrScene)

namespace {
// The application object or a manager, which every caller may rely on: CheckInstance makes the
// object with all of them, so a missing one is a programmer error (asserted, naming the getter).
template <class T> T* required(const dt::Weak<T>& slot, [[maybe_unused]] const char* getter) {
    T* m = slot.get();
#ifndef NDEBUG
    if (!m) {
        std::fprintf(stderr, "%s: asked before App::CheckInstance made the application object and its managers\n",
                     getter);
        assert(false && "the application object or a manager was asked for while there was none");
    }
#endif
    return m;
}
}  // namespace

void App::describe(dt::TypeBuilder<App>& b) {
    b.field("_ExportType", &App::_ExportType)
        .field("_AssetType", &App::_AssetType)
        .field("_ExportModel", &App::_ExportModel)
        .field("_AppID", &App::_AppID)
        .field("_UseKidLock", &App::_UseKidLock)
        .field("_RateUrlGoogleFree", &App::_RateUrlGoogleFree)
        .field("_RateUrlGooglePaid", &App::_RateUrlGooglePaid)
        .field("_RateUrlAmazonFree", &App::_RateUrlAmazonFree)
        .field("_RateUrlAmazonPaid", &App::_RateUrlAmazonPaid)
        .field("_RateUrlHuaWeiFree", &App::_RateUrlHuaWeiFree)
        .field("_RateUrlHuaWeiPaid", &App::_RateUrlHuaWeiPaid)
        .field("_RateUrlApplePay", &App::_RateUrlApplePay)
        .field("_GestureController", &App::_GestureController)
        .field("_DebugConsole", &App::_DebugConsole)
        .field("_AdHostGoogle", &App::_AdHostGoogle)
        .field("_AdHostAmazon", &App::_AdHostAmazon)
        .field("_AdHostHuaWei", &App::_AdHostHuaWei)
        .field("_AdHostAppleChina", &App::_AdHostAppleChina)
        .field("_AdHostApple", &App::_AdHostApple)
        .field("_SiteHost", &App::_SiteHost)
        .field("_SiteHostChina", &App::_SiteHostChina)
        .field("_UseLogoScene", &App::_UseLogoScene);
}

App::BuildOverrides& App::Overrides() { return GameState::current().overrides; }

App::Platform& App::CurrentPlatform() { return GameState::current().platform; }

bool App::FirstRun() { return GameState::current().firstRun; }

App* App::GetInstance() { return required(GameState::current().app, "App::GetInstance"); }

bool App::CheckInstance() {
    GameState& state = GameState::current();
    if (state.app) return true;
    auto tpl = dt::Resources::loadTemplate("Prefabs/App");
    if (!tpl) {
        dt::Log::error("App: no template \"Prefabs/App\" in the resource folders");
        return false;
    }
    // Apply the host's overrides to a copy of the template before its start-up runs.
    dt::Template t = *tpl;
    const BuildOverrides& o = state.overrides;
    for (auto& c : t.root["components"]) {
        if (c.value("type", "") != "App") continue;
        auto& f = c["fields"];
        if (o.exportType) dt::FieldCodec<ExportType>::write(*o.exportType, f["_ExportType"]);
        if (o.exportModel) dt::FieldCodec<ExportModel>::write(*o.exportModel, f["_ExportModel"]);
        if (o.assetType) dt::FieldCodec<AssetType>::write(*o.assetType, f["_AssetType"]);
        if (o.useKidLock) f["_UseKidLock"] = *o.useKidLock;
    }
    dt::GameObject* g = dt::instantiate(t);
    if (!g) return false;
    g->setName("App");
    if (!state.app) {
        dt::Log::error("App: the template \"Prefabs/App\" holds no App component");
        return false;
    }
    return true;
}

MgrTool* App::GetMgrTool() { return required(GameState::current().tool, "App::GetMgrTool"); }
MgrData* App::GetMgrData() {
    const AdsLayer& ads = GameState::current().ads;
    return ads.data ? ads.data() : nullptr;
}
MgrActivities* App::GetMgrActivities() {
    const AdsLayer& ads = GameState::current().ads;
    return ads.activities ? ads.activities() : nullptr;
}
MgrLanguage* App::GetMgrLanguage() { return required(GameState::current().language, "App::GetMgrLanguage"); }
MgrResource* App::GetMgrResource() { return required(GameState::current().resource, "App::GetMgrResource"); }
MgrBundle* App::GetMgrBundle() { return required(GameState::current().bundle, "App::GetMgrBundle"); }
MgrAudio* App::GetMgrAudio() { return required(GameState::current().audio, "App::GetMgrAudio"); }
MgrPrefab* App::GetMgrPrefab() { return required(GameState::current().prefab, "App::GetMgrPrefab"); }
MgrLevel* App::GetMgrLevel() { return required(GameState::current().level, "App::GetMgrLevel"); }

MgrScene* App::GetMgrScene() {
    GameState& state = GameState::current();
    if (MgrScene* s = state.scene.get()) return s;
    dt::GameObject* g = dt::GameObject::create("MgrScene");
    g->addComponent<MgrScene>();  // registers itself on creation
    return state.scene.get();
}

void App::SetMgrScene(MgrScene* scene) {
    if (!scene) {
        LogError("MgrScene Error!");
        return;
    }
    CheckInstance();
    GameState::current().scene = scene;
}

void App::Log(const std::string& m) { dt::Log::info(m); }
void App::LogWarning(const std::string& m) { dt::Log::warning(m); }
void App::LogError(const std::string& m) { dt::Log::error(m); }

const std::string& App::RateUrl() const {
    switch (_ExportType) {
        case ExportType::GoogleFree: return _RateUrlGoogleFree;
        case ExportType::GooglePaid: return _RateUrlGooglePaid;
        case ExportType::AmazonFree: return _RateUrlAmazonFree;
        case ExportType::AmazonPaid: return _RateUrlAmazonPaid;
        case ExportType::HuaWeiFree: return _RateUrlHuaWeiFree;
        case ExportType::HuaWeiPaid: return _RateUrlHuaWeiPaid;
        case ExportType::ApplePay: return _RateUrlApplePay;
    }
    static const std::string none;
    return none;
}

void App::awake() {
    // Only the first application object registers. A second one (placed in a scene while
    // another lives) removes itself and leaves the registered one and its managers alone.
    GameState& state = GameState::current();
    if (App* other = state.app.get(); other && other != this) {
        dt::Log::warning("App: a second application object was created; it removes itself");
        gameObject()->setActive(false);  // its children never start
        dt::destroy(gameObject());
        return;
    }
    state.app = this;
    registered_ = true;
    // The object and the managers it carries live for the whole run.
    gameObject()->markSurviveSceneChange();
    InitManagers();
    // Phones run at 60 frames a second; the first run on the device is noted; the build model
    // brings the developer console and switches the log on or off.
    SetFrameRate();
    CheckFirstRun();
    ApplyExportModel();
    // Reaches the log in the Debug model only: the Release model has just switched it off.
    Log("<color=#ff0000>RELEASE</color>");
}

void App::InitManagers() {
    GameState& state = GameState::current();
    dt::GameObject* self = gameObject();
    if (dt::Transform* l = self->transform().find("MgrLanguage"))
        state.language = l->gameObject().getComponent<MgrLanguage>();
    else
        dt::Log::error("App: the template has no child \"MgrLanguage\"");
    state.tool = GetOrCreateManager<MgrTool>(self);
    state.resource = GetOrCreateManager<MgrResource>(self);
    state.bundle = GetOrCreateManager<MgrBundle>(self);
    state.audio = GetOrCreateManager<MgrAudio>(self);
    state.prefab = GetOrCreateManager<MgrPrefab>(self);
    state.level = GetOrCreateManager<MgrLevel>(self);
    if (state.ads.initManagers) state.ads.initManagers(*this);
    // After every scene load the touch gestures are switched back on.
    dt::Engine::current().scenes().onSceneLoaded(dt::Weak<dt::Object>(this),
                                                 [](dt::Scene&) { GetMgrTool()->EnableGestures(true); });
}

void App::SetFrameRate() {
    const Platform p = CurrentPlatform();
    if (p == Platform::Android || p == Platform::IPhone) dt::Time::setTargetFrameRate(60);
}

void App::CheckFirstRun() {
    // Only the presence of the key counts. Setting it writes the stored settings at once.
    bool& first = GameState::current().firstRun;
    first = !dt::Prefs::hasKey("FirstRun");
    if (first) dt::Prefs::setString("FirstRun", "false");
}

void App::ApplyExportModel() {
    if (!_GestureController.empty()) {
        // The controller serves every scene, so it survives scene changes from its creation on.
        if (auto t = dt::Resources::loadTemplate(_GestureController.path)) {
            if (dt::GameObject* g = dt::instantiate(*t)) g->markSurviveSceneChange();
        } else
            dt::Log::error("App: no gesture controller template \"" + _GestureController.path + "\"");
    }
    MgrLanguage& lang = *GetMgrLanguage();
    if (_ExportModel == ExportModel::Debug) {
        lang.type = MgrLanguage::LanguageSource::Player;
        // A language chosen for the run (--language) is where the console's choice starts. A
        // language the build lacks reads as English, as it does in the release model.
        if (dt::Platform::hasSystemLanguageOverride())
            lang.SetLanguage(lang.SystemLanguage().value_or(LanguageType::English));
        if (!_DebugConsole.empty()) {
            if (auto t = dt::Resources::loadTemplate(_DebugConsole.path)) {
                if (dt::GameObject* c = dt::instantiate(*t)) c->markSurviveSceneChange();
            } else {
                dt::Log::error("App: no developer console template \"" + _DebugConsole.path + "\"");
            }
        }
        Log("<color=#DC00FFFF>Test Model !</color>");
        dt::Log::setEnabled(true);
    } else {
        lang.type = MgrLanguage::LanguageSource::System;
        Log("<color=#DC00FFFF>Release Model !</color>");
        dt::Log::setEnabled(false);
    }
}

void App::start() {
    if (!registered_) return;
    if (const AdsLayer& ads = GameState::current().ads; ads.start) ads.start(*this);
}

void App::onDestroy() {
    if (GameState& state = GameState::current(); state.app.get() == this) state.app.reset();
}

void MgrScene::awake() { App::SetMgrScene(this); }
