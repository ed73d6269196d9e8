/*
 * Drives the fountain through Wait, Anim and Disable, with m_State deciding which trigger messages
 * count. An entry is taken only in Wait and an exit only in Disable, so the throw itself carrying
 * the Dino out during Anim starts nothing. The waits are delayed calls, while the end of the spout
 * comes from the animation through AE_End.
 */
#include "game/play/water/up_water.h"

#include "engine/anim/animator.h"
#include "engine/core/find.h"
#include "engine/physics/physics.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "game/play/dino/dino.h"

using namespace dt;

DT_DEFINE_COMPONENT(UpWater)

namespace {
bool isDino(const Collider2D* other) { return other && other->gameObject()->tag() == "Dino"; }
}  // namespace

void UpWater::describe(TypeBuilder<UpWater>& b) {
    b.field("m_Delay", &UpWater::m_Delay);
    b.message("AE_End", &UpWater::AE_End)
        .message("OnTriggerEnter2D", &UpWater::OnTriggerEnter2D)
        .message("OnTriggerExit2D", &UpWater::OnTriggerExit2D);
}

void UpWater::start() {
    Dino* dino = Dino::Level();
    if (!dino) dino = findObjectOfType<Dino>();
    m_Dino = dino;
    m_Animator = getComponent<Animator>();
    if (Animator* a = m_Animator.get()) a->setEnabled(false);
}

void UpWater::OnTriggerEnter2D(Collider2D* other) {
    if (!isDino(other) || m_State != FountainState::Wait) return;
    // The state changes before the delay starts, so a second entry during m_Delay cannot schedule
    // another spout.
    m_State = FountainState::Anim;
    Weak<UpWater> self(this);
    if (MgrTool* tool = App::GetMgrTool())
        tool->DelayCall(this, m_Delay, [self] {
            if (UpWater* u = self.get()) u->Spout();
        });
}

void UpWater::OnTriggerExit2D(Collider2D* other) {
    if (!isDino(other) || m_State != FountainState::Disable) return;
    Weak<UpWater> self(this);
    if (MgrTool* tool = App::GetMgrTool())
        tool->DelayCall(this, kRearmSeconds, [self] {
            if (UpWater* u = self.get()) u->Rearm();
        });
}

void UpWater::Spout() {
    if (Dino* d = m_Dino.get()) d->SetState(Dino::State::UpWater);
    if (Animator* a = m_Animator.get()) {
        a->setEnabled(true);
        a->play("Begin", 0);
    }
    if (MgrAudio* audio = App::GetMgrAudio()) audio->PlayAudio(kSpoutSound, false, 1.0f, 1.0f, {}, false);
}

void UpWater::Rearm() { m_State = FountainState::Wait; }

void UpWater::AE_End() {
    if (Animator* a = m_Animator.get()) a->setEnabled(false);
    m_State = FountainState::Disable;
    // Something else may have changed the Dino's state during the spout; only one still in UpWater
    // is made to fall.
    if (Dino* d = m_Dino.get())
        if (d->GetState() == Dino::State::UpWater) d->SetState(Dino::State::FallDown);
}
