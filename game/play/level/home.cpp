/*
 * Runs the home button from two flags: _Locked picks the picture that is shown, and _Busy makes
 * presses and clicks do nothing for a while. start scales the open picture to zero and begins the
 * first busy time. An accepted click begins another one, opens the lock, plays the sound and asks
 * the level manager for the next scene.
 */
#include "game/play/level/home.h"

#include "engine/core/type_builder.h"
#include "engine/ui/tweens.h"
#include "game/core/app.h"
#include "game/core/detection.h"
#include "game/core/managers.h"

DT_DEFINE_COMPONENT(Home)

void Home::describe(dt::TypeBuilder<Home>& b) {
    b.field("_LockSprite", &Home::_LockSprite)
        .field("_UnlockSprite", &Home::_UnlockSprite)
        .field("_NextLevel", &Home::_NextLevel)
        .message("OnPress", &Home::OnPress)
        .message("OnClick", &Home::OnClick);
}

void Home::start() {
    if (auto* u = _UnlockSprite.get()) u->transform().setLocalScale({0, 0, 0});
    Detection::AdjustForWideScreen(gameObject(), Detection::WideScreenKind::Home);
    busyFor(1.0f);
}

void Home::busyFor(float seconds) {
    // The flag is cleared only by the delayed call. _Busy is true from construction and OnClick
    // returns while it is set, so two of these timers do not overlap and an early one cannot cut a
    // later busy time short.
    _Busy = true;
    dt::Weak<Home> me(this);
    if (MgrTool* tool = App::GetMgrTool())
        tool->DelayCall(this, seconds, [me] {
            if (auto* h = me.get()) h->_Busy = false;
        });
}

void Home::SetLocked(bool locked) {
    _Locked = locked;
    dt::GameObject* show = locked ? _LockSprite.get() : _UnlockSprite.get();
    dt::GameObject* hide = locked ? _UnlockSprite.get() : _LockSprite.get();
    if (show) {
        // The picture must be active before its tweens can show it. The other one is not
        // deactivated below, only shrunk and faded to nothing.
        show->setActive(true);
        dt::UITweenScale::Begin(show, 0.3f, {1, 1, 1});
        dt::UITweenAlpha::Begin(show, 0.3f, 1.0f);
        if (MgrTool* tool = App::GetMgrTool()) tool->BounceBig(show, 0.3f, false);
    }
    if (hide) {
        dt::UITweenScale::Begin(hide, 0.3f, {0, 0, 0});
        dt::UITweenAlpha::Begin(hide, 0.3f, 0.0f);
    }
}

void Home::OnPress(bool pressed) {
    if (_Busy) return;
    // The press effect goes to the picture now shown: it grows to 1.2 while held and returns to 1
    // on release.
    dt::GameObject* pic = _Locked ? _LockSprite.get() : _UnlockSprite.get();
    const float s = pressed ? 1.2f : 1.0f;
    dt::UITweenScale::Begin(pic, 0.2f, {s, s, s});
}

void Home::OnClick() {
    if (_Busy) return;
    busyFor(0.5f);
    // Once the lock is open a later click only restarts the busy time, so the load is requested
    // once.
    if (!_Locked) return;
    // The lock opens and the click sounds even when the scene manager refuses the load because
    // another one runs; the button is used up either way, so no second attempt is made.
    SetLocked(false);
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayAudio("button_press", false, 1, 1, nullptr, false);
    if (MgrLevel* level = App::GetMgrLevel())
        level->LoadLevel(_NextLevel, 0.5f, LoadType::LoadingCacheStreamFadeAsync, 0, true, true);
}
