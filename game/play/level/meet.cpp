/*
 * Plays out the end of a level in two steps. start switches the animator off so that the closing
 * animation waits; MeetBegin switches it on, and the MeetEnd message then does the closing work.
 * Without an animator MeetBegin calls MeetEnd itself, so the level still ends.
 */
#include "game/play/level/meet.h"

#include "engine/anim/animator.h"
#include "engine/core/find.h"
#include "engine/core/type_builder.h"
#include "engine/ui/tweens.h"
#include "engine/ui/widgets.h"
#include "game/core/app.h"
#include "game/core/managers.h"
#include "game/core/quit_app.h"
#include "game/core/ui_roots.h"

DT_DEFINE_COMPONENT(Destination)
DT_DEFINE_COMPONENT(Meet)

void Meet::describe(dt::TypeBuilder<Meet>& b) {
    b.field("m_Mask", &Meet::m_Mask).message("MeetBegin", &Meet::MeetBegin).message("MeetEnd", &Meet::MeetEnd);
}

void Meet::start() {
    auto* anim = getComponent<dt::Animator>();
    // Held weakly: an animator destroyed before the end counts as missing, and MeetBegin then
    // takes the direct way.
    animator_ = anim;
    if (anim) anim->setEnabled(false);
}

void Meet::MeetBegin() {
    begun_ = true;
    if (auto* anim = animator_.get())
        anim->setEnabled(true);
    else
        MeetEnd();  // no closing animation: end at once
}

void Meet::MeetEnd() {
    if (auto* mask = m_Mask.get()) mask->setActive(true);
    if (MgrAudio* a = App::GetMgrAudio()) a->PlayAudio("leavel_complete", false, 1, 1, nullptr, false);
    if (MgrLevel* level = App::GetMgrLevel())
        level->LoadLevel("select", 3.0f, LoadType::StreamFadeAsync, 0, true, true);
    // The interface fades in 0.3 s, well within the 3 s given to the level change.
    if (dt::GameObject* root = SceneUIRoot()) dt::UITweenAlpha::Begin(root, 0.3f, 0.0f);
    // The back key does nothing while the level closes.
    if (QuitApp* q = QuitApp::Find()) dt::destroy(q->gameObject());
}
