#include "game/core/fade_scene.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gui/gui.h"
#include "engine/render/render.h"
#include "engine/render/texture.h"
#include "game/core/game_state.h"

DT_DEFINE_COMPONENT(FadeScene)

FadeScene* FadeScene::Existing() { return GameState::current().fade.get(); }

FadeScene* FadeScene::Instance() {
    dt::Weak<FadeScene>& slot = GameState::current().fade;
    if (FadeScene* f = slot.get(); f && !f->destroyPending()) return f;
    dt::GameObject* g = dt::GameObject::create("Fade Scene");
    FadeScene* f = g->addComponent<FadeScene>();
    slot = f;
    return f;
}

void FadeScene::Begin(float startAlpha, float direction) {
    gameObject()->markSurviveSceneChange();
    _Color = dt::Color{1, 1, 1, startAlpha};
    _Direction = direction;
    // The white picture is made once and reused by every later Begin.
    if (!_Texture) _Texture = dt::Texture::solid(dt::Color{1, 1, 1, 1}, "Fade Scene");
}

void FadeScene::onGui() {
    // The GUI pass may run more than once a frame: alpha moves once per frame only.
    const uint64_t frame = dt::Time::frameCount();
    if (frame != steppedFrame_) {
        steppedFrame_ = frame;
        _Color.a = std::clamp(_Color.a + _Direction * 3.0f * dt::Time::deltaTime(), 0.0f, 1.0f);
    }
    if (_Color.a <= 0) return;  // clear: nothing to draw
    const dt::Rect screen{0, 0, static_cast<float>(dt::Screen::width()), static_cast<float>(dt::Screen::height())};
    dt::gui::drawTexture(screen, _Texture.get(), dt::Color{1, 1, 1, _Color.a});
}
