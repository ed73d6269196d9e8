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
// Any error names the file and the key and builds nothing.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dt {

class GameObject;
class Scene;
class LoadContext;

class SceneBuilder {
public:
    // Builds detached, not yet awake objects. On error returns false with err = "<key>: <why>".
    static bool build(const nlohmann::json& objects, LoadContext& ctx, std::vector<std::unique_ptr<GameObject>>& out,
                      std::string& err);
    // Puts built objects into a scene (or under a parent) and runs their creation steps.
    static void activate(std::vector<std::unique_ptr<GameObject>> objects, Scene& scene, GameObject* parent,
                         std::vector<GameObject*>* placed = nullptr);
};

// Every live object of the loaded scenes, in the scene-file format plus a "path" and the world
// position of each object (for --dump-scene).
nlohmann::json dumpScenes();

}  // namespace dt
