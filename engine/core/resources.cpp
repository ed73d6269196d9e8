/*
 * Finds asset files under a list of roots, parses object templates out of them and builds live
 * objects from those templates. loadTemplate() goes from the cache to findResource(), then to
 * templateFromText(), which validates the text; instantiate() takes the result, builds the object
 * tree and puts it in a scene. The root list and the template cache are shared by the whole
 * process, and changing the roots does not clear the cache.
 */
#include "engine/core/resources.h"

#include <map>

#include "engine/core/engine.h"
#include "engine/core/fields.h"
#include "engine/core/files.h"
#include "engine/core/game_object.h"
#include "engine/core/loader.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

#ifndef DT_SOURCE_ASSETS
// Relative fallbacks: without a definition from the build, assets are looked up from the working
// directory.
#define DT_SOURCE_ASSETS "assets"
#endif
#ifndef DT_BUILD_ASSETS
#define DT_BUILD_ASSETS "build/assets"
#endif

namespace dt {
namespace {
std::vector<fs::path>& rootList() {
    static std::vector<fs::path> r = {fs::path(DT_BUILD_ASSETS), fs::path(DT_SOURCE_ASSETS)};
    return r;
}
std::map<std::string, std::shared_ptr<const Template>>& templateCache() {
    static std::map<std::string, std::shared_ptr<const Template>> c;
    return c;
}
}  // namespace

const std::vector<fs::path>& Assets::roots() { return rootList(); }
void Assets::setRoots(std::vector<fs::path> roots) { rootList() = std::move(roots); }
void Assets::addRootFront(const fs::path& root) { rootList().insert(rootList().begin(), root); }

std::optional<fs::path> Assets::find(const std::string& relative, const std::vector<std::string>& exts) {
    // Names come from our own files and code, but never let one climb out of the roots.
    if (relative.find("..") != std::string::npos || (!relative.empty() && relative[0] == '/')) return std::nullopt;
    // With an error code, a path that cannot be examined counts as no match instead of throwing.
    std::error_code ec;
    // Roots are the outer loop, so a file in an earlier root wins whatever its extension: with
    // .json and .txt asked for, a .txt in the first root beats a .json in the second.
    for (auto& root : rootList()) {
        if (exts.empty()) {
            fs::path p = root / relative;
            if (fs::is_regular_file(p, ec)) return p;
        }
        for (auto& e : exts) {
            fs::path p = root / (relative + e);
            if (fs::is_regular_file(p, ec)) return p;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> Resources::findResource(const std::string& path, const std::vector<std::string>& exts) {
    return Assets::find("Resources/" + path, exts);
}

std::shared_ptr<const Template> Resources::templateFromText(const std::string& path, const std::string& text,
                                                            const std::string& source) {
    // With exceptions off, bad text yields a discarded value, which the next test catches.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        Log::error("template \"" + path + "\": " + source + ": not valid JSON");
        return nullptr;
    }
    if (!doc.is_object() || !doc.contains("object") || !doc["object"].is_object()) {
        Log::error("template \"" + path + "\": " + source + ": object: missing");
        return nullptr;
    }
    if (std::string err; !SceneBuilder::checkNesting(doc, err)) {
        Log::error("template \"" + path + "\": " + source + ": " + err);
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->path = path;
    t->source = source;
    t->root = std::move(doc["object"]);
    return t;
}

std::shared_ptr<const Template> Resources::loadTemplate(const std::string& path) {
    auto& cache = templateCache();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto file = findResource(path, {".json"});
    if (!file) return nullptr;
    auto text = Files::readText(*file);
    if (!text) {
        Log::error("template \"" + path + "\": cannot read " + file->string());
        return nullptr;
    }
    auto t = templateFromText(path, *text, file->string());
    // Only good templates are cached, so a missing or bad file is read again, and a bad one logged
    // again, at the next call.
    if (t) cache[path] = t;
    return t;
}

std::optional<std::string> Resources::loadText(const std::string& path) {
    auto file = findResource(path, {".json", ".txt", ""});
    if (!file) return std::nullopt;
    return Files::readText(*file);
}

void Resources::unloadUnused() {
    auto& cache = templateCache();
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means the cache's own pointer is the last one left.
        if (it->second.use_count() == 1)
            it = cache.erase(it);
        else
            ++it;
    }
}

size_t Resources::cachedTemplates() { return templateCache().size(); }

GameObject* instantiate(const Template& t, GameObject* parent) {
    LoadContext ctx(t.source);
    std::vector<std::unique_ptr<GameObject>> built;
    std::string err;
    auto root = SceneBuilder::buildTemplate(t, ctx, err);
    if (!root) {
        Log::error("template \"" + t.path + "\": " + t.source + ": " + err);
        return nullptr;
    }
    built.push_back(std::move(root));
    // Renamed before activate(), so whatever runs from there on sees the "(Clone)" name.
    built[0]->setName(built[0]->name() + "(Clone)");
    std::vector<GameObject*> placed;
    // A parent that is in no scene is still passed on as the parent, with the active scene as the
    // target.
    Scene& scene = parent && parent->scene() ? *parent->scene() : Engine::current().scenes().activeScene();
    SceneBuilder::activate(std::move(built), scene, parent, &placed);
    return placed.empty() ? nullptr : placed[0];
}

}  // namespace dt
