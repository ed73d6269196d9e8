/*
 * Gives buttons a fixed local x on wide screens. The camera's aspect is read anew on each check
 * and never stored; SetWideScreenX skips that check, so calling it directly moves the object on
 * any screen.
 */
#include "game/core/detection.h"

#include "engine/render/camera.h"

DT_DEFINE_COMPONENT(Detection)

bool Detection::IsWideScreen() {
    dt::Camera* cam = dt::Camera::main();
    return cam && cam->aspect() > 2.0f;
}

void Detection::IfWideScreen(const std::function<void()>& action) {
    if (action && IsWideScreen()) action();
}

void Detection::AdjustForWideScreen(dt::GameObject* go, WideScreenKind kind) {
    if (IsWideScreen()) SetWideScreenX(go, kind);
}

void Detection::SetWideScreenX(dt::GameObject* go, WideScreenKind kind) {
    if (!go) return;
    float x;
    switch (kind) {
        case WideScreenKind::Home: x = 50.0f; break;
        case WideScreenKind::Ad: x = -170.0f; break;
        case WideScreenKind::AdClose: x = -432.3f; break;
        case WideScreenKind::Rate: x = -3.5f; break;
        // Leaving here keeps the unset x from being used below.
        default: return;
    }
    dt::Vec3 p = go->transform().localPosition();
    go->transform().setLocalPosition({x, p.y, p.z});
}
