/*
 * Trigger enter and stay lead to one handler, which clears _CanBreak before it does anything else,
 * so repeated stay messages cannot start a second break. Sound, falling parts and fades are set
 * off together, and two timed destroys then remove the trigger and the barrier.
 */
#include "game/play/hills/stone_and_wood.h"

#include "engine/physics/physics.h"
#include "game/play/dino/dino.h"
#include "game/play/level/fade_to.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(StoneAndWood)

void StoneAndWood::describe(TypeBuilder<StoneAndWood>& b) {
    b.message("OnTriggerEnter2D", &StoneAndWood::OnTriggerEnter2D)
        .message("OnTriggerStay2D", &StoneAndWood::OnTriggerStay2D);
}

// Carried in, the Dino breaks nothing; let go inside, it breaks the barrier without coming in
// again.
void StoneAndWood::OnTriggerStay2D(Collider2D* other) { OnTriggerEnter2D(other); }

void StoneAndWood::OnTriggerEnter2D(Collider2D* other) {
    if (!other || !_CanBreak) return;
    GameObject* g = other->gameObject();
    if (!g->compareTag("Dino")) return;
    if (Dino* d = g->getComponent<Dino>(); d && d->GetState() == Dino::State::Drag) return;

    _CanBreak = false;
    mech::PlayAudio("wood_crash");
    for (Rigidbody2D* rb : gameObject()->getComponentsInChildren<Rigidbody2D>(true)) {
        rb->setKinematic(false);
        rb->setAngularDrag(1);
        rb->gameObject()->setTag("Stone");
        // The delay of 1 s plus the fade of 1 s ends at 2 s, just as kBarrierLife removes the
        // parts; change these together.
        FadeTo(rb->gameObject(), 0, kFadeSeconds, kFadeDelay, Ease::Linear);
    }
    if (Collider2D* own = getComponent<Collider2D>()) destroy(own, kTriggerLife);
    destroy(gameObject(), kBarrierLife);
}
