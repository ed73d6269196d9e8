// Scenes: the sets of root objects that are loaded and unloaded together.
//
// One scene is active at a time; a hidden persistent scene holds the objects marked to survive
// scene changes. Scenes are built from JSON files (see loader.h). Switching is deferred to the
// last point of the frame; the new scene is fully built before the old one is torn down, so a
// bad file leaves the running scene untouched.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace dt {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
    // True while the scene's objects are being destroyed by an unload (renderers use it to
    // stay quiet about visibility changes).
    bool tearingDown() const { return tearingDown_; }
    bool persistent() const { return persistent_; }

private:
    friend class GameObject;
    friend class SceneManager;
    friend class SceneBuilder;
    friend class SceneBuilderAccess;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
    bool tearingDown_ = false;
    bool persistent_ = false;
};

class SceneLoadOperation;

class SceneManager {
public:
    SceneManager();
    ~SceneManager();

    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    // The loaded scenes: the active one first, the persistent one last.
    std::array<Scene*, 2> scenes();

    // Switches to the named scene at the end of this frame. Unknown or bad scenes are logged
    // and the running scene stays. The returned operation is done after that switch (failed()
    // when it did not happen); a second call in the same frame replaces the first, whose
    // operation then ends as failed.
    std::shared_ptr<SceneLoadOperation> loadScene(const std::string& name);
    // Loads over a few frames; progress rises to 0.9 and holds there until allowActivation is
    // set, then the switch happens at the end of that frame and the operation is done.
    std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
    // True when a scene file of that name can be found.
    bool sceneExists(const std::string& name) const;

    // Where scene files come from: name -> (file text, source label for logs). A scene held by
    // a loaded asset bundle (asset_bundle.h) is taken first; otherwise this source, whose
    // default reads assets Scenes/<name>.json.
    using SceneSource = std::function<std::optional<std::pair<std::string, std::string>>(const std::string&)>;
    void setSceneSource(SceneSource src) { source_ = std::move(src); }

    // Called after each scene switch, once the new scene's objects are awake. The callback is
    // dropped when its owner is destroyed.
    void onSceneLoaded(Weak<Object> owner, std::function<void(Scene&)> fn);
    // Called by a switch once the new scene is built, right before the old one is torn down
    // (its objects still live; the new scene's are not awake yet). Dropped with its owner.
    void onSceneUnloading(Weak<Object> owner, std::function<void(Scene& old)> fn);

    // Engine internals.
    void processPending();  // the last stage of the frame
    void destroyAll();      // engine shutdown

private:
    friend class SceneLoadOperation;
    struct Pending;
    bool switchTo(const std::string& name);
    std::optional<std::pair<std::string, std::string>> readScene(const std::string& name) const;

    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    SceneSource source_;
    std::optional<std::string> pendingSync_;
    std::shared_ptr<SceneLoadOperation> pendingSyncOp_;
    std::vector<std::shared_ptr<SceneLoadOperation>> pendingAsync_;
    struct Listener {
        Weak<Object> owner;
        std::function<void(Scene&)> fn;
    };
    std::vector<Listener> listeners_;
    struct UnloadListener {
        Weak<Object> owner;
        std::function<void(Scene&)> fn;
    };
    std::vector<UnloadListener> unloadListeners_;
};

class SceneLoadOperation : public AsyncOperation {
public:
    explicit SceneLoadOperation(std::string name) : name_(std::move(name)) {}
    bool isDone() const override { return done_; }
    float progress() const override { return progress_; }
    bool allowActivation = true;
    // True when the load failed (the operation is also done).
    bool failed() const { return failed_; }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    std::string name_;
    int framesWaited_ = 0;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace dt
