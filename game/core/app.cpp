#include "game/core/app.h"

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/platform.h"
#include "engine/core/prefs.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "game/core/managers.h"
#include "game/core/mgr_language.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(App)
DT_DEFINE_COMPONENT(MgrScene)

bool App::FirstRun = false;
App::Platform App::CurrentPlatform = App::Platform::Desktop;

namespace {
// Class-wide slots. Handles: a destroyed manager reads as missing.
dt::Weak<App> s_instance;
dt::Weak<MgrTool> s_tool;
dt::Weak<MgrLanguage> s_language;
dt::Weak<MgrResource> s_resource;
dt::Weak<MgrBundle> s_bundle;
dt::Weak<MgrAudio> s_audio;
dt::Weak<MgrPrefab> s_prefab;
dt::Weak<MgrLevel> s_level;
dt::Weak<MgrScene> s_scene;
App::AdsLayer s_ads;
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

void App::InstallAdsLayer(const AdsLayer& layer) { s_ads = layer; }

App::BuildOverrides& App::Overrides() {
    static BuildOverrides o;
    return o;
}

App* App::GetInstance() {
    if (App* a = s_instance.get()) return a;
    auto tpl = dt::Resources::loadTemplate("Prefabs/App");
    if (!tpl) {
        dt::Log::error("App: no template \"Prefabs/App\" in the resource folders");
        return nullptr;
    }
    // Apply the executable's overrides to a copy of the template before its start-up runs.
    dt::Template t = *tpl;
    const BuildOverrides& o = Overrides();
    for (auto& c : t.root["components"]) {
        if (c.value("type", "") != "App") continue;
        auto& f = c["fields"];
        if (o.exportType) dt::FieldCodec<ExportType>::write(*o.exportType, f["_ExportType"]);
        if (o.exportModel) dt::FieldCodec<ExportModel>::write(*o.exportModel, f["_ExportModel"]);
        if (o.assetType) dt::FieldCodec<AssetType>::write(*o.assetType, f["_AssetType"]);
        if (o.useKidLock) f["_UseKidLock"] = *o.useKidLock;
    }
    dt::GameObject* g = dt::instantiate(t);
    if (!g) return nullptr;
    g->setName("App");
    if (!s_instance.get()) {
        dt::Log::error("App: the template \"Prefabs/App\" holds no App component");
        return nullptr;
    }
    return s_instance.get();
}

bool App::CheckInstance() { return GetInstance() != nullptr; }

MgrTool* App::GetMgrTool() { return CheckInstance(), s_tool.get(); }
MgrData* App::GetMgrData() { return CheckInstance(), s_ads.data ? s_ads.data() : nullptr; }
MgrActivities* App::GetMgrActivities() { return CheckInstance(), s_ads.activities ? s_ads.activities() : nullptr; }
MgrLanguage* App::GetMgrLanguage() { return CheckInstance(), s_language.get(); }
MgrResource* App::GetMgrResource() { return CheckInstance(), s_resource.get(); }
MgrBundle* App::GetMgrBundle() { return CheckInstance(), s_bundle.get(); }
MgrAudio* App::GetMgrAudio() { return CheckInstance(), s_audio.get(); }
MgrPrefab* App::GetMgrPrefab() { return CheckInstance(), s_prefab.get(); }
MgrLevel* App::GetMgrLevel() { return CheckInstance(), s_level.get(); }

MgrScene* App::GetMgrScene() {
    if (MgrScene* s = s_scene.get()) return s;
    dt::GameObject* g = dt::GameObject::create("MgrScene");
    g->addComponent<MgrScene>();  // registers itself on creation
    return s_scene.get();
}

void App::SetMgrScene(MgrScene* scene) {
    if (!scene) {
        LogError("MgrScene Error!");
        return;
    }
    CheckInstance();
    s_scene = scene;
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
    if (App* other = s_instance.get(); other && other != this) {
        dt::Log::warning("App: a second application object was created; it removes itself");
        gameObject()->setActive(false);  // its children never start
        dt::destroy(gameObject());
        return;
    }
    s_instance = this;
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
    dt::GameObject* self = gameObject();
    if (dt::Transform* l = self->transform().find("MgrLanguage"))
        s_language = l->gameObject().getComponent<MgrLanguage>();
    else
        dt::Log::error("App: the template has no child \"MgrLanguage\"");
    s_tool = GetOrCreateManager<MgrTool>(self);
    s_resource = GetOrCreateManager<MgrResource>(self);
    s_bundle = GetOrCreateManager<MgrBundle>(self);
    s_audio = GetOrCreateManager<MgrAudio>(self);
    s_prefab = GetOrCreateManager<MgrPrefab>(self);
    s_level = GetOrCreateManager<MgrLevel>(self);
    if (s_ads.initManagers) s_ads.initManagers(*this);
    // After every scene load the touch gestures are switched back on.
    dt::Engine::current().scenes().onSceneLoaded(dt::Weak<dt::Object>(this), [](dt::Scene&) {
        if (MgrTool* t = s_tool.get()) t->EnableGestures(true);
    });
}

void App::SetFrameRate() {
    if (CurrentPlatform == Platform::Android || CurrentPlatform == Platform::IPhone) dt::Time::setTargetFrameRate(60);
}

void App::CheckFirstRun() {
    // Only the presence of the key counts. Setting it writes the stored settings at once.
    if (!dt::Prefs::hasKey("FirstRun")) {
        FirstRun = true;
        dt::Prefs::setString("FirstRun", "false");
    } else {
        FirstRun = false;
    }
}

void App::ApplyExportModel() {
    if (!_GestureController.empty()) {
        // The controller serves every scene, so it survives scene changes from its creation on.
        if (auto t = dt::Resources::loadTemplate(_GestureController.path)) {
            if (dt::GameObject* g = dt::instantiate(*t)) g->markSurviveSceneChange();
        } else
            dt::Log::error("App: no gesture controller template \"" + _GestureController.path + "\"");
    }
    MgrLanguage* lang = s_language.get();
    if (_ExportModel == ExportModel::Debug) {
        if (lang) {
            lang->type = MgrLanguage::LanguageSource::Player;
            // A language chosen for the run (--language) is where the console's choice starts.
            // A language the build lacks reads as English, as it does in the release model.
            if (dt::Platform::hasSystemLanguageOverride())
                lang->SetLanguage(lang->SystemLanguage().value_or(LanguageType::English));
        }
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
        if (lang) lang->type = MgrLanguage::LanguageSource::System;
        Log("<color=#DC00FFFF>Release Model !</color>");
        dt::Log::setEnabled(false);
    }
}

void App::start() {
    if (!registered_) return;
    if (s_ads.start) s_ads.start(*this);
}

void App::onDestroy() {
    if (s_instance.get() == this) s_instance.reset();
}

void MgrScene::awake() { App::SetMgrScene(this); }
