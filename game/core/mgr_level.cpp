#include "game/core/mgr_level.h"

#include <algorithm>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/core/asset_bundle.h"
#include "engine/core/component_type.h"
#include "engine/core/engine.h"
#include "engine/core/find.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/type_builder.h"
#include "engine/net/web.h"
#include "engine/render/texture.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_listener.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/fade_scene.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_bundle.h"
#include "game/core/mgr_tool.h"

DT_DEFINE_COMPONENT(MgrLevel)

// ---------------------------------------------------------------------------------------------
// SceneEvent

int SceneEvent::Subscribe(const dt::Object* owner, Fn fn) {
    int id = nextId_++;
    subs_.push_back({id, dt::Weak<dt::Object>(const_cast<dt::Object*>(owner)), owner != nullptr, std::move(fn)});
    return id;
}

void SceneEvent::Unsubscribe(int id) {
    std::erase_if(subs_, [id](const Sub& s) { return s.id == id; });
}

bool SceneEvent::HasSubscribers() const {
    return std::any_of(subs_.begin(), subs_.end(), [](const Sub& s) { return !s.bound || s.owner.get(); });
}

void SceneEvent::Invoke(const std::string& scene) {
    std::erase_if(subs_, [](const Sub& s) { return s.bound && !s.owner.get(); });
    auto subs = subs_;
    for (auto& s : subs) {
        if (s.bound && !s.owner.get()) continue;  // gone during this call
        if (s.fn) s.fn(scene);
    }
}

// ---------------------------------------------------------------------------------------------
// Manager

namespace {

dt::SceneManager& scenes() { return dt::Engine::current().scenes(); }

bool isBundleBuild() {
    App* app = App::GetInstance();
    return app && app->_AssetType == AssetType::Bundle;
}

std::string fraction(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
}

}  // namespace

void MgrLevel::awake() {
    _BasePath = App::CurrentPlatform == App::Platform::Android ? MgrBundle::StreamingAssetsPath().string() + "/"
                                                                : MgrBundle::StreamingAssetsUrl();
}

void MgrLevel::onEnable() {
    if (listening_) return;
    listening_ = true;
    // The engine drops these with the manager; while it is disabled they do nothing.
    Self self(this);
    scenes().onSceneLoaded(dt::Weak<dt::Object>(this), [self](dt::Scene& s) {
        if (MgrLevel* m = self.get(); m && m->isActiveAndEnabled()) m->OnSceneLoaded(s);
    });
    scenes().onSceneUnloading(dt::Weak<dt::Object>(this), [self](dt::Scene&) {
        if (MgrLevel* m = self.get(); m && m->isActiveAndEnabled()) m->quietOldScene();
    });
}

void MgrLevel::onDisable() {}

bool MgrLevel::usesBundle(LoadType type) const {
    if (!isBundleBuild()) return false;
    switch (type) {
        case LoadType::Default:
        case LoadType::FadeAsync:
        case LoadType::LoadingFadeAsync: return false;
        default: return true;
    }
}

bool MgrLevel::LoadLevel(const std::string& scene, float delay, LoadType type, float hold, bool fadeOutFirst,
                         bool fadeInAfter) {
    if (_IsLoading) return false;
    // A scene taken from the build is checked now, while the running scene is still whole.
    // A bundle's scene is known only once the bundle has arrived.
    if (!usesBundle(type) && !scenes().sceneExists(scene)) {
        dt::Log::error("MgrLevel: no scene \"" + scene + "\"; the load is refused");
        return false;
    }
    // A busy clear still pending from an earlier scene load belongs to that load, not this one.
    stopRoutine(busyClear_);
    _IsLoading = true;
    _TargetScene = scene;
    startScene_ = scenes().activeScene().name();
    cleanedUp_ = false;
    if (LoadStarted.HasSubscribers()) LoadStarted.Invoke(scene);

    Self self(this);
    const bool bundle = isBundleBuild();
    dt::Routine r;
    switch (type) {
        case LoadType::Default: r = DefaultRoutine(self, scene, delay); break;
        case LoadType::FadeAsync: r = FadeRoutine(self, scene, delay); break;
        case LoadType::StreamAsync:
            r = bundle ? StreamRoutine(self, scene, delay) : DefaultRoutine(self, scene, delay);
            break;
        case LoadType::CustomAsync:
            r = bundle ? CustomBundleRoutine(self, scene, delay, hold) : CustomRoutine(self, scene, delay, hold);
            break;
        case LoadType::StreamFadeAsync:
            r = bundle ? StreamFadeRoutine(self, scene, delay) : FadeRoutine(self, scene, delay);
            break;
        case LoadType::LoadingFadeAsync:
            r = LoadingFadeRoutine(self, scene, delay, hold, fadeOutFirst, fadeInAfter);
            break;
        case LoadType::LoadingCustomAsync:
            r = bundle ? LoadingCustomBundleRoutine(self, scene, delay, hold) : LoadingCustomRoutine(self, scene, delay, hold);
            break;
        case LoadType::LoadingStreamFadeAsync:
            r = bundle ? LoadingStreamFadeRoutine(self, scene, delay, hold)
                       : LoadingFadeRoutine(self, scene, delay, hold, true, true);
            break;
        case LoadType::LoadingCacheStreamFadeAsync:
            r = bundle ? LoadingCacheStreamFadeRoutine(self, scene, delay, hold, true)
                       : LoadingFadeRoutine(self, scene, delay, hold, true, true);
            break;
        case LoadType::LoadingCacheStreamFadeInAsync:
            r = bundle ? LoadingCacheStreamFadeRoutine(self, scene, delay, hold, false)
                       : LoadingFadeRoutine(self, scene, delay, hold, true, false);
            break;
    }
    // On this manager, not the tool manager: the clean-up's MgrTool.ResetAll must not stop it.
    routine_ = startRoutine(std::move(r));
    return true;
}

void MgrLevel::unloadUnusedAssets() {
    // C++ has no collector to force: freeing what the caches alone still hold is the whole step.
    dt::Resources::unloadUnused();
    dt::AudioClips::unloadUnused();
    dt::Textures::unloadUnused();
}

namespace {

template <class T> std::vector<dt::Weak<T>> collect() {
    std::vector<dt::Weak<T>> v;
    for (T* t : dt::findObjectsOfType<T>(false)) v.emplace_back(t);
    return v;
}

template <class T> void destroyAll(const std::vector<dt::Weak<T>>& v) {
    for (auto& w : v)
        if (T* t = w.get()) dt::destroyImmediate(t);
}

// The scene's back-key handler, found by its registered type name (it belongs to the menus).
void destroyQuitApp() {
    const dt::ComponentType* type = dt::ComponentRegistry::find("QuitApp");
    if (!type) return;
    for (auto& root : dt::Engine::current().scenes().activeScene().roots()) {
        dt::Component* found = nullptr;
        root->visit(false, [&](const dt::GameObject& g) {
            found = g.getComponent(*type);
            return !found;
        });
        if (found) {
            dt::destroy(found->gameObject());
            return;
        }
    }
}

}  // namespace

void MgrLevel::PrepareSceneChange() {
    cleanedUp_ = true;
    // 1-3: sounds, cached bundles (with what was loaded from them), pending calls.
    if (MgrAudio* a = App::GetMgrAudio()) a->ClearAll();
    if (MgrBundle* b = App::GetMgrBundle()) b->UnloadAll(true);
    if (MgrTool* t = App::GetMgrTool()) t->ResetAll();
    // 4.
    if (!_TargetScene.empty() && BeforeSceneChange.HasSubscribers()) BeforeSceneChange.Invoke(_TargetScene);
    // 5.
    destroyQuitApp();
    // 6-8: UI widgets and listeners on active objects of every loaded scene (the surviving
    // ones too), collected before the tweens stop, destroyed at once in this order.
    auto sprites = collect<dt::UISprite>();
    auto textures = collect<dt::UITexture>();
    auto listeners = collect<dt::UIEventListener>();
    dt::Tween::killAll();
    destroyAll(sprites);
    destroyAll(textures);
    destroyAll(listeners);
    // 9: assets no longer in use.
    unloadUnusedAssets();
}

void MgrLevel::quietOldScene() {
    // What the old scene started after its clean-up (delayed calls, sounds, tweens) ends with
    // it instead of running on in the next scene.
    if (!cleanedUp_ || !routine_.running()) return;
    if (MgrAudio* a = App::GetMgrAudio()) a->ClearAll();
    if (MgrTool* t = App::GetMgrTool()) t->ResetAll();
    dt::Tween::killAll();
}

void MgrLevel::OnSceneLoaded(dt::Scene& scene) {
    // The interstitial of a load in progress does not end the load: the busy flag stays until
    // the target scene is there.
    const bool interstitial = routine_.running() && scene.name() != _TargetScene;
    if (!interstitial) {
        if (routine_.running()) cleanedUp_ = false;
        // On this manager rather than as a tool-manager delayed call, which any
        // MgrTool.ResetAll would drop and so leave the flag set for the rest of the run.
        busyClear_ = startRoutine(busyClear(Self(this)));
    }
    unloadUnusedAssets();
}

dt::Routine MgrLevel::busyClear(Self self) {
    co_await dt::WaitSeconds{0.3f};
    if (MgrLevel* m = self.get()) m->ClearBusy();
}

void MgrLevel::failLoad(Self self) {
    MgrLevel* m = self.get();
    if (!m) return;
    if (FadeScene::Existing()) FadeScene::Clear();
    releaseRequest(self);
    m->_PendingScene.reset();
    m->_IsLoading = false;
    // A cleaned-up scene (or the interstitial) is no place to stay: go back to where the load
    // started, whole again.
    if (m->cleanedUp_ && scenes().sceneExists(m->startScene_)) scenes().loadScene(m->startScene_);
    m->cleanedUp_ = false;
}

void MgrLevel::releaseRequest(Self self) {
    MgrLevel* m = self.get();
    if (!m || !m->_Request) return;
    if (!m->_Request->isDone()) m->_Request->cancel();
    m->_Request.reset();
}

std::shared_ptr<dt::WebRequest> MgrLevel::sendSceneBundle(Self self, const std::string& scene) {
    MgrLevel* m = self.get();
    dt::Web* web = dt::Web::instance();
    if (!m || !web) return nullptr;
    dt::WebRequestDef def;
    def.url = m->_BasePath + scene + std::string(MgrBundle::kBundleExtension);
    def.allowLocalFile = true;
    m->_Request = web->send(def, self);
    return m->_Request;
}

std::shared_ptr<dt::AssetBundle> MgrLevel::takeBundle(Self self, const std::string& scene, bool) {
    MgrLevel* m = self.get();
    if (!m) return nullptr;
    std::shared_ptr<dt::WebRequest> req = m->_Request;
    if (!req) {
        dt::Log::error(scene + " : no web module to fetch the scene bundle with");
        return nullptr;
    }
    if (!req->ok()) {
        dt::Log::error(scene + " : " + req->error());
        return nullptr;
    }
    dt::Log::info(scene + " load over !");
    std::string err;
    auto bundle = dt::AssetBundle::fromBytes(req->bytes(), req->url(), &err);
    if (!bundle) dt::Log::error(scene + " : " + err);
    return bundle;
}

// Releases the scene-bundle request however a bundle routine ends.
struct RequestGuard {
    dt::Weak<MgrLevel> self;
    ~RequestGuard() {
        if (MgrLevel* m = self.get(); m && m->_Request) {
            if (!m->_Request->isDone()) m->_Request->cancel();
            m->_Request.reset();
        }
    }
};

// The steps the routines share. Each needs the manager alive; a routine whose manager is gone
// is dropped by the engine, so these only guard against a null within one step.
#define DT_CLEAN_UP(self)                            \
    do {                                             \
        if (MgrLevel* m_ = (self).get()) m_->PrepareSceneChange(); \
        else co_return;                              \
    } while (0)

// Finish: waits for the request, logging its progress each frame where asked.
#define DT_FINISH_FETCH(self, scene, progressLines)                                                  \
    do {                                                                                             \
        co_await dt::NextFrame{};                                                                    \
        for (;;) {                                                                                   \
            MgrLevel* m_ = (self).get();                                                             \
            if (!m_ || !m_->_Request || m_->_Request->isDone()) break;                               \
            if (progressLines)                                                                       \
                dt::Log::info((scene) + " load progress : " + fraction(m_->_Request->progress()) + "%"); \
            co_await dt::NextFrame{};                                                                \
        }                                                                                            \
    } while (0)

#define DT_LOAD_OR_FAIL(self, name)                     \
    do {                                                \
        auto op_ = scenes().loadSceneAsync(name);       \
        co_await op_;                                   \
        if (op_->failed()) {                            \
            failLoad(self);                             \
            co_return;                                  \
        }                                               \
    } while (0)

dt::Routine MgrLevel::DefaultRoutine(Self self, std::string scene, float delay) {
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    auto op = scenes().loadScene(scene);
    co_await op;
    if (op->failed()) failLoad(self);
}

dt::Routine MgrLevel::FadeRoutine(Self self, std::string scene, float delay) {
    co_await dt::WaitSeconds{delay};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, scene);
    FadeScene::FadeFromWhite();
}

dt::Routine MgrLevel::StreamRoutine(Self self, std::string scene, float delay) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, true);
    auto bundle = takeBundle(self, scene, true);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    auto op = scenes().loadSceneAsync(scene);
    co_await op;
    bundle->unload(false);
    releaseRequest(self);
    if (op->failed()) failLoad(self);
}

dt::Routine MgrLevel::StreamFadeRoutine(Self self, std::string scene, float delay) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    DT_CLEAN_UP(self);
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, true);
    auto bundle = takeBundle(self, scene, true);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    auto op = scenes().loadSceneAsync(scene);
    co_await op;
    if (op->failed()) {
        failLoad(self);
        co_return;
    }
    FadeScene::FadeFromWhite();
    bundle->unload(false);
    releaseRequest(self);
}

namespace {
void endCustomLoad(MgrLevel* m, const std::string& scene) {
    if (!m) return;
    if (m->CustomLoaded.HasSubscribers()) m->CustomLoaded.Invoke(scene);
    m->LoadStarted.Clear();
    m->CustomLoaded.Clear();
}
}  // namespace

dt::Routine MgrLevel::CustomRoutine(Self self, std::string scene, float delay, float hold) {
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    co_await dt::WaitSeconds{hold};
    DT_LOAD_OR_FAIL(self, scene);
    endCustomLoad(self.get(), scene);
}

dt::Routine MgrLevel::CustomBundleRoutine(Self self, std::string scene, float delay, float hold) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, true);
    auto bundle = takeBundle(self, scene, true);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    co_await dt::WaitSeconds{hold};
    DT_LOAD_OR_FAIL(self, scene);
    bundle->unload(false);
    endCustomLoad(self.get(), scene);
    releaseRequest(self);
}

dt::Routine MgrLevel::LoadingFadeRoutine(Self self, std::string scene, float delay, float hold, bool fadeOutFirst,
                                         bool fadeInAfter) {
    co_await dt::WaitSeconds{delay};
    if (fadeOutFirst) {
        FadeScene::FadeToWhite();
        co_await dt::WaitSeconds{0.3f};
    }
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, kLoadingScene);
    FadeScene::FadeFromWhite();
    co_await dt::WaitSeconds{hold + 1.0f};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    dt::Log::info(scene);
    DT_LOAD_OR_FAIL(self, scene);
    if (fadeInAfter) FadeScene::FadeFromWhite();
    unloadUnusedAssets();
}

dt::Routine MgrLevel::LoadingCustomRoutine(Self self, std::string scene, float delay, float hold) {
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, kLoadingScene);
    co_await dt::WaitSeconds{0.3f};
    co_await dt::WaitSeconds{hold};
    DT_LOAD_OR_FAIL(self, scene);
    endCustomLoad(self.get(), scene);
}

dt::Routine MgrLevel::LoadingCustomBundleRoutine(Self self, std::string scene, float delay, float hold) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, kLoadingScene);
    co_await dt::WaitSeconds{0.3f};
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, true);
    auto bundle = takeBundle(self, scene, true);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    co_await dt::WaitSeconds{hold};
    DT_LOAD_OR_FAIL(self, scene);
    bundle->unload(false);
    endCustomLoad(self.get(), scene);
    releaseRequest(self);
}

dt::Routine MgrLevel::LoadingStreamFadeRoutine(Self self, std::string scene, float delay, float hold) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, kLoadingScene);
    FadeScene::FadeFromWhite();
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, false);
    auto bundle = takeBundle(self, scene, false);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    co_await dt::WaitSeconds{hold};
    // The fade and the target's load begin in the same frame.
    FadeScene::FadeToWhite();
    DT_LOAD_OR_FAIL(self, scene);
    FadeScene::FadeFromWhite();
    bundle->unload(false);
    releaseRequest(self);
}

dt::Routine MgrLevel::LoadingCacheStreamFadeRoutine(Self self, std::string scene, float delay, float hold,
                                                    bool fadeInAfter) {
    RequestGuard guard{self};
    co_await dt::WaitSeconds{delay};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    DT_CLEAN_UP(self);
    DT_LOAD_OR_FAIL(self, kLoadingScene);
    FadeScene::FadeFromWhite();
    sendSceneBundle(self, scene);
    DT_FINISH_FETCH(self, scene, false);
    auto bundle = takeBundle(self, scene, false);
    if (!bundle) {
        failLoad(self);
        co_return;
    }
    // The target loads behind the interstitial; only its activation waits.
    auto op = scenes().loadSceneAsync(scene);
    op->allowActivation = false;
    if (MgrLevel* m = self.get()) m->_PendingScene = op;
    // A held-back load never reports done; 0.85 means it is ready to switch.
    while (!op->isDone() && op->progress() < 0.85f) co_await dt::NextFrame{};
    if (op->failed()) {
        failLoad(self);
        co_return;
    }
    co_await dt::WaitSeconds{hold};
    FadeScene::FadeToWhite();
    co_await dt::WaitSeconds{0.3f};
    op->allowActivation = true;
    co_await dt::WaitSeconds{0.3f};
    if (op->failed()) {
        failLoad(self);
        co_return;
    }
    if (MgrLevel* m = self.get()) m->_PendingScene.reset();
    if (fadeInAfter) FadeScene::FadeFromWhite();
    bundle->unload(false);
    releaseRequest(self);
}

void MgrLevel::WriteBundleFile(const std::string& path, std::span<const uint8_t> bytes, int32_t count) {
    MgrBundle::WriteBundleFile(path, bytes, count);
}
