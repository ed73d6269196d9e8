/*
 * Finds a scene's text, builds its objects and puts them in place of the running ones. Load calls
 * only queue a request and hand back an operation; processPending later takes the queue, makes the
 * switch and writes the result into that operation. Async loads go first and the direct load last,
 * so when both are due in one frame the direct one ends up active. A switch leaves the persistent
 * scene alone; destroyAll tears down both.
 */
#include "engine/core/scene.h"

#include "engine/core/asset_bundle.h"
#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/loader.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace dt {

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

SceneManager::SceneManager()
    : active_(std::make_unique<Scene>("Untitled")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {
    persistent_->persistent_ = true;
}

SceneManager::~SceneManager() = default;

std::array<Scene*, 2> SceneManager::scenes() { return {active_.get(), persistent_.get()}; }

std::optional<std::pair<std::string, std::string>> SceneManager::readScene(const std::string& name) const {
    // A bundle wins over a source set by the game, and a set source replaces the asset lookup
    // altogether: when it returns nothing, the default path is not tried.
    if (auto inBundle = AssetBundle::findScene(name)) return inBundle;
    if (source_) return source_(name);
    auto path = Assets::find("Scenes/" + name + ".json");
    if (!path) return std::nullopt;
    auto text = Files::readText(*path);
    if (!text) return std::nullopt;
    return std::make_pair(*text, path->string());
}

bool SceneManager::sceneExists(const std::string& name) const { return readScene(name).has_value(); }

std::shared_ptr<SceneLoadOperation> SceneManager::loadScene(const std::string& name) {
    if (pendingSyncOp_) pendingSyncOp_->failed_ = pendingSyncOp_->done_ = true;
    pendingSync_ = name;
    pendingSyncOp_ = std::make_shared<SceneLoadOperation>(name);
    return pendingSyncOp_;
}

std::shared_ptr<SceneLoadOperation> SceneManager::loadSceneAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>(name);
    pendingAsync_.push_back(op);
    return op;
}

void SceneManager::onSceneLoaded(Weak<Object> owner, std::function<void(Scene&)> fn) {
    listeners_.push_back({owner, std::move(fn)});
}

void SceneManager::onSceneUnloading(Weak<Object> owner, std::function<void(Scene&)> fn) {
    unloadListeners_.push_back({owner, std::move(fn)});
}

// Each return of false comes before the first change to the running scene. Objects built up to a
// failure belong to the local list and go with it.
bool SceneManager::switchTo(const std::string& name) {
    auto file = readScene(name);
    if (!file) {
        Log::error("scene \"" + name + "\": no such scene");
        return false;
    }
    const std::string& source = file->second;
    json doc = json::parse(file->first, nullptr, false);
    if (doc.is_discarded()) {
        Log::error("scene \"" + name + "\": " + source + ": not valid JSON");
        return false;
    }
    if (!doc.is_object() || !doc.contains("objects")) {
        Log::error("scene \"" + name + "\": " + source + ": objects: missing");
        return false;
    }
    LoadContext ctx(source);
    std::vector<std::unique_ptr<GameObject>> built;
    std::vector<std::string> leftOut;
    std::string err;
    if (!SceneBuilder::checkNesting(doc, err) || !SceneBuilder::build(doc["objects"], ctx, built, err, &leftOut)) {
        Log::error("scene \"" + name + "\": " + source + ": " + err);
        return false;
    }
    for (const std::string& why : leftOut) Log::error("scene \"" + name + "\": " + source + ": " + why);

    // The new scene is complete: tear the old one down.
    Engine& e = Engine::current();
    {
        // Callbacks run from a copy, since one may register another listener and reallocate the
        // vector. The owner is tested right before its call because an earlier callback may have
        // destroyed it.
        auto listeners = unloadListeners_;
        for (auto& l : listeners)
            if (l.owner.get()) l.fn(*active_);
        std::erase_if(unloadListeners_, [](const UnloadListener& l) { return !l.owner.get(); });
    }
    for (auto& m : e.modules()) m->sceneUnloading(*active_);
    active_->tearingDown_ = true;
    {
        std::vector<Weak<GameObject>> roots;
        for (auto& r : active_->roots_) roots.emplace_back(r.get());
        for (auto& w : roots)
            if (GameObject* g = w.get()) e.destroyNow(g);
    }
    // Replaced before activation, so that code run by the waking objects sees the new scene in
    // activeScene().
    active_ = std::make_unique<Scene>(name);
    SceneBuilder::activate(std::move(built), *active_, nullptr);

    auto listeners = listeners_;
    for (auto& l : listeners)
        if (l.owner.get()) l.fn(*active_);
    std::erase_if(listeners_, [](const Listener& l) { return !l.owner.get(); });
    return true;
}

void SceneManager::processPending() {
    // An async load reads nothing until it activates; the file is read then, so a missing or
    // bad scene fails at that point like a direct load.
    std::vector<std::shared_ptr<SceneLoadOperation>> ops;
    // Taking the list out first lets operations be queued again, or requested by a callback during
    // a switch, without disturbing this loop; they wait for the next call.
    ops.swap(pendingAsync_);
    for (auto& op : ops) {
        if (op->framesWaited_ == 0 && !sceneExists(op->name_)) {
            Log::error("scene \"" + op->name_ + "\": no such scene");
            op->failed_ = op->done_ = true;
            continue;
        }
        ++op->framesWaited_;
        // Progress goes 0.3, 0.6, 0.9 over the first three calls, so the switch comes in the third
        // at the earliest. With allowActivation off, the operation is queued again at 0.9 until
        // the flag is set.
        op->progress_ = std::min(0.9f, 0.3f * static_cast<float>(op->framesWaited_));
        if (op->progress_ >= 0.9f && op->allowActivation) {
            bool ok = switchTo(op->name_);
            op->failed_ = !ok;
            op->progress_ = 1.0f;
            op->done_ = true;
        } else {
            pendingAsync_.push_back(op);
        }
    }
    if (pendingSync_) {
        // Request and operation are moved out before the switch: a loadScene call from a callback
        // then queues a fresh request for the next call instead of marking this operation failed.
        std::string name = *pendingSync_;
        auto op = std::move(pendingSyncOp_);
        pendingSync_.reset();
        bool ok = switchTo(name);
        if (op) {
            op->failed_ = !ok;
            op->progress_ = 1.0f;
            op->done_ = true;
        }
    }
}

void SceneManager::destroyAll() {
    Engine& e = Engine::current();
    for (Scene* s : scenes()) {
        s->tearingDown_ = true;
        std::vector<Weak<GameObject>> roots;
        for (auto& r : s->roots_) roots.emplace_back(r.get());
        for (auto& w : roots)
            if (GameObject* g = w.get()) e.destroyNow(g);
    }
    // Cleared after the objects are gone, so that loads or listeners added during their teardown
    // are dropped too.
    pendingAsync_.clear();
    pendingSync_.reset();
    pendingSyncOp_.reset();
    listeners_.clear();
    unloadListeners_.clear();
}

}  // namespace dt
