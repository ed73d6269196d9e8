// Assets on disk and the resource folders.
//
// Assets are searched in a list of roots, first match wins: by default the build's generated
// assets folder, then the source assets folder (the executable's --assets adds one in front).
// Resource paths ("Prefabs/App", "Jsons/levels") are relative to <root>/Resources and carry no
// extension. Templates are cached and shared; unloadUnused() drops what nobody holds.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace dt {

class GameObject;

class Assets {
public:
    static const std::vector<std::filesystem::path>& roots();
    static void setRoots(std::vector<std::filesystem::path> roots);
    static void addRootFront(const std::filesystem::path& root);
    // First existing file <root>/<relative><ext> for each root and each extension (an empty
    // list means the name as given).
    static std::optional<std::filesystem::path> find(const std::string& relative,
                                                     const std::vector<std::string>& exts = {});
};

// An object template: the description of one object (with children and components) in the
// scene-file format, parsed once.
struct Template {
    std::string path;    // resource path, e.g. "Prefabs/App"
    std::string source;  // file it came from, for logs
    nlohmann::json root;
};

class Resources {
public:
    // The template at Resources/<path>.json, or null (logged when the file is bad; silent when
    // there is no such file).
    static std::shared_ptr<const Template> loadTemplate(const std::string& path);
    // A template from text (asset bundles); null and logged when bad.
    static std::shared_ptr<const Template> templateFromText(const std::string& path, const std::string& text,
                                                            const std::string& source);
    // The text at Resources/<path> with .json, .txt or no extension, or nullopt.
    static std::optional<std::string> loadText(const std::string& path);
    static std::optional<std::filesystem::path> findResource(const std::string& path,
                                                             const std::vector<std::string>& exts);
    // Drops cached templates that nothing outside the cache holds.
    static void unloadUnused();
    static size_t cachedTemplates();
};

// Creates an object from a template. Without a parent it becomes a root of the active scene at
// the template's pose; with one it becomes its child with the template's local pose. The new
// object is named "<name>(Clone)". Creation steps (awake, onEnable) run inside this call, after
// every field of the template is set. Null (logged) when the template is bad.
GameObject* instantiate(const Template& t, GameObject* parent = nullptr);

}  // namespace dt
