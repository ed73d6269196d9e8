// Building objects from scene files and templates, and writing live objects back out.
//
// Object description (JSON):
//   { "name": "Dino", "id": "dino", "tag": "Dino", "layer": "Dino" | 8, "active": true,
//     "position": [x, y, z], "rotation": z | [x, y, z], "scale": s | [x, y] | [x, y, z],
//     "components": [ { "type": "Dino", "id": "dinoMain", "enabled": true,
//                       "fields": { "_Speed": 3, "_Target": { "ref": "dest" } } } ],
//     "children": [ ... ] }
// An entry with "template": "Prefabs/Food/Apple" starts from that template and overrides what
// it states: name, tag, layer, active and pose replace; "components" entries merge their
// fields into the template's first component of that type (or add one); "children" append.
// Ids inside a template are private to each use of it.
// A scene file is { "objects": [ ... ] }; a template file is { "object": { ... } }.
// Any error names the file and the key and builds nothing, with one exception: a number beyond
// what its value may reach (positions beyond +-kMaxCoordinate on an axis, scales beyond
// +-kMaxScale, a field's own bound, anything a float cannot hold) leaves out only the file's
// entry that holds it, when the caller allows that. Templates that hold themselves (A in A, or
// A in B in A) and objects nested more than 64 deep are refused.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dt {

class GameObject;
class Scene;
class LoadContext;
struct Template;

// The largest magnitude a scene file may give a position on any axis (units, metres for the
// physics), and a scale on any axis.
inline constexpr float kMaxCoordinate = 1e5f;
inline constexpr float kMaxScale = 1e3f;

class SceneBuilder {
public:
    // How deep arrays and objects of a scene or template file may nest (real files: about 20).
    static constexpr size_t kMaxNesting = 256;
    // False with err = "<top-level key>: <why>" when the document nests deeper than that; run on
    // every parsed file before anything else walks it.
    static bool checkNesting(const nlohmann::json& doc, std::string& err);

    // Builds detached, not yet awake objects. On error returns false with err = "<key>: <why>".
    // With leftOut, an entry holding a number beyond its bound is left out instead, and its
    // reason ("<key>: <why>; objects[i] is left out") added there; references to it read empty.
    static bool build(const nlohmann::json& objects, LoadContext& ctx, std::vector<std::unique_ptr<GameObject>>& out,
                      std::string& err, std::vector<std::string>* leftOut = nullptr);
    // Builds one object from a template, as build() does for a file holding its root: a use of
    // the template inside itself is the cycle it is.
    static std::unique_ptr<GameObject> buildTemplate(const Template& t, LoadContext& ctx, std::string& err);
    // Puts built objects into a scene (or under a parent) and runs their creation steps.
    static void activate(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene, GameObject* parent,
                         std::vector<GameObject*>* placed = nullptr);
};

// Every live object of the loaded scenes, in the scene-file format plus a "path" and the world
// position of each object (for --dump-scene).
nlohmann::json dumpScenes();

}  // namespace dt
