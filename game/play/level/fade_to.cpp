/*
 * Fades a subtree by running one value tween from 0 to 1 and computing each renderer's alpha from
 * it. The first update after the delay records the renderers and their starting alphas; that
 * update and later ones blend from those records towards the target alpha. Renderers are held
 * weakly, so one destroyed during the fade is skipped while the others go on.
 */
#include "game/play/level/fade_to.h"

#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/renderers.h"

using namespace dt;

namespace {
// The colour that carries a renderer's alpha, or null for renderers without one.
Color* tint(Renderer* r) {
    // The pointer leads into the renderer itself, so callers fetch it again on each update and do
    // not store it.
    if (auto* s = dynamic_cast<SpriteRenderer*>(r)) return &s->color;
    if (auto* m = dynamic_cast<MeshRenderer*>(r)) return &m->color;
    return nullptr;
}

struct Faded {
    Weak<Renderer> renderer;
    // Renderers with a single colour store the same alpha in both and use only fromStart.
    float fromStart, fromEnd;  // line renderers fade both ends
};
}  // namespace

TweenHandle FadeTo(GameObject* go, float alpha, float seconds, float delay, Ease ease) {
    if (!go) return {};
    auto faded = std::make_shared<std::vector<Faded>>();
    // The list and this flag live on the heap because the callback's own captures are const. The
    // flag is separate from the list so that a subtree without renderers is searched once, not on
    // each update.
    auto taken = std::make_shared<bool>(false);
    Weak<GameObject> target(go);
    return Tween::value(go, 0, 1, seconds).delay(delay).ease(ease).onUpdate([target, faded, taken, alpha](float t) {
        GameObject* g = target.get();
        if (!g) return;
        if (!*taken) {  // start values are those when the delay ends
            *taken = true;
            for (Renderer* r : g->getComponentsInChildren<Renderer>(true)) {
                if (Color* c = tint(r))
                    faded->push_back({r, c->a, c->a});
                else if (auto* l = dynamic_cast<LineRenderer*>(r))
                    faded->push_back({r, l->startColor.a, l->endColor.a});
            }
        }
        for (const Faded& f : *faded) {
            Renderer* r = f.renderer.get();
            if (!r) continue;
            if (Color* c = tint(r))
                c->a = f.fromStart + (alpha - f.fromStart) * t;
            else if (auto* l = dynamic_cast<LineRenderer*>(r)) {
                // With a start of 0.8, a target of 0.2 and t at 0.5 the alpha is 0.8 - 0.6 * 0.5 =
                // 0.5.
                l->startColor.a = f.fromStart + (alpha - f.fromStart) * t;
                l->endColor.a = f.fromEnd + (alpha - f.fromEnd) * t;
            }
        }
    });
}
