/*
 * Drives the small animals of a level, which react to touches, to the Dino entering a zone and to
 * coming into or going out of view. Creature supplies the helpers that play animator states and
 * subscribe to the shared contact and visibility relays. The squirrel and the crab are small state
 * machines moved on by messages and delayed calls, the snake and the dragonfly roam around their
 * start position by tweens, and the crocodile opens and closes. Callbacks that need the creature
 * hold it weakly and do nothing once it is gone.
 */
#include "game/play/mechanisms/creatures.h"

#include "engine/anim/animator.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/tweens.h"
#include "game/play/level/collider2d_event.h"
#include "game/play/level/visible_event.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(Creature)
DT_DEFINE_COMPONENT(Squirrel)
DT_DEFINE_COMPONENT(Crab)
DT_DEFINE_COMPONENT(Snake)
DT_DEFINE_COMPONENT(Dragonfly)
DT_DEFINE_COMPONENT(Crocodile)
DT_DEFINE_COMPONENT(ReactingCreature)
DT_DEFINE_COMPONENT(Spider)
DT_DEFINE_COMPONENT(Mouse)
DT_DEFINE_COMPONENT(Chameleon)
DT_DEFINE_COMPONENT(EatFlower)
DT_DEFINE_COMPONENT(Cabrite)

// ---- Creature ----

void Creature::play(const std::string& state) {
    // Without an Animator the request is ignored, and the caller's sounds and timers still run.
    if (Animator* a = getComponent<Animator>()) a->play(state);
}

bool Creature::visible() const {
    // A creature without a sprite renderer counts as out of view, so sounds that depend on this
    // stay silent.
    SpriteRenderer* r = getComponent<SpriteRenderer>();
    return r && r->isVisible();
}

void Creature::onZoneEnter(GameObject* zone, std::function<void(Collider2D*)> fn) {
    // The creature is the owner, so its handler is dropped with it even when the zone object lives
    // on. The inner lambda leaves out the zone, which these callers do not need. A null zone gives
    // no relay and nothing is subscribed.
    if (Collider2DEvent* relay = Collider2DEvent::Get(zone))
        relay->Event_TriggerEnter2D.add(this, [fn = std::move(fn)](GameObject*, Collider2D* other) { fn(other); });
}

void Creature::onVisible(GameObject* go, std::function<void()> fn) {
    // The relay is added on demand, so the object needs no VisibleEvent set up beforehand.
    if (VisibleEvent* v = VisibleEvent::Get(go)) v->Event_BecameVisible.add(this, std::move(fn));
}

void Creature::onInvisible(GameObject* go, std::function<void()> fn) {
    if (VisibleEvent* v = VisibleEvent::Get(go)) v->Event_BecameInvisible.add(this, std::move(fn));
}

// ---- Squirrel ----

void Squirrel::describe(TypeBuilder<Squirrel>& b) {
    b.field("_Range", &Squirrel::_Range);
    b.message("OnPress", &Squirrel::OnPress).message("Run", &Squirrel::Run).message("Idle", &Squirrel::Idle);
}

void Squirrel::start() {
    _StartX = transform().position().x;
    Weak<Squirrel> self(this);
    // The repeat is given the object and not this component, hence the weak reference. A tick acts
    // only in Idle; one that comes during another state is lost, not queued.
    mech::RandomRepeat(
        gameObject(),
        [self] {
            if (Squirrel* s = self.get()) s->OnRandomTick();
        },
        10, 15);
    onVisible(gameObject(), [self] {
        if (Squirrel* s = self.get()) s->OnVisible();
    });
}

void Squirrel::OnRandomTick() {
    if (_State == SquirrelState::Idle) SetState(SquirrelState::Get);
}

void Squirrel::OnVisible() {
    // The delayed sound in SetState is skipped for a squirrel out of view; this starts the loop if
    // it comes into view while still running.
    if (_State == SquirrelState::Run) mech::PlayAudio("squirrel_move", true);
}

void Squirrel::OnPress(bool pressed) {
    if (pressed && _State == SquirrelState::Idle) SetState(SquirrelState::Get);
}

void Squirrel::OnPutTime() {
    // Leaving Run also ends the movement, since update works only in that state. The loop is
    // stopped here because SetState does nothing about sound for Put.
    SetState(SquirrelState::Put);
    mech::StopAudio("squirrel_move");
}

void Squirrel::SetState(SquirrelState s) {
    // A repeated request for the present state must do nothing, or Get would schedule a second
    // pair of timers.
    if (s == _State) return;
    _State = s;
    Weak<Squirrel> self(this);
    switch (s) {
        case SquirrelState::Get:
            play("Get");
            if (visible()) mech::PlayAudio("squirrel_slider");
            // Both timers count from the start of Get. The loop starts at 0.4 s and the end comes
            // after 3 s at the earliest, so the stop cannot come before the start. With a draw of
            // 4.5 s the loop lasts about 4.1 s.
            mech::DelayCall(this, Random::range(3.0f, 6.0f), [self] {
                if (Squirrel* q = self.get()) q->OnPutTime();
            });
            mech::DelayCall(this, 0.4f, [self] {
                if (Squirrel* q = self.get(); q && q->visible()) mech::PlayAudio("squirrel_move", true);
            });
            break;
        case SquirrelState::Put: play("Put"); break;
        // The other states need only the new _State; for Run that is enough to make update move
        // the squirrel.
        default: break;
    }
}

void Squirrel::update() {
    if (_State != SquirrelState::Run) return;
    Vec3 p = transform().position();
    p.x += static_cast<float>(_Direction) * Time::deltaTime() * kRunSpeed;
    transform().setPosition(p);
    // _Range holds two distances from the start, x to the left and y to the right. With _StartX 10
    // and _Range (2, 3) the squirrel turns right once below 8 and left once above 13. The
    // direction is set and not flipped, so a frame that is still past the limit does not turn it
    // back.
    if (_StartX - p.x > _Range.x) {
        _Direction = 1;
        transform().setLocalScale({-1, 1, 1});
    } else if (p.x - _StartX > _Range.y) {
        _Direction = -1;
        transform().setLocalScale({1, 1, 1});
    }
}

// ---- Crab ----

void Crab::describe(TypeBuilder<Crab>& b) {
    b.field("_Tri", &Crab::_Tri).field("_PathName", &Crab::_PathName);
    b.message("OnClick", &Crab::OnClick).message("AE_Run", &Crab::AE_Run).message("OnComplate", &Crab::OnComplate);
}

void Crab::start() {
    Weak<Crab> self(this);
    onZoneEnter(_Tri.get(), [self](Collider2D* other) {
        if (Crab* c = self.get()) c->OnTriEnter(other);
    });
    // Going out of view silences the crab but leaves _State alone, so the walk goes on and the
    // next handler can start the loop again.
    onInvisible(gameObject(), [] { mech::StopAudio("cartoon_accent"); });
    onVisible(gameObject(), [self] {
        if (Crab* c = self.get(); c && c->_State == CrabState::Walk) mech::PlayAudio("cartoon_accent", true);
    });
}

void Crab::OnTriEnter(Collider2D* other) {
    // Appear does not change _State; the walk begins only when the AE_Run message arrives.
    if (_State == CrabState::Wait && mech::HasTag(other, "Dino")) play("Appear");
}

void Crab::OnClick() {
    if (_State == CrabState::Wait)
        play("Appear");
    else if (_State == CrabState::Walk)
        SetState(CrabState::Hide);
}

void Crab::AE_Run() {
    // This test needs the state from before the walk, so it must come ahead of SetState. From Wait
    // a new trip along the path begins; from Hide the paused tween goes on from where it stopped.
    if (_State == CrabState::Wait)
        Tween::movePath(gameObject(), _PathName, kPathSeconds).ease(Ease::Linear).onCompleteMessage("OnComplate");
    else
        Tween::resumeAll(gameObject());
    SetState(CrabState::Walk);
}

// Back in Wait, the crab can be sent on a new trip by a click or by the Dino.
void Crab::OnComplate() { SetState(CrabState::Wait); }

// _State stays Hide here, which is how AE_Run knows to resume the path and not start it again.
void Crab::OnReappear() { play("Appear"); }

void Crab::SetState(CrabState s) {
    if (s == _State) return;
    switch (s) {
        case CrabState::Wait:
            mech::StopAudio("cartoon_accent");
            play("Wait");
            break;
        case CrabState::Walk: mech::PlayAudio("cartoon_accent", true); break;
        case CrabState::Hide: {
            mech::StopAudio("cartoon_accent");
            // Paused and not stopped, so that the place along the path is kept for AE_Run.
            Tween::pauseAll(gameObject());
            play("Disappear");
            Weak<Crab> self(this);
            mech::DelayCall(this, kHideSeconds, [self] {
                if (Crab* c = self.get()) c->OnReappear();
            });
            break;
        }
    }
    _State = s;
}

// ---- Snake ----

void Snake::describe(TypeBuilder<Snake>& b) {
    b.message("OnArrived", &Snake::OnArrived).message("OnPress", &Snake::OnPress);
}

void Snake::start() {
    _StartPosition = transform().position();
    Weak<Snake> self(this);
    mech::RandomRepeat(
        gameObject(),
        [self] {
            if (Snake* s = self.get()) s->Wander();
        },
        3, 6);
}

void Snake::Wander() {
    play("Walk");
    // The goal is drawn around the start position and not the present one, so the snake cannot
    // drift away over many walks. With a start x of 10 and a draw of -2 the goal is 8; a snake at
    // 9 then goes left with x scale kScale, while a walk to the right uses -kScale.
    const float targetX = _StartPosition.x + Random::range(-kWanderRange, kWanderRange);
    const bool right = targetX > transform().position().x;
    transform().setLocalScale({right ? -kScale : kScale, kScale, kScale});
    Tween::moveTo(gameObject(), {targetX, _StartPosition.y, _StartPosition.z}, 3)
        .speed(kSpeed)
        .ease(Ease::Linear)
        .onCompleteMessage("OnArrived");
}

void Snake::OnArrived() { play("Idle"); }

void Snake::OnPress(bool pressed) {
    if (!pressed) return;
    // The walk is cut short, so Idle is played here and not left to the OnArrived message of a
    // finished move.
    Tween::stopAll(gameObject());
    play("Idle");
}

// ---- Dragonfly ----

void Dragonfly::start() {
    _StartPosition = transform().position();
    Weak<Dragonfly> self(this);
    mech::RandomRepeat(
        gameObject(),
        [self] {
            if (Dragonfly* d = self.get()) d->Fly();
        },
        3, 3);
    onVisible(gameObject(), [self] {
        if (Dragonfly* d = self.get()) d->OnVisible();
    });
}

void Dragonfly::Fly() {
    // Ticks out of view are skipped. OnVisible makes up for them by starting a flight at once,
    // without waiting for the next tick.
    if (visible()) flyNow();
}

void Dragonfly::OnVisible() { flyNow(); }

void Dragonfly::flyNow() {
    const float dx = Random::range(-15.0f, 15.0f);
    transform().setLocalScale(dx > 0 ? Vec3{-1, 1, 1} : Vec3{1, 1, 1});
    const float dy = Random::range(-5.0f, 5.0f);
    Vec3 p = transform().position();
    // Both offsets count from the start position, which keeps the goals within 15 units sideways
    // and 5 units up or down of it. A start of (10, 2) with offsets -4 and 3 gives the goal (6,
    // 5). The depth is the present one.
    Tween::moveTo(gameObject(), {_StartPosition.x + dx, _StartPosition.y + dy, p.z}, kFlySeconds).ease(Ease::Linear);
}

// ---- Crocodile ----

void Crocodile::describe(TypeBuilder<Crocodile>& b) {
    b.field("_Head", &Crocodile::_Head).field("_Collider", &Crocodile::_Collider).field("_Range", &Crocodile::_Range);
}

void Crocodile::jaw(bool open) {
    GameObject* j = _Collider.get();
    // One rotation tween serves both ways, with the flag choosing the direction. A missing
    // collider object or tween leaves the jaw as it is.
    if (UITweenRotation* t = j ? j->getComponent<UITweenRotation>() : nullptr) t->play(open);
}

void Crocodile::start() {
    jaw(false);
    Weak<Crocodile> self(this);
    onZoneEnter(_Range.get(), [self](Collider2D* other) {
        if (Crocodile* c = self.get()) c->OnRangeEnter(other);
    });
    onInvisible(_Head.get(), [self] {
        if (Crocodile* c = self.get()) c->OnHeadInvisible();
    });
}

void Crocodile::OnRangeEnter(Collider2D* other) {
    // While open, further Dino colliders entering the zone do not restart the animation or the
    // jaw.
    if (!mech::HasTag(other, "Dino") || _IsOpen) return;
    _IsOpen = true;
    if (GameObject* h = _Head.get())
        if (Animator* a = h->getComponent<Animator>()) a->play("Open");
    jaw(true);
}

void Crocodile::OnHeadInvisible() {
    // The crocodile closes when its head goes out of view, not when the Dino leaves the zone.
    // Clearing the flag lets the next entry open it again.
    _IsOpen = false;
    if (GameObject* h = _Head.get())
        if (Animator* a = h->getComponent<Animator>()) a->play("Close");
    jaw(false);
}

// ---- The reacting animals ----

void ReactingCreature::OnZoneEnter(Collider2D* other) {
    // The reaction is the animator state "Idle". Nothing is remembered, so each new entry of the
    // Dino asks for it again.
    if (mech::HasTag(other, "Dino")) play("Idle");
}

void ReactingCreature::subscribeZone(GameObject* zone) {
    Weak<ReactingCreature> self(this);
    // A null zone subscribes nothing, and the animal is then left with its other triggers.
    onZoneEnter(zone, [self](Collider2D* other) {
        if (ReactingCreature* r = self.get()) r->OnZoneEnter(other);
    });
}

void Spider::describe(TypeBuilder<Spider>& b) {
    b.field("_Tri", &Spider::_Tri);
    b.message("OnClick", &Spider::OnClick);
}

void Mouse::describe(TypeBuilder<Mouse>& b) {
    b.field("m_Tri", &Mouse::m_Tri);
    b.message("OnPress", &Mouse::OnPress);
}

void Chameleon::describe(TypeBuilder<Chameleon>& b) {
    b.field("_Tri", &Chameleon::_Tri);
    b.message("OnClick", &Chameleon::OnClick);
}

void EatFlower::describe(TypeBuilder<EatFlower>& b) { b.message("OnPress", &EatFlower::OnPress); }

void Cabrite::describe(TypeBuilder<Cabrite>& b) {
    // The messages are bound on the creature itself, so it needs no VisibleEvent relay. The
    // strings are the message names and differ from the method names.
    b.message("OnBecameVisible", &Cabrite::OnVisible).message("OnBecameInvisible", &Cabrite::OnInvisible);
}

// The loop follows visibility alone; unlike the crab's, it depends on no state.
void Cabrite::OnVisible() { mech::PlayAudio("dragonfly_loop", true); }

void Cabrite::OnInvisible() { mech::StopAudio("dragonfly_loop"); }
