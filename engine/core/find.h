// Look-ups across every loaded scene (the active one and the persistent one), in scene order,
// depth-first. Only objects active in the hierarchy count unless includeInactive is set.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace dt {

template <class T> T* findObjectOfType(bool includeInactive = false) {
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& r : s->roots())
            if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& r : s->roots())
            for (T* t : r->getComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

// The first active object of that name (depth-first over all scenes), or nullptr.
GameObject* findGameObject(const std::string& name);
// Every active object with that tag.
std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag);

}  // namespace dt
