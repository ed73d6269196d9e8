#include "game/core/mgr_level.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <optional>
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
// Manager

namespace {

dt::SceneManager& scenes() { return dt::Engine::current().scenes(); }

bool isBundleBuild() { return App::GetInstance()->_AssetType == AssetType::Bundle; }

std::string fraction(float f) {
    std::ostringstream s;
    s << f;
    return s.str();
}

}  // namespace

void MgrLevel::awake() {
    _BasePath = App::CurrentPlatform() == App::Platform::Android ? MgrBundle::StreamingAssetsPath().string() + "/"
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
    leaving_ = true;
    if (LoadStarted.HasSubscribers()) LoadStarted.Invoke(scene);

    // On this manager, not the tool manager: the clean-up's MgrTool.ResetAll must not stop it.
    routine_ = startRoutine(runLoad(newLoadRun(type, scene, delay, hold, fadeOutFirst, fadeInAfter)));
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
    leaving_ = false;
    // Sounds, cached bundles (with what was loaded from them) and pending calls go first, so
    // that nothing of the old scene sounds or fires during the rest of the clean-up.
    App::GetMgrAudio()->ClearAll();
    App::GetMgrBundle()->UnloadAll(true);
    App::GetMgrTool()->ResetAll();
    // Listeners hear of the change while the old scene still stands.
    if (!_TargetScene.empty() && BeforeSceneChange.HasSubscribers()) BeforeSceneChange.Invoke(_TargetScene);
    // The old scene's back key answers no more.
    destroyQuitApp();
    // Sprite widgets, texture widgets and event listeners on active objects of every loaded
    // scene (the surviving ones too), collected before the tweens stop, destroyed at once in
    // this order.
    auto sprites = collect<dt::UISprite>();
    auto textures = collect<dt::UITexture>();
    auto listeners = collect<dt::UIEventListener>();
    dt::Tween::killAll();
    destroyAll(sprites);
    destroyAll(textures);
    destroyAll(listeners);
    // Last, the assets nothing holds any more.
    unloadUnusedAssets();
}

void MgrLevel::quietOldScene() {
    // What the old scene started after its clean-up (delayed calls, sounds, tweens) ends with
    // it instead of running on in the next scene.
    if (!cleanedUp_ || !routine_.running()) return;
    App::GetMgrAudio()->ClearAll();
    App::GetMgrTool()->ResetAll();
    dt::Tween::killAll();
}

void MgrLevel::OnSceneLoaded(dt::Scene& scene) {
    // The interstitial of a load in progress does not end the load: the busy flag stays until
    // the target scene is there.
    const bool interstitial = routine_.running() && scene.name() != _TargetScene;
    if (!interstitial) {
        if (routine_.running()) cleanedUp_ = false;
        leaving_ = false;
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
    m->leaving_ = false;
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

std::string MgrLevel::sceneBundleUrl(Self self, const std::string& scene) {
    MgrLevel* m = self.get();
    return m ? m->_BasePath + scene + std::string(MgrBundle::kBundleExtension) : std::string();
}

std::shared_ptr<dt::WebRequest> MgrLevel::sendSceneBundle(Self self, const std::string& url) {
    MgrLevel* m = self.get();
    dt::Web* web = dt::Web::instance();
    if (!m || !web) return nullptr;
    dt::WebRequestDef def;
    def.url = url;
    m->_Request = web->send(def, self);
    return m->_Request;
}

std::shared_ptr<dt::AssetBundle> MgrLevel::takeBundle(Self self, const std::string& scene, std::string& why) {
    MgrLevel* m = self.get();
    if (!m) return nullptr;
    std::shared_ptr<dt::WebRequest> req = m->_Request;
    if (!req) {
        why = scene + " : no web module to fetch the scene bundle with";
        return nullptr;
    }
    if (!req->ok()) {
        why = scene + " : " + req->error();
        return nullptr;
    }
    return MgrBundle::DecodeBundle(scene, req->bytes(), req->url(), why);
}

// ---------------------------------------------------------------------------------------------
// The load routines: one runner over a per-type list of steps

namespace {

// One step of a scene load. Waits are game time; a step that fails ends the load through
// failLoad, a step that finds the manager gone ends it silently.
enum class LoadStep : std::uint8_t {
    WaitDelay,         // the caller's delay
    WaitHold,          // the caller's hold
    WaitHoldPlusOne,   // the caller's hold + 1 s, on the interstitial
    WaitFade,          // 0.3 s, the length of a fade
    FadeOut,           // FadeScene::FadeToWhite; returns at once, the overlay turns white later
    FadeIn,            // FadeScene::FadeFromWhite
    FadeOutFirst,      // FadeOut then WaitFade, when the load's fade-out-first flag is set
    FadeInAfter,       // FadeIn, when the load's fade-in-after flag is set
    CleanUp,           // PrepareSceneChange, right before the old scene is left
    SwitchToTarget,    // the engine's immediate switch to the target, waited for
    LoadInterstitial,  // the background load of "Loading", waited for
    LoadTarget,        // the background load of the target, waited for
    LogTarget,         // the target's name to the log
    Fetch,             // send the scene-bundle request, wait for it logging its progress, take the bundle
    FetchQuietly,      // the same without the progress lines
    LoadHeldBack,      // the target's background load with its activation held back, until ready
    Activate,          // let the held-back load switch to the target
    TakeHeldBack,      // the held-back load has switched: forget it (fails the load if it failed)
    Announce,          // CustomLoaded, then drop every LoadStarted and CustomLoaded subscriber
    UnloadBundle,      // unload the fetched bundle, keeping what was loaded from it
    ReleaseRequest,    // dispose of the scene-bundle request
    UnloadUnused,      // free the assets no longer in use
};

using enum LoadStep;

// The eleven load routines, each the steps it takes in order (one line per stage).
// clang-format off
constexpr LoadStep kDefaultRoutine[] = {
    WaitDelay,
    CleanUp, SwitchToTarget,
};
constexpr LoadStep kFadeRoutine[] = {
    WaitDelay,
    FadeOut, WaitFade,
    CleanUp, LoadTarget,
    FadeIn,
};
constexpr LoadStep kStreamRoutine[] = {
    WaitDelay,
    CleanUp, Fetch, LoadTarget,
    UnloadBundle, ReleaseRequest,
};
constexpr LoadStep kStreamFadeRoutine[] = {
    WaitDelay,
    FadeOut, WaitFade,
    CleanUp, Fetch, LoadTarget,
    FadeIn, UnloadBundle, ReleaseRequest,
};
constexpr LoadStep kCustomRoutine[] = {
    WaitDelay,
    CleanUp, WaitHold, LoadTarget,
    Announce,
};
constexpr LoadStep kCustomBundleRoutine[] = {
    WaitDelay,
    CleanUp, Fetch, WaitHold, LoadTarget,
    UnloadBundle, Announce, ReleaseRequest,
};
constexpr LoadStep kLoadingFadeRoutine[] = {
    WaitDelay,
    FadeOutFirst,
    CleanUp, LoadInterstitial,
    FadeIn, WaitHoldPlusOne,
    FadeOut, WaitFade,
    LogTarget, LoadTarget,
    FadeInAfter, UnloadUnused,
};
constexpr LoadStep kLoadingCustomRoutine[] = {
    WaitDelay,
    CleanUp, LoadInterstitial,
    WaitFade, WaitHold, LoadTarget,
    Announce,
};
constexpr LoadStep kLoadingCustomBundleRoutine[] = {
    WaitDelay,
    CleanUp, LoadInterstitial,
    WaitFade, Fetch, WaitHold, LoadTarget,
    UnloadBundle, Announce, ReleaseRequest,
};
constexpr LoadStep kLoadingStreamFadeRoutine[] = {
    WaitDelay,
    FadeOut, WaitFade,
    CleanUp, LoadInterstitial,
    FadeIn, FetchQuietly, WaitHold,
    FadeOut, LoadTarget,  // the fade and the target's load begin in the same frame
    FadeIn, UnloadBundle, ReleaseRequest,
};
constexpr LoadStep kLoadingCacheStreamFadeRoutine[] = {
    WaitDelay,
    FadeOut, WaitFade,
    CleanUp, LoadInterstitial,
    FadeIn, FetchQuietly, LoadHeldBack,  // the target loads behind the interstitial
    WaitHold,
    FadeOut, WaitFade,
    Activate, WaitFade, TakeHeldBack,
    FadeInAfter, UnloadBundle, ReleaseRequest,
};
// clang-format on

// The routine of each load type on a build with its scenes inside and on an asset-bundle build.
// The two fade flags are the caller's for LoadingFadeAsync only; the others fix them.
struct LoadRow {
    LoadType type;
    std::span<const LoadStep> resource, bundle;
    bool callersFlags = false;
    bool fadeInAfter = true;
};
constexpr LoadRow kLoadTable[] = {
    {LoadType::Default, kDefaultRoutine, kDefaultRoutine},
    {LoadType::FadeAsync, kFadeRoutine, kFadeRoutine},
    {LoadType::StreamAsync, kDefaultRoutine, kStreamRoutine},
    {LoadType::CustomAsync, kCustomRoutine, kCustomBundleRoutine},
    {LoadType::StreamFadeAsync, kFadeRoutine, kStreamFadeRoutine},
    {LoadType::LoadingFadeAsync, kLoadingFadeRoutine, kLoadingFadeRoutine, true},
    {LoadType::LoadingCustomAsync, kLoadingCustomRoutine, kLoadingCustomBundleRoutine},
    {LoadType::LoadingStreamFadeAsync, kLoadingFadeRoutine, kLoadingStreamFadeRoutine},
    {LoadType::LoadingCacheStreamFadeAsync, kLoadingFadeRoutine, kLoadingCacheStreamFadeRoutine},
    {LoadType::LoadingCacheStreamFadeInAsync, kLoadingFadeRoutine, kLoadingCacheStreamFadeRoutine, false, false},
};

struct LoadChoice {
    std::span<const LoadStep> steps;
    bool fadeOutFirst = true, fadeInAfter = true;
};

LoadChoice chooseLoad(LoadType type, bool bundle, bool fadeOutFirst, bool fadeInAfter) {
    const auto row = std::ranges::find(kLoadTable, type, &LoadRow::type);
    assert(row != std::end(kLoadTable) && "every load type has a row");
    LoadChoice c{bundle ? row->bundle : row->resource};
    if (row->callersFlags) {
        c.fadeOutFirst = fadeOutFirst;
        c.fadeInAfter = fadeInAfter;
    } else {
        c.fadeInAfter = row->fadeInAfter;
    }
    return c;
}

bool fetches(std::span<const LoadStep> steps) {
    return std::ranges::any_of(steps, [](LoadStep s) { return s == Fetch || s == FetchQuietly; });
}

}  // namespace

// What one load keeps for its whole run; shared with its child routines, so that none of them
// holds a pointer into another's frame.
struct MgrLevel::LoadRun {
    Self self;
    std::string scene;
    float delay = 0, hold = 0;
    bool fadeOutFirst = true, fadeInAfter = true;
    std::span<const LoadStep> steps;                   // one of the static lists above
    std::shared_ptr<dt::AssetBundle> bundle;           // the fetched scene bundle
    std::shared_ptr<dt::SceneLoadOperation> heldBack;  // the target load waiting for activation
    bool over = false;                                 // a step has ended the load
};

namespace {
// Releases the scene-bundle request however a bundle load ends: normally, on an error, or
// because its routine was dropped.
struct RequestGuard {
    dt::Weak<MgrLevel> self;
    ~RequestGuard() {
        if (MgrLevel* m = self.get(); m && m->_Request) {
            if (!m->_Request->isDone()) m->_Request->cancel();
            m->_Request.reset();
        }
    }
};

void endCustomLoad(MgrLevel* m, const std::string& scene) {
    if (!m) return;
    if (m->CustomLoaded.HasSubscribers()) m->CustomLoaded.Invoke(scene);
    m->LoadStarted.Clear();
    m->CustomLoaded.Clear();
}
}  // namespace

bool MgrLevel::usesBundle(LoadType type) { return fetches(chooseLoad(type, isBundleBuild(), true, true).steps); }

std::shared_ptr<MgrLevel::LoadRun> MgrLevel::newLoadRun(LoadType type, const std::string& scene, float delay,
                                                        float hold, bool fadeOutFirst, bool fadeInAfter) {
    const LoadChoice c = chooseLoad(type, isBundleBuild(), fadeOutFirst, fadeInAfter);
    auto run = std::make_shared<LoadRun>();
    run->self = Self(this);
    run->scene = scene;
    run->delay = delay;
    run->hold = hold;
    run->fadeOutFirst = c.fadeOutFirst;
    run->fadeInAfter = c.fadeInAfter;
    run->steps = c.steps;
    return run;
}

void MgrLevel::failRun(LoadRun& run) {
    failLoad(run.self);
    run.over = true;
}

dt::Routine MgrLevel::runLoad(std::shared_ptr<LoadRun> run) {
    std::optional<RequestGuard> guard;
    if (fetches(run->steps)) guard.emplace(RequestGuard{run->self});
    // A step that throws (its child routine hands the exception on) ends the load as a failed
    // one: nothing after it runs on what it did not leave behind.
    std::string failure;
    try {
        co_await runSteps(run);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (failure.empty()) co_return;
    dt::Log::error("MgrLevel: the load of \"" + run->scene + "\" failed: " + failure);
    if (!run->over) failRun(*run);
}

dt::Routine MgrLevel::runSteps(std::shared_ptr<LoadRun> run) {
    for (LoadStep step : run->steps) {
        switch (step) {
            case WaitDelay: co_await dt::WaitSeconds{run->delay}; break;
            case WaitHold: co_await dt::WaitSeconds{run->hold}; break;
            case WaitHoldPlusOne: co_await dt::WaitSeconds{run->hold + 1.0f}; break;
            case WaitFade: co_await dt::WaitSeconds{0.3f}; break;
            case FadeOut: FadeScene::FadeToWhite(); break;
            case FadeIn: FadeScene::FadeFromWhite(); break;
            case FadeOutFirst:
                if (run->fadeOutFirst) {
                    FadeScene::FadeToWhite();
                    co_await dt::WaitSeconds{0.3f};
                }
                break;
            case FadeInAfter:
                if (run->fadeInAfter) FadeScene::FadeFromWhite();
                break;
            case CleanUp:
                if (MgrLevel* m = run->self.get()) m->PrepareSceneChange();
                break;
            case SwitchToTarget: co_await loadStep(run, run->scene, true); break;
            case LoadInterstitial: co_await loadStep(run, kLoadingScene, false); break;
            case LoadTarget: co_await loadStep(run, run->scene, false); break;
            case LogTarget: dt::Log::info(run->scene); break;
            case Fetch: co_await fetchStep(run, true); break;
            case FetchQuietly: co_await fetchStep(run, false); break;
            case LoadHeldBack: co_await holdBackStep(run); break;
            case Activate: run->heldBack->allowActivation = true; break;
            case TakeHeldBack:
                if (run->heldBack->failed())
                    failRun(*run);
                else if (MgrLevel* m = run->self.get())
                    m->_PendingScene.reset();
                break;
            case Announce: endCustomLoad(run->self.get(), run->scene); break;
            case UnloadBundle:
                if (run->bundle) run->bundle->unload(false);  // none when the built-in scene was taken
                break;
            case ReleaseRequest: releaseRequest(run->self); break;
            case UnloadUnused: unloadUnusedAssets(); break;
        }
        // A manager gone within a step leaves nothing to load for.
        if (run->over || !run->self.get()) co_return;
    }
}

dt::Routine MgrLevel::loadStep(std::shared_ptr<LoadRun> run, std::string scene, bool atOnce) {
    auto op = atOnce ? scenes().loadScene(scene) : scenes().loadSceneAsync(scene);
    co_await op;
    if (op->failed()) failRun(*run);
}

dt::Routine MgrLevel::fetchStep(std::shared_ptr<LoadRun> run, bool progressLines) {
    const std::string url = sceneBundleUrl(run->self, run->scene);
    std::string why;
    if (auto file = MgrBundle::LocalFileOf(url)) {
        co_await dt::NextFrame{};  // a read arrives a frame later, as a fetch would
        run->bundle = MgrBundle::ReadLocalBundle(run->scene, *file, url, why);
    } else {
        sendSceneBundle(run->self, url);
        co_await dt::NextFrame{};
        for (;;) {
            MgrLevel* m = run->self.get();
            if (!m || !m->_Request || m->_Request->isDone()) break;
            if (progressLines)
                dt::Log::info(run->scene + " load progress : " + fraction(m->_Request->progress()) + "%");
            co_await dt::NextFrame{};
        }
        run->bundle = takeBundle(run->self, run->scene, why);
    }
    if (run->bundle || !run->self.get()) co_return;
    // A scene bundle that cannot be read gives way to the build's own scene of that name; the
    // load fails only when there is none.
    if (scenes().sceneExists(run->scene)) {
        dt::Log::warning(why + "; the built-in scene \"" + run->scene + "\" is used instead");
        co_return;
    }
    dt::Log::error(why);
    failRun(*run);
}

dt::Routine MgrLevel::holdBackStep(std::shared_ptr<LoadRun> run) {
    auto op = scenes().loadSceneAsync(run->scene);
    op->allowActivation = false;
    run->heldBack = op;
    if (MgrLevel* m = run->self.get()) m->_PendingScene = op;
    // A held-back load never reports done; 0.85 means it is ready to switch.
    while (!op->isDone() && op->progress() < 0.85f) co_await dt::NextFrame{};
    if (op->failed()) failRun(*run);
}

void MgrLevel::WriteBundleFile(const std::string& path, std::span<const uint8_t> bytes, int32_t count) {
    MgrBundle::WriteBundleFile(path, bytes, count);
}
