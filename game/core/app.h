// The application object and the base of the per-scene scripts.
//
// `App` lives on the object built from the template "Prefabs/App" and survives every scene
// change. It holds the build settings; the application object's handle, its managers and the
// rest of the game's run-wide state belong to the GameState engine module (game_state.h), one
// per engine, so a fresh engine is a fresh game.
//
// The application object is made in one place, CheckInstance: the creation step of the start-up
// scene's script (MgrScene, through SetMgrScene) calls it, and so do hosts and tests that start
// the game without a scene script. Every other component reaches a manager through the
// class-wide accessors below, which only read: they never make the application object. A
// manager asked for while there is none is a programmer error and asserts with a message;
// only the ads layer's two managers may read null (a host or test without that layer). Main
// thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

class MgrTool;
class MgrData;
class MgrActivities;
class MgrLanguage;
class MgrResource;
class MgrBundle;
class MgrAudio;
class MgrPrefab;
class MgrLevel;
class MgrScene;

// Store channel of the build.
enum class ExportType {
    GoogleFree = 0,
    GooglePaid = 1,
    AmazonFree = 2,
    AmazonPaid = 3,
    HuaWeiFree = 4,
    HuaWeiPaid = 5,
    ApplePay = 6
};
// Where scenes, templates and bundle sounds come from.
enum class AssetType { Resource = 0, Bundle = 1 };
// Build model.
enum class ExportModel { Release = 0, Debug = 1 };

DT_ENUM_NAMES(ExportType, {{"GoogleFree", ExportType::GoogleFree},
                           {"GooglePaid", ExportType::GooglePaid},
                           {"AmazonFree", ExportType::AmazonFree},
                           {"AmazonPaid", ExportType::AmazonPaid},
                           {"HuaWeiFree", ExportType::HuaWeiFree},
                           {"HuaWeiPaid", ExportType::HuaWeiPaid},
                           {"ApplePay", ExportType::ApplePay}})
DT_ENUM_NAMES(AssetType, {{"Resource", AssetType::Resource}, {"Bundle", AssetType::Bundle}})
DT_ENUM_NAMES(ExportModel, {{"Release", ExportModel::Release}, {"Debug", ExportModel::Debug}})

class App : public dt::Component {
    DT_COMPONENT(App, dt::Component)
public:
    static void describe(dt::TypeBuilder<App>& b);

    // Build settings (set in the template; an unset enumeration reads as its value 0).
    ExportType _ExportType = ExportType::GoogleFree;
    AssetType _AssetType = AssetType::Resource;
    ExportModel _ExportModel = ExportModel::Release;
    int _AppID = 0;
    bool _UseKidLock = false;
    std::string _RateUrlGoogleFree, _RateUrlGooglePaid, _RateUrlAmazonFree, _RateUrlAmazonPaid, _RateUrlHuaWeiFree,
        _RateUrlHuaWeiPaid, _RateUrlApplePay;
    dt::TemplateRef _GestureController;
    dt::TemplateRef _DebugConsole;
    // The maker's ad hosts (host names, reached over https), chosen by the store channel: Google,
    // Amazon and HuaWei channels; the Apple channel in China (store region "CN") and elsewhere.
    std::string _AdHostGoogle, _AdHostAmazon, _AdHostHuaWei, _AdHostAppleChina, _AdHostApple;
    // Host names of the maker's international and Chinese web sites (contact, terms, privacy).
    std::string _SiteHost, _SiteHostChina;
    // The start-up scene shows the short logo scene instead of the brand splash.
    bool _UseLogoScene = false;

    // True during the first run of the game on this device; decided once at start-up (kept in
    // GameState, as is everything class-wide below).
    static bool FirstRun();

    // The registered application object (asserted: CheckInstance makes it).
    static App* GetInstance();
    // Finds the registered application object or makes it: instantiates "Prefabs/App" with the
    // build overrides applied, which runs its start-up (managers, frame rate, first run, build
    // model). Whether an application object exists afterwards; a missing or broken template is
    // logged and gives false.
    static bool CheckInstance();
    // The managers of the registered application object (asserted).
    static MgrTool* GetMgrTool();
    static MgrLanguage* GetMgrLanguage();
    static MgrResource* GetMgrResource();
    static MgrBundle* GetMgrBundle();
    static MgrAudio* GetMgrAudio();
    static MgrPrefab* GetMgrPrefab();
    static MgrLevel* GetMgrLevel();
    // The ads layer's two managers: null while that layer is not installed (see AdsLayer) or
    // when the template lacks "MgrData"; callers check.
    static MgrData* GetMgrData();
    static MgrActivities* GetMgrActivities();
    // The registered scene script; in the gap between two scenes' scripts a bare one, made on a
    // new object "MgrScene" of the current scene.
    static MgrScene* GetMgrScene();
    // Registers the current scene's script (the last registration wins), making the application
    // object first when there is none yet. Null: the error "MgrScene Error!", nothing else.
    static void SetMgrScene(MgrScene* scene);

    static void Log(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);

    // The rating page of the build's own channel.
    const std::string& RateUrl() const;

    // Overrides of the template's build settings, applied to the template's values when the
    // application object is made (the executable's --channel, --model, --asset-source, --kid-lock
    // and --ad-server). Set them before CheckInstance.
    struct BuildOverrides {
        std::optional<ExportType> exportType;
        std::optional<ExportModel> exportModel;
        std::optional<AssetType> assetType;
        std::optional<bool> useKidLock;
        // One ad server base address ("http://127.0.0.1:8080") for every channel (--ad-server).
        std::optional<std::string> adServer;
    };
    static BuildOverrides& Overrides();
    // The engine platform the game runs on (the host's choice, RuntimeOptions); the frame-rate
    // step only acts on phones.
    enum class Platform { Desktop, Android, IPhone };
    static Platform& CurrentPlatform();

    // The ads layer's part in the application object, installed on each engine by that layer
    // (InstallAds: the application object sits below it and knows its managers only by name).
    // For the registered application object, `initManagers` runs at the end of the manager step
    // of awake and `start` in start; `data` and `activities` answer GetMgrData and
    // GetMgrActivities. Kept in GameState::ads.
    struct AdsLayer {
        void (*initManagers)(App& app) = nullptr;
        void (*start)(App& app) = nullptr;
        MgrData* (*data)() = nullptr;
        MgrActivities* (*activities)() = nullptr;
    };

    // The first T on `parent` or below it, else a new T on a new child of `parent` named after T.
    template <class T> static T* GetOrCreateManager(dt::GameObject* parent) {
        if (T* existing = parent->getComponentInChildren<T>(false)) return existing;
        dt::GameObject* g = dt::GameObject::create(T::staticType().name());
        T* m = g->addComponent<T>();
        g->setParent(parent);
        return m;
    }

protected:
    void awake() override;
    void start() override;
    void onDestroy() override;

private:
    void InitManagers();
    void SetFrameRate();
    void CheckFirstRun();
    void ApplyExportModel();
    bool registered_ = false;
};

// Base of the per-scene scripts. Registers itself with App when created.
class MgrScene : public dt::Component {
    DT_COMPONENT(MgrScene, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrScene>&) {}

protected:
    void awake() override;
};
