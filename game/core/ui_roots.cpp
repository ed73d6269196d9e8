/*
 * Picks the scene's UI root in one pass over the root list, testing for pending destruction before
 * the name, so a dying root never wins.
 */
#include "game/core/ui_roots.h"

#include "engine/core/engine.h"
#include "engine/ui/widgets.h"

dt::GameObject* SceneUIRoot() {
    dt::Scene* active = &dt::Engine::current().scenes().activeScene();
    dt::GameObject* first = nullptr;
    for (dt::UIRoot* r : dt::UIRoot::list()) {
        dt::GameObject* go = r->gameObject();
        if (go->scene() != active || go->destroyPending()) continue;
        if (go->name() == "UI Root") return go;
        if (!first) first = go;
    }
    return first;
}
