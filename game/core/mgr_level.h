// Every scene change of the game: LoadLevel picks a list of load steps by the load type and the
// build's asset source and runs it as one stepwise routine. The steps run the fixed clean-up of
// the old scene right before it is left, frame the change with the white overlay (FadeScene)
// and the "Loading" interstitial, and on asset-bundle builds fetch the target scene's bundle
// from the streaming-assets folder.
//
// A component of the application object (or a child of it), reached through App; it lives for
// the whole run, so its routines go on across the scene switches they cause. One load at a
// time: _IsLoading refuses a second until 0.3 s of game time after the target scene loaded.
// A scene bundle that cannot be read (missing, damaged, no regular file) gives way to the
// build's own scene of that name, with one log line naming the bundle. A load that fails (no
// such scene anywhere, a bad scene file, a step that threw) logs one line, lifts the overlay,
// clears _IsLoading and, when the old scene was already cleaned up, goes back to the scene it
// started from. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/handler_list.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace dt {
class AssetBundle;
class Scene;
class SceneLoadOperation;
class WebRequest;
}  // namespace dt

enum class LoadType {
    Default = 0,
    FadeAsync = 1,
    StreamAsync = 2,
    CustomAsync = 3,
    StreamFadeAsync = 4,
    LoadingFadeAsync = 5,
    LoadingCustomAsync = 6,
    LoadingStreamFadeAsync = 7,
    LoadingCacheStreamFadeAsync = 8,
    LoadingCacheStreamFadeInAsync = 9,
};
DT_ENUM_NAMES(LoadType, {{"Default", LoadType::Default},
                         {"FadeAsync", LoadType::FadeAsync},
                         {"StreamAsync", LoadType::StreamAsync},
                         {"CustomAsync", LoadType::CustomAsync},
                         {"StreamFadeAsync", LoadType::StreamFadeAsync},
                         {"LoadingFadeAsync", LoadType::LoadingFadeAsync},
                         {"LoadingCustomAsync", LoadType::LoadingCustomAsync},
                         {"LoadingStreamFadeAsync", LoadType::LoadingStreamFadeAsync},
                         {"LoadingCacheStreamFadeAsync", LoadType::LoadingCacheStreamFadeAsync},
                         {"LoadingCacheStreamFadeInAsync", LoadType::LoadingCacheStreamFadeInAsync}})

// An event with the scene name as its argument. Subscriptions are bound to an owner and end
// with it; subscribing or unsubscribing from inside a call is safe (the call goes to the
// subscribers as they were when it began).
class SceneEvent {
public:
    using Fn = std::function<void(const std::string&)>;
    int Subscribe(const dt::Object* owner, Fn fn) { return subs_.add(owner, std::move(fn)); }
    void Unsubscribe(int id) { subs_.remove(id); }
    void Clear() { subs_.clear(); }
    bool HasSubscribers() const { return subs_.hasLive(); }
    void Invoke(const std::string& scene) { subs_.invoke(scene); }

private:
    dt::HandlerList<Fn> subs_;
};

class MgrLevel : public dt::Component {
    DT_COMPONENT(MgrLevel, dt::Component)
public:
    static void describe(dt::TypeBuilder<MgrLevel>&) {}

    // The interstitial shown by the "Loading" load types.
    static constexpr const char* kLoadingScene = "Loading";

    SceneEvent BeforeSceneChange;  // called by PrepareSceneChange with the target scene
    SceneEvent LoadStarted;        // called by an accepted LoadLevel with the target scene
    SceneEvent CustomLoaded;       // called after a custom load has loaded its scene

    std::string _BasePath;  // URL of the folder of the scene bundles, ending in "/"
    bool _IsLoading = false;
    std::shared_ptr<dt::WebRequest> _Request;               // the scene bundle being fetched
    std::shared_ptr<dt::SceneLoadOperation> _PendingScene;  // a target load held before activation
    std::string _TargetScene;

    // Starts a scene change; false (and nothing else) while one is running, or when the scene
    // does not exist where this load would take it from (logged). delay and hold in seconds
    // of game time. The flags matter for LoadingFadeAsync only.
    bool LoadLevel(const std::string& scene, float delay, LoadType type, float hold, bool fadeOutFirst,
                   bool fadeInAfter);
    // Short form: both flags true.
    bool LoadLevel(const std::string& scene, float delay, float hold, LoadType type) {
        return LoadLevel(scene, delay, type, hold, true, true);
    }

    // The clean-up before a scene is left: sounds, cached bundles, delayed calls and repeaters,
    // BeforeSceneChange, the back-key handler, tweens and UI widgets, then unused assets.
    void PrepareSceneChange();
    // The scene-loaded hook: schedules the busy clear and frees unused assets.
    void OnSceneLoaded(dt::Scene& scene);
    void ClearBusy() { _IsLoading = false; }
    // An accepted load has not yet run the clean-up of the scene it leaves: the running scene is
    // on its way out, whatever its objects still offer.
    bool Leaving() const { return leaving_; }

    static void WriteBundleFile(const std::string& path, std::span<const uint8_t> bytes, int32_t count);

    // The routine of the load in progress (empty when none).
    dt::RoutineHandle currentLoad() const { return routine_; }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    using Self = dt::Weak<MgrLevel>;
    // One load in progress: its arguments, its list of steps and what the steps hand on.
    struct LoadRun;

    // Whether the load type fetches its scene as a bundle on this build.
    static bool usesBundle(LoadType type);
    std::shared_ptr<LoadRun> newLoadRun(LoadType type, const std::string& scene, float delay, float hold,
                                        bool fadeOutFirst, bool fadeInAfter);
    void quietOldScene();
    static void unloadUnusedAssets();
    static void failLoad(Self self);
    static void failRun(LoadRun& run);
    static std::string sceneBundleUrl(Self self, const std::string& scene);
    static std::shared_ptr<dt::WebRequest> sendSceneBundle(Self self, const std::string& url);
    // The bundle out of the finished request; null with `why` set ("<scene> : <reason>").
    static std::shared_ptr<dt::AssetBundle> takeBundle(Self self, const std::string& scene, std::string& why);
    static void releaseRequest(Self self);
    static dt::Routine busyClear(Self self);

    // The load routine: runs the steps of its load type in order until one ends the load.
    static dt::Routine runLoad(std::shared_ptr<LoadRun> run);
    static dt::Routine runSteps(std::shared_ptr<LoadRun> run);
    // Its child routines for the steps that take several frames.
    static dt::Routine loadStep(std::shared_ptr<LoadRun> run, std::string scene, bool atOnce);
    static dt::Routine fetchStep(std::shared_ptr<LoadRun> run, bool progressLines);
    static dt::Routine holdBackStep(std::shared_ptr<LoadRun> run);

    dt::RoutineHandle routine_;
    dt::RoutineHandle busyClear_;
    std::string startScene_;  // the scene active when the load was accepted
    bool cleanedUp_ = false;  // the clean-up of the load in progress has run
    bool leaving_ = false;    // see Leaving()
    bool listening_ = false;
};
