/*
 * Walks the roots of every loaded scene by GameObject::visit, either up to the first name match or
 * through all objects to collect a tag's matches.
 */
#include "engine/core/find.h"

namespace dt {

GameObject* findGameObject(const std::string& name) {
    GameObject* found = nullptr;
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& r : s->roots()) {
            r->visit(false, [&](const GameObject& g) {
                if (g.name() == name) found = const_cast<GameObject*>(&g);
                // Returning false ends only this root's walk; the check after it ends the whole
                // search.
                return !found;
            });
            if (found) return found;
        }
    return nullptr;
}

std::vector<GameObject*> findGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    for (Scene* s : Engine::current().scenes().scenes())
        for (auto& r : s->roots())
            r->visit(false, [&](const GameObject& g) {
                if (g.tag() == tag) out.push_back(const_cast<GameObject*>(&g));
                return true;
            });
    return out;
}

}  // namespace dt
