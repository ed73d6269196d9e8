/*
 * Runs the Dino as a state machine. Fingers, drags, contacts and animation events arrive as calls
 * that lead to SetState, which refuses some transitions and runs entry actions, or to SetMoveMode,
 * which fits speed, sound and animation to the ground. fixedUpdate turns state, speed and
 * direction into body velocity and detects arrivals. Tweens feed speed and arrival back through
 * messages registered in describe, and m_OnArrive chains the legs of longer walks. The control
 * lock shuts out fingers and drags while the Dino moves by itself; a finger still held is taken up
 * again when it ends.
 */
#include "game/play/dino/dino.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/find.h"
#include "engine/core/layers.h"
#include "engine/core/random.h"
#include "engine/gestures/gesture_controller.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_camera.h"
#include "game/core/app.h"
#include "game/core/mgr_audio.h"
#include "game/core/mgr_tool.h"
#include "game/play/dino/pointer_drag.h"
#include "game/play/level/camera_follow.h"
#include "game/play/water/tortoise.h"

using namespace dt;

DT_DEFINE_COMPONENT(Dino)

namespace {
// Weak, so a destroyed Dino reads as null here and Level() searches again.
Weak<Dino> g_level;
Dino::LevelDinoQuery g_levelDinoQuery = nullptr;

constexpr float kArriveDistance = 0.5f;
constexpr float kFallForce = 20.0f;  // extra downward force per kg while falling or walking fast
constexpr float kJumpImpulse = 1200.0f;
constexpr float kWalkAngularDrag = 1.5f;
constexpr float kHeldAngularDrag = 50.0f;

// Handed to CameraFollow in awake; the scene argument is not consulted. These are the same two
// states in which fixedUpdate leaves the camera's upper limit alone.
bool heldOrFalling(MgrScene*) {
    Dino* d = Dino::Level();
    return d && (d->GetState() == Dino::State::Drag || d->GetState() == Dino::State::FallDown);
}

const char* walkLoopName(Dino::MoveMode m) {
    return m == Dino::MoveMode::WalkFast ? "dino_walking_loop" : "water_splash_loop";
}
}  // namespace

void Dino::describe(TypeBuilder<Dino>& b) {
    b.field("m_State", &Dino::m_State)
        .field("_WalkFastSpeed", &Dino::_WalkFastSpeed)
        .field("_WalkSlowSpeed", &Dino::_WalkSlowSpeed)
        .field("_SwimSpeed", &Dino::_SwimSpeed)
        .field("_GCenter", &Dino::_GCenter)
        .field("_MouthCenter", &Dino::_MouthCenter)
        .field("_MousePos", &Dino::_MousePos);
    // The tweens below reach FadeWalkSpeed, FadeAnimationSpeed and OnComplete by these strings, so
    // a renamed method needs its string changed in both places.
    b.message("FadeWalkSpeed", &Dino::FadeWalkSpeed)
        .message("FadeAnimationSpeed", &Dino::FadeAnimationSpeed)
        .message("OnComplete", &Dino::OnComplete)
        .message("OnDragStart", &Dino::OnDragStart)
        .message("OnDrag", &Dino::OnDrag)
        .message("OnDragEnd", &Dino::OnDragEnd)
        .message("OnTriggerEnter2D", &Dino::OnTriggerEnter2D)
        .message("OnTriggerStay2D", &Dino::OnTriggerStay2D)
        .message("OnTriggerExit2D", &Dino::OnTriggerExit2D)
        .message("OnCollisionEnter2D", &Dino::OnCollisionEnter2D)
        .message("OnCollisionStay2D", &Dino::OnCollisionStay2D)
        .message("OnCollisionExit2D", &Dino::OnCollisionExit2D)
        .message("AE_Jump", &Dino::AE_Jump)
        .message("AE_JumpFly", &Dino::AE_JumpFly)
        .message("AE_Slide", &Dino::AE_Slide)
        .message("AE_ResetState", &Dino::AE_ResetState);
}

Dino* Dino::Level() {
    if (Dino* d = g_level.get()) return d;
    // The level's scene script names its Dino; without one (tests, tool scenes) any Dino will do.
    Dino* d = nullptr;
    if (g_levelDinoQuery)
        if (GameObject* g = g_levelDinoQuery()) d = g->getComponent<Dino>();
    if (!d) d = findObjectOfType<Dino>();
    // A null result is stored as well, which just makes the next call search again.
    g_level = d;
    return d;
}

void Dino::SetLevelDinoQuery(LevelDinoQuery query) { g_levelDinoQuery = query; }

// ---- Life cycle ----

void Dino::awake() {
    // Whichever Dino woke last becomes the level's one, without the query being asked.
    g_level = this;
    CameraFollow::SetHeldQuery(&heldOrFalling);
    cache();
}

// Runs in awake and again in start, so a component added between the two is still found.
void Dino::cache() {
    m_Body = getComponent<Rigidbody2D>();
    m_Renderer = getComponent<SpriteRenderer>();
    m_Animator = getComponent<Animator>();
    m_Drag = getComponent<PointerDrag>();
}

void Dino::start() {
    auto ignore = [](const char* a, const char* b) {
        int la = Layers::index(a), lb = Layers::index(b);
        // A layer name without an index is skipped, so a project lacking one of these layers still
        // starts.
        if (la >= 0 && lb >= 0) Physics2D::ignoreLayerCollision(la, lb, true);
    };
    ignore("Rope", "Rope");
    ignore("Rope", "Ignore");
    ignore("Default", "Rope");
    ignore("Dino", "Rope");
    ignore("Dino", "Ignore");

    cache();
    if (Rigidbody2D* rb = m_Body.get()) rb->setCenterOfMass(_GCenter);
    // Must be read before the first SetDirection, which writes a mirrored scale. Read afterwards,
    // a left-facing Dino would store a negative base and face the wrong way from then on.
    m_BaseScale = transform().localScale();
    m_Follow = findObjectOfType<CameraFollow>();

    Weak<Dino> self(this);
    if (MgrTool* tool = App::GetMgrTool())
        tool->AddRandomRepeat(gameObject(), MgrTool::TimedAction([self](float elapsed) {
                                  if (Dino* d = self.get()) d->idleTick(elapsed);
                              }),
                              3.0f, 7.0f);
    m_FingerDown = Gestures::onFingerDown(this, [self](const Finger& f) {
        Dino* d = self.get();
        if (!d) return;
        // Listed before OnFingerDown runs, because that call may look the entry up by index to
        // mark it as down on a thing. The entry stays even if the finger is refused, so
        // walkOnHeldFinger can use it later.
        d->m_HeldFingers.push_back({f, false});
        d->OnFingerDown(f);
    });
    m_FingerUp = Gestures::onFingerUp(this, [self](const Finger& f) {
        Dino* d = self.get();
        if (!d) return;
        // Removed even while the control is locked, when OnFingerUp itself does nothing; otherwise
        // a later unlock would find a finger that has already been lifted.
        std::erase_if(d->m_HeldFingers, [&f](const HeldFinger& h) { return h.finger.index == f.index; });
        d->OnFingerUp(f);
    });

    // Set directly because SetMoveMode returns at once for the mode already held, and WalkFast is
    // the initial one. Without this line the first walk would have speed 0.
    m_ModeSpeed = _WalkFastSpeed;
    SetState(State::Stop);
    SetMoveMode(MoveMode::WalkFast);
}

void Dino::onDestroy() {
    Gestures::unsubscribe(m_FingerDown);
    Gestures::unsubscribe(m_FingerUp);
}

// ---- Sounds and animation ----

void Dino::playSound(const std::string& name, bool loop, float from) {
    MgrAudio* audio = App::GetMgrAudio();
    if (!audio) return;
    AudioSource* s = audio->PlayAudio(name, loop, 1.0f, 1.0f, {}, false);
    // Starts partway into the clip: 0.2 for into_water skips its first 0.2 seconds, and 0 plays
    // from the beginning.
    if (s && from > 0) s->setTime(from);
}

void Dino::oneShot(const std::string& name) {
    if (MgrAudio* audio = App::GetMgrAudio()) audio->MultPlayAudio(name, 1.0f, 1.0f, false);
}

void Dino::stopSound(const std::string& name) {
    if (MgrAudio* audio = App::GetMgrAudio()) audio->StopAudio(name);
}

// Stops the source kept from the last start instead of a clip name, since the mode, and with it
// the name, may have changed meanwhile.
void Dino::stopWalkLoop() {
    if (AudioSource* s = m_WalkLoop.get(); s && s->isPlaying()) s->stop();
}

// Reads m_MoveMode, so it suits state changes but not SetMoveMode, which stores the new mode only
// at its end and therefore picks the clip itself.
void Dino::startModeLoop() {
    MgrAudio* audio = App::GetMgrAudio();
    if (!audio) return;
    m_WalkLoop = audio->PlayAudio(walkLoopName(m_MoveMode), true, 1.0f, 1.0f, {}, false);
}

void Dino::play(const std::string& state) {
    if (Animator* a = m_Animator.get()) a->play(state, 0);
}

void Dino::FadeAnimationSpeed(float speed) {
    if (Animator* a = m_Animator.get()) a->speed = speed;
}

// Running a copy keeps the closure alive while it replaces m_OnArrive, as the first leg of
// boardByWalking does. The stored callback is not cleared, so it remains until another walk sets a
// new one.
void Dino::OnComplete() {
    if (m_OnArrive) {
        Callback keep = m_OnArrive;  // the callback may store another one
        keep();
    }
}

// Fades from the current speed, not from the mode's full speed, so a change of ground in mid-fade
// causes no jump.
void Dino::tweenSpeedTo(float target, float seconds) {
    Tween::value(this, m_Speed, target, seconds).ease(Ease::Linear).onUpdateMessage("FadeWalkSpeed");
}

// ---- States ----

void Dino::SetState(State s) {
    if (s == m_State) return;
    if (s == State::AutoWalk && (m_State == State::Eat || m_State == State::Jump)) return;
    if (s == State::FadeToStop && m_State != State::Walk) return;
    const State from = m_State;
    // During enter, m_State still holds the old state. UpWater relies on this to tell whether a
    // walk's lock has to be ended, and the finger check inside UnlockControl is refused there
    // because the old state is not one that accepts a finger.
    enter(s);
    m_State = s;
    // A finger put down while the Dino fell was refused; still held, it walks the Dino on.
    if (from == State::FallDown && s == State::Stop) walkOnHeldFinger();
}

void Dino::enter(State s) {
    Rigidbody2D* rb = m_Body.get();
    Animator* anim = m_Animator.get();
    switch (s) {
        case State::Stop:
            m_Speed = 0;
            if (anim) {
                anim->setBool("Walk", false);
                // A slow-down on soil or in water left the animation at 60 %; standing,
                // idling, being held and falling play at their own pace.
                anim->speed = 1;
            }
            // Undoes the freeze that seat puts on a Dino riding the tortoise.
            if (rb) rb->setFreezeRotation(false);
            stopWalkLoop();
            if (m_MoveMode == MoveMode::Swim) playSound("water_splash_loop2", true);
            break;
        case State::Walk:
            stopSound("water_splash_loop2");
            stopWalkLoop();
            startModeLoop();
            if (rb) rb->setAngularDrag(kWalkAngularDrag);
            if (anim) anim->speed = 1;
            // Walking begins at the mode's full speed with no ramp; only changes of ground and
            // stops are faded.
            m_Speed = m_ModeSpeed;
            break;
        case State::AutoWalk:
            // A waiting fastStopRoutine would later start a fade to 0, and fixedUpdate would then
            // enter Stop short of the target. Routines go first and running tweens second, so
            // neither can slow this walk.
            stopAllRoutines();
            Tween::stopAll(gameObject());
            if (rb) {
                rb->setVelocity({0, 0});
                rb->setAngularDrag(kWalkAngularDrag);
            }
            if (anim) anim->speed = 1;
            m_Speed = m_ModeSpeed;
            // The lock keeps the finger off while the Dino walks by itself; it must not turn
            // this walk into a slow-down (that would leave the Dino short of its target with
            // the control still locked).
            lock(false);
            stopSound("water_splash_loop2");
            stopWalkLoop();
            startModeLoop();
            break;
        case State::FadeToStop:
            // On soil and in water the slow-down begins at once, with the animation easing to 60 %
            // over the same 0.8 seconds. On land it waits for the current animation cycle to
            // finish.
            if (m_MoveMode == MoveMode::WalkSlow || m_MoveMode == MoveMode::Swim) {
                tweenSpeedTo(0, 0.8f);
                Tween::value(this, 1.0f, 0.6f, 0.8f).ease(Ease::Linear).onUpdateMessage("FadeAnimationSpeed");
            } else {
                float wait = 0;
                if (anim) {
                    AnimatorStateInfo info = anim->currentState();
                    float n = info.normalizedTime;
                    // Time left in the current cycle: with a length of 0.8 and a normalizedTime of
                    // 3.25, a quarter is done, so the wait is 0.8 * 0.75 = 0.6 seconds. Without an
                    // animator the wait is 0.
                    wait = info.length * (1.0f - (n - std::floor(n)));
                }
                startRoutine(fastStopRoutine(wait));
            }
            break;
        case State::Eat:
            stopWalkLoop();
            // Cleared by hand because fixedUpdate writes velocity only in the three walking
            // states; the last walking speed would otherwise carry the Dino on while it eats.
            if (rb) rb->setVelocity({0, 0});
            play("Eat");
            if (anim) anim->setInteger("EatState", Random::range(1, 4));
            break;
        case State::End: break;
        case State::UpWater:
            // Thrown up while walking to food, eating, jumping or scared: the arrival or the
            // AE_ResetState that would have ended the lock of that walk never comes now.
            if (!m_Carried && (m_State == State::AutoWalk || m_State == State::Eat || m_State == State::Jump ||
                               m_State == State::JumpFly || m_State == State::Slide || m_State == State::Scare))
                UnlockControl();
            stopWalkLoop();
            m_Speed = 0;
            if (rb) rb->setVelocity({0, 0});
            play("UpWater");
            break;
        case State::Drag:
            stopSound("water_splash_loop2");
            stopWalkLoop();
            if (rb) {
                rb->setAngularDrag(kHeldAngularDrag);
                rb->setVelocity({0, 0});
            }
            m_Speed = 0;
            // Lifts a seated Dino off the tortoise, which seat made its parent; otherwise it would
            // go on moving with it while held.
            if (gameObject()->parent()) gameObject()->setParent(nullptr, true);
            // Also ends a boarding walk in progress, whose move would compete with the drag.
            Tween::stopAll(gameObject());
            break;
        case State::FallDown:
            // seat leaves the body kinematic, and a kinematic body ignores gravity and forces, so
            // a Dino picked off the ferry could not fall without this.
            if (rb) rb->setBodyType(RigidbodyType2D::Dynamic);
            break;
        case State::Ferry:
            // Set here because fixedUpdate does not touch the flag in this state. boarded clears
            // it once the Dino sits, and from then on idleTick may play idles during the ride.
            if (anim) anim->setBool("Walk", true);
            SetMoveMode(MoveMode::WalkSlow);
            break;
        case State::Jump:
            stopWalkLoop();
            // The Dino stands still for the take-off; the push comes later, when the animation
            // calls AE_Jump.
            if (rb) rb->setVelocity({0, 0});
            play("Jump");
            break;
        case State::JumpFly: break;
        case State::Slide: play("Slide"); break;
        case State::Scare:
            stopWalkLoop();
            if (rb) rb->setVelocity({0, 0});
            play("Scare");
            break;
    }
}

// Keeps the full walking speed until the wait is over and only then fades it. A new finger or an
// AutoWalk cancels it through stopAllRoutines.
Routine Dino::fastStopRoutine(float wait) {
    co_await WaitSeconds{wait};
    tweenSpeedTo(0, 0.6f);
}

void Dino::SetMoveMode(MoveMode mode) {
    // Contacts report the same ground again and again; returning here keeps them from restarting
    // loops and replaying entry sounds.
    if (mode == m_MoveMode) return;
    switch (mode) {
        case MoveMode::WalkFast: m_ModeSpeed = _WalkFastSpeed; break;
        case MoveMode::WalkSlow: m_ModeSpeed = _WalkSlowSpeed; break;
        case MoveMode::Swim: m_ModeSpeed = _SwimSpeed; break;
    }
    // A walking Dino eases to the new ground's speed in half a second. One already slowing down
    // gets a fresh fade to 0 only if it is faster than the new ground allows: with the default
    // speeds, 2.0 on reaching soil (1.5) does, 1.0 does not.
    if (m_State == State::Walk || m_State == State::AutoWalk)
        tweenSpeedTo(m_ModeSpeed, 0.5f);
    else if (m_State == State::FadeToStop && m_Speed > m_ModeSpeed)
        tweenSpeedTo(0, 0.8f);
    stopWalkLoop();
    // Out of the water: the splashing of a Dino standing in it ends (a throw onto land ends
    // in a landing that sets the gait of the ground).
    if (m_MoveMode == MoveMode::Swim) stopSound("water_splash_loop2");
    // A Dino carried through water or soil by the finger makes no entry sound; the contact
    // handlers play one when it is dropped there.
    if (m_State != State::Drag) {
        if (mode == MoveMode::WalkSlow) oneShot("water_dirty");
        if (mode == MoveMode::Swim) playSound("into_water", false, 0.2f);
    }
    // The new ground's walk loop only while the Dino goes along it: standing, eating, being
    // held, falling or riding makes no steps.
    if (m_State == State::Walk || m_State == State::AutoWalk || m_State == State::FadeToStop)
        if (MgrAudio* audio = App::GetMgrAudio())
            m_WalkLoop = audio->PlayAudio(walkLoopName(mode), true, 1.0f, 1.0f, {}, false);
    if (Animator* a = m_Animator.get()) a->setInteger("WalkState", static_cast<int>(mode));
    // Stored last because the check for leaving Swim above needs the old mode.
    m_MoveMode = mode;
}

// Expects an x of 1 or -1, since it multiplies the scale: a base x of 0.8 facing left gives -0.8,
// while any other size would stretch the sprite.
void Dino::SetDirection(Vec3 direction) {
    m_Direction = direction;
    transform().setLocalScale({m_BaseScale.x * direction.x, m_BaseScale.y, m_BaseScale.z});
}

// A point at exactly the Dino's own x counts as left, so AutoWalkTo and WalkToEnd test the
// distance before calling this.
void Dino::faceToward(float x) { SetDirection(x > transform().position().x ? Vec3{1, 0, 0} : Vec3{-1, 0, 0}); }

void Dino::AutoWalkTo(Vec3 point, GameObject* lookAt, Callback onArrive) {
    // Target and callback are stored before the state change, so a call during a running AutoWalk
    // redirects it: SetState ignores the repeated state and fixedUpdate measures against the new
    // point.
    m_TargetPos = point;
    m_LookAt = lookAt;
    m_OnArrive = std::move(onArrive);
    if (std::fabs(transform().position().x - point.x) > kArriveDistance) faceToward(point.x);
    SetState(State::AutoWalk);
}

void Dino::WalkToEnd(Vec3 point, Callback onArrive) {
    if (MgrAudio* audio = App::GetMgrAudio())
        m_WalkLoop = audio->PlayAudio("dino_walking_loop", true, 1.0f, 1.0f, {}, false);
    SetState(State::End);
    m_OnArrive = std::move(onArrive);
    transform().setRotation(Quat{});
    Vec3 pos = transform().position();
    // With no horizontal distance to cover, the arrival runs at once and no tween is started.
    if (point.x == pos.x) {
        OnComplete();
        return;
    }
    faceToward(point.x);
    // speed() sets the pace, so the time taken depends on the distance and not on the 1.0.
    // fixedUpdate writes no velocity in End, which leaves the movement to this tween.
    Tween::moveTo(gameObject(), point, 1.0f).speed(_WalkFastSpeed).ease(Ease::Linear).onCompleteMessage("OnComplete");
    if (!(point == pos))
        if (Animator* a = m_Animator.get()) a->setBool("Walk", true);
}

// face covers both turning toward the point and, shortly after, levelling the body. The second leg
// of boardByLanding passes false because the first leg has already done both.
void Dino::SlowWalkTo(Vec3 point, Callback onArrive, bool face) {
    stopWalkLoop();
    m_OnArrive = std::move(onArrive);
    if (face) faceToward(point.x);
    Tween::moveTo(gameObject(), point, 1.0f).speed(_WalkSlowSpeed).ease(Ease::Linear).onCompleteMessage("OnComplete");
    if (face) {
        Weak<GameObject> self(gameObject());
        if (MgrTool* tool = App::GetMgrTool())
            tool->DelayCall(this, 0.1f, [self] {
                if (GameObject* g = self.get()) Tween::rotateTo(g, {0, 0, 0}, 5.0f);
            });
    }
}

// ---- Physics step ----

void Dino::fixedUpdate() {
    Rigidbody2D* rb = m_Body.get();
    Animator* anim = m_Animator.get();
    const bool moving = m_State == State::Walk || m_State == State::AutoWalk || m_State == State::FadeToStop;

    if (m_State == State::FallDown && rb) rb->addForce({0, -kFallForce * rb->mass()});
    if (anim) {
        if (m_State == State::Walk || m_State == State::AutoWalk)
            anim->setBool("Walk", true);
        else if (m_State == State::FadeToStop)
            anim->setBool("Walk", m_MoveMode != MoveMode::WalkFast);
    }
    if (moving) {
        if (m_MoveMode == MoveMode::WalkFast && rb) rb->addForce({0, -kFallForce * rb->mass()});
        if (rb) {
            // Only the horizontal part is replaced; keeping the body's own vertical velocity lets
            // gravity and bumps act while it walks.
            m_Velocity = {m_Speed * m_Direction.x, rb->velocity().y};
            rb->setVelocity(m_Velocity);
        }
        // This is where a slow-down ends: the fades only lower m_Speed, and the step that finds it
        // at 0 enters Stop.
        if (m_Speed == 0) SetState(State::Stop);
    }

    // Tilt clamp: never more than 60 degrees either way.
    float angle = transform().angle();
    // Angles run from 0 to 360, so a tilt of -70 reads as 290 and is set to 300, which is -60. A
    // tilt of 75 is set to 60.
    if (angle > 60 && angle < 180)
        transform().setEulerAngles({0, 0, 60});
    else if (angle >= 180 && angle < 300)
        transform().setEulerAngles({0, 0, 300});

    // Fallen out of the level: back in from above.
    Vec3 p = transform().position();
    // Only the position changes; state and velocity stay, so a falling Dino goes on falling from
    // the new height.
    if (p.y < -30) transform().setPosition({p.x, 20, p.z});

    // Only x counts, so a target on a higher or lower level is still reached: with a target x of
    // 4.0, arrival comes once x is past 3.5.
    if (m_State == State::AutoWalk && std::fabs(transform().position().x - m_TargetPos.x) < kArriveDistance) {
        if (m_OnArrive) {
            // Nothing here leaves AutoWalk when a callback is set, so the callback has to change
            // the state; otherwise it runs again on the next physics step.
            Callback keep = m_OnArrive;
            keep();
        } else {
            SetState(State::Stop);
        }
        // Done after the callback, so this facing wins over one the callback may have set.
        if (GameObject* look = m_LookAt.get()) faceToward(look->transform().position().x);
    }

    // The camera's upper limit rides 6 units above the Dino, but stays where it was while the Dino
    // is held or falling.
    if (m_State != State::Drag && m_State != State::FallDown)
        if (CameraFollow* f = m_Follow.get()) f->m_MaxXAndY.y = transform().position().y + 6;
}

// ---- Idle animations ----

void Dino::idleTick(float elapsed) {
    // Ferry counts as standing only once seated; during the boarding walk the Walk flag tested
    // below still holds idles back.
    if (m_State != State::Stop && m_State != State::Ferry) return;
    if (m_MoveMode == MoveMode::Swim) return;
    Animator* anim = m_Animator.get();
    if (!anim || anim->getBool("Walk")) return;
    // A longer wait brings Idle2 and a shorter one a random other clip: 6.5 seconds plays Idle2, 4
    // seconds does not.
    if (elapsed > 6.0f)
        anim->play("Idle2", 0);
    else
        anim->play("Idle" + std::to_string(MgrTool::RandomExcept(1, 5, 2)), 0);
}

// ---- Control ----

void Dino::lock(bool fadeWalk) {
    // From here on OnDragEnd returns early, so a drag in progress must be ended below through
    // endDrag, or the Dino would stay in Drag without gravity.
    m_ControlLocked = true;
    if (PointerDrag* d = getComponent<PointerDrag>()) {
        m_Drag = d;
        d->setEnabled(false);
    }
    if (m_State == State::Walk && fadeWalk)
        SetState(State::FadeToStop);
    else if (m_State == State::Drag)
        endDrag();
}

// m_Carried marks this lock as a carrier's, so the end of a meal or jump (AE_ResetState) and
// UpWater leave it in place. AutoWalk calls lock directly and does not set the mark.
void Dino::LockControl() {
    m_Carried = true;
    lock(true);
}

void Dino::UnlockControl() {
    m_Carried = false;
    // Has to be cleared before walkOnHeldFinger below, because OnFingerDown refuses every finger
    // while the lock is on.
    m_ControlLocked = false;
    PointerDrag* d = m_Drag.get();
    if (!d) d = getComponent<PointerDrag>();
    m_Drag = d;
    if (d) d->setEnabled(true);
    // A finger held through a ride (or a walk to food) walks the Dino on.
    walkOnHeldFinger();
}

void Dino::walkOnHeldFinger() {
    // From where the Dino stands now, as if the finger had just gone down there; one that went
    // down on a thing (an item dragged to the mouth, the Dino itself) never walks it.
    for (const HeldFinger& h : m_HeldFingers) {
        if (h.onThing) continue;
        // The stored finger has the position where it went down. The copy is given the present
        // position, since OnFingerDown picks the walking direction from it.
        Finger held = h.finger;
        bool down = false;
        for (int i = 0; i < Input::touchCount(); ++i)
            if (Touch t = Input::touch(i);
                t.fingerId == held.index && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
                held.screenPosition = t.position;
                down = true;
            }
        if (held.isMouse && Input::mouseButton(0)) {
            held.screenPosition = Input::mousePosition();
            down = true;
        }
        if (!down) continue;  // lifted without its finger-up reaching the Dino
        OnFingerDown(held);
        // Only the earliest finger still down is tried, even if OnFingerDown refuses it.
        break;
    }
}

// Entering FallDown first makes the body dynamic, then the gravity that OnDragStart switched off
// returns. Stopping the tweens ends the straightening turn begun in OnDrag.
void Dino::endDrag() {
    SetState(State::FallDown);
    if (Rigidbody2D* rb = m_Body.get()) rb->setGravityScale(1);
    play("FallDown");
    Tween::stopAll(gameObject());
}

void Dino::OnFingerDown(const Finger& finger) {
    if (m_ControlLocked) return;
    if (m_State != State::Stop && m_State != State::Walk && m_State != State::FadeToStop) return;
    UICameraSystem* events = UICameraSystem::get();
    // Brings the hovered object up to date with this touch before it is read; an older one could
    // let a press on a button or item start a walk.
    if (events) events->ProcessInputNow();
    if (GameObject* hovered = events ? events->hoveredObject.get() : nullptr) {
        const std::string& tag = hovered->tag();
        if (tag == "Dino" || tag == "Prop" || tag == "UI") {
            // Marking the entry keeps walkOnHeldFinger from walking the Dino later with a finger
            // that is dragging an item.
            for (HeldFinger& h : m_HeldFingers)
                if (h.finger.index == finger.index) h.onThing = true;
            return;
        }
    }
    // Cancels a land slow-down still waiting in fastStopRoutine, which would otherwise stop the
    // new walk.
    stopAllRoutines();
    Camera* cam = Camera::main();
    float dinoX = cam ? cam->worldToScreen(transform().position()).x : 0;
    // Compared in screen space: a finger right of the Dino's own screen x walks it right, one at
    // or left of it walks it left.
    SetDirection(finger.screenPosition.x > dinoX ? Vec3{1, 0, 0} : Vec3{-1, 0, 0});
    SetState(State::Walk);
    // SetState does nothing if the Dino already walks, so full speed is set here too. The tweens
    // are stopped after it so that no older fade pulls it down again.
    m_Speed = m_ModeSpeed;
    Tween::stopAll(gameObject());
}

void Dino::OnFingerUp(const Finger& finger) {
    // Only finger 0 ends the walk; lifting a second finger, index 1, leaves the Dino walking.
    if (m_ControlLocked || finger.index != 0) return;
    if (m_State == State::Walk) SetState(State::FadeToStop);
}

void Dino::OnDragStart() {
    if (m_State == State::End || m_ControlLocked) return;
    SetState(State::Drag);
    if (Rigidbody2D* rb = m_Body.get()) rb->setGravityScale(0);
    play("Drag");
}

void Dino::OnDrag(Vec2 delta) {
    if (m_State == State::End || m_ControlLocked) return;
    SetState(State::Drag);
    // Picked off the ferry (or never on one): it waits again, and the two collide again.
    if (Tortoise* t = m_Ferry.get()) t->SetState(Tortoise::TortoiseState::Idle);
    m_Ferry = nullptr;
    int dl = Layers::index("Dino"), tl = Layers::index("Tortoise");
    if (dl >= 0 && tl >= 0) Physics2D::ignoreLayerCollision(dl, tl, false);
    Tween::rotateTo(gameObject(), {0, 0, 0}, 1.0f);
    PointerDrag* d = m_Drag.get();
    if (!d) d = getComponent<PointerDrag>();
    m_Drag = d;
    // Dragging down while the Dino touches ground, water or soil switches the pointer drag off, so
    // it is not pushed into it. A delta of (0, -3) on the ground disables it and (0, 2) enables it
    // again.
    if (d) d->setEnabled(!(delta.y < 0 && m_DragGrounded));
}

void Dino::OnDragEnd() {
    if (m_State == State::End || m_ControlLocked) return;
    endDrag();
}

// ---- Contacts ----

void Dino::landFromFall(MoveMode mode) {
    play("FallDownEnd");
    // With a finger still down, this goes straight on to Walk through walkOnHeldFinger, so
    // SetMoveMode may find the Dino walking and start the ground's loop at once.
    SetState(State::Stop);
    SetMoveMode(mode);
}

void Dino::OnTriggerEnter2D(Collider2D* other) {
    if (!other) return;
    GameObject* go = other->gameObject();
    const std::string& tag = go->tag();
    if (tag == "Water") {
        // Counted before the Ferry return so that entries and exits stay balanced during a ride.
        // With two overlapping water areas, leaving one takes the count from 2 to 1 and landMode
        // still gives Swim.
        ++m_WaterCount;
        if (m_State == State::Ferry) return;
        SetMoveMode(MoveMode::Swim);
        if (m_State == State::Jump)
            SetState(State::Slide);
        else if (m_State == State::FallDown) {
            play("FallDownEnd");
            SetState(State::Stop);
            // SetMoveMode is silent if the mode was already Swim, as when the Dino is dropped back
            // into the water it was lifted from, so the splash is played here.
            playSound("into_water", false, 0.2f);
        }
    } else if (tag == "Soil") {
        SetMoveMode(MoveMode::WalkSlow);
        if (m_State == State::JumpFly)
            SetState(State::Slide);
        else if (m_State == State::FallDown) {
            play("FallDownEnd");
            SetState(State::Stop);
            oneShot("water_dirty");
        }
    } else if (tag == "Ferry") {
        // Only a finger-led walk boards; a Dino that is slowing down or walking by itself passes
        // through the trigger.
        if (m_State == State::Walk) {
            SetState(State::Ferry);
            boardByWalking(go);
        }
    }
}

void Dino::OnTriggerStay2D(Collider2D* other) {
    if (!other) return;
    GameObject* go = other->gameObject();
    const std::string& tag = go->tag();
    if (tag == "Water" || tag == "Soil") {
        if (m_State == State::Drag) m_DragGrounded = true;
        // Covers a Dino let go while already inside the area: no new enter event comes, and the
        // fall has to end here.
        if (m_State == State::FallDown) landFromFall(tag == "Water" ? MoveMode::Swim : MoveMode::WalkSlow);
    } else if (tag == "Destination") {
        // Tested on every stay, so a Dino that falls or rides into the goal still finishes once it
        // stands or walks there.
        if (m_State == State::Stop || m_State == State::Walk || m_State == State::FadeToStop) reachDestination(go);
    }
}

void Dino::OnTriggerExit2D(Collider2D* other) {
    if (!other) return;
    const std::string& tag = other->gameObject()->tag();
    if (tag == "Water" && m_WaterCount > 0) --m_WaterCount;
    if ((tag == "Water" || tag == "Soil") && m_State == State::Drag) m_DragGrounded = false;
    if (tag == "Water") stopSound("water_splash_loop2");
}

Dino::MoveMode Dino::landMode() const { return m_WaterCount > 0 ? MoveMode::Swim : MoveMode::WalkFast; }

void Dino::OnCollisionEnter2D(const Collision2D& c) {
    if (!c.gameObject) return;
    const std::string& tag = c.gameObject->tag();
    Rigidbody2D* rb = m_Body.get();
    if (tag == "Land") {
        // Applies in every state, even while held, so the gait is already right when the Dino is
        // put down.
        SetMoveMode(landMode());
        if (m_State == State::JumpFly)
            SetState(State::Slide);
        else if (m_State == State::FallDown) {
            playSound("dino_down", false, 0.3f);
            play("FallDownEnd");
            SetState(State::Stop);
            if (rb) rb->setAngularDrag(kWalkAngularDrag);
        }
    } else if (tag == "Ball") {
        // Hitting a ball changes the animation only; the fall goes on until another contact ends
        // it.
        if (m_State == State::FallDown) play("HitBall");
    } else if (tag == "Stone") {
        if (m_State == State::FallDown) {
            SetMoveMode(MoveMode::WalkFast);
            play("FallDownEnd");
            SetState(State::Stop);
        }
    } else if (tag == "Tortoise") {
        if (m_State == State::FallDown) {
            // Unlike the other landings this goes to Ferry and not to Stop, so a held finger does
            // not walk the Dino off the shell.
            SetState(State::Ferry);
            play("FallDownEnd");
            boardByLanding(c.gameObject);
        }
    }
}

void Dino::OnCollisionStay2D(const Collision2D& c) {
    if (!c.gameObject) return;
    const std::string& tag = c.gameObject->tag();
    if (tag == "Land") {
        if (m_State == State::Drag) m_DragGrounded = true;
        if (m_State == State::FallDown) {
            if (Rigidbody2D* rb = m_Body.get()) rb->setAngularDrag(kWalkAngularDrag);
            landFromFall(landMode());
        } else if (m_MoveMode == MoveMode::Swim && m_WaterCount == 0 && m_State != State::Drag) {
            SetMoveMode(MoveMode::WalkFast);  // walked out of the water onto the bank
        }
    } else if ((tag == "Stone" || tag == "Tortoise") && m_State == State::FallDown) {
        // Let go while touching it already (held down onto it): no contact begins, and the fall
        // must end all the same.
        OnCollisionEnter2D(c);
    } else if (tag == "Border") {
        transform().setRotation(Quat{});
    }
}

void Dino::OnCollisionExit2D(const Collision2D& c) {
    if (c.gameObject && c.gameObject->tag() == "Land" && m_State == State::Drag) m_DragGrounded = false;
}

// ---- Boarding the ferry and the level end ----

void Dino::seat(GameObject* tortoise) {
    gameObject()->setParent(tortoise, true);
    Rigidbody2D* rb = m_Body.get();
    if (rb) rb->setVelocity({0, 0});
    transform().setLocalRotation(Quat{});
    if (rb) {
        rb->setFreezeRotation(true);
        rb->setBodyType(RigidbodyType2D::Kinematic);
    }
    int dl = Layers::index("Dino"), tl = Layers::index("Tortoise");
    if (dl >= 0 && tl >= 0) Physics2D::ignoreLayerCollision(dl, tl, true);
}

Tortoise* Dino::Ferry() const { return m_Ferry.get(); }

void Dino::boarded() {
    if (Tortoise* t = m_Ferry.get()) t->Boarded();
    if (Animator* a = m_Animator.get()) a->setBool("Walk", false);
}

void Dino::boardByWalking(GameObject* trigger) {
    // The trigger is expected to be a child of the tortoise; without a parent there is no ferry to
    // notify.
    m_Ferry = trigger->parent() ? trigger->parent()->getComponent<Tortoise>() : nullptr;
    // The walk onto its back passes over the shell: bumping it there would shove the floating
    // tortoise off, and the Dino would sit down short of the seat.
    int dl = Layers::index("Dino"), tl = Layers::index("Tortoise");
    if (dl >= 0 && tl >= 0) Physics2D::ignoreLayerCollision(dl, tl, true);
    Weak<GameObject> trig(trigger);
    Weak<Dino> self(this);
    SlowWalkTo(
        trigger->transform().position(),
        [self, trig] {
            Dino* d = self.get();
            GameObject* t = trig.get();
            if (!d || !t) return;
            if (t->parent()) d->seat(t->parent());
            // On to the seat on its back, in the tortoise's own frame: it floats and may drift,
            // and a walk to where the seat was would leave the Dino sitting off its back.
            d->stopWalkLoop();
            // Replaces the callback that is running now, which OnComplete allows by calling a
            // copy. The move below then ends in boarded.
            d->m_OnArrive = [self] {
                if (Dino* d2 = self.get()) d2->boarded();
            };
            // Built by hand because SlowWalkTo moves in world space. The trigger's local position
            // is valid as the goal since seat has just made both children of the same tortoise.
            Tween::moveTo(d->gameObject(), t->transform().localPosition(), 1.0f)
                .local()
                .speed(d->_WalkSlowSpeed)
                .ease(Ease::Linear)
                .onCompleteMessage("OnComplete");
        },
        true);
}

void Dino::boardByLanding(GameObject* tortoise) {
    // The tortoise's first child serves as the seat, so the order of its children matters; without
    // one no boarding walk begins.
    if (tortoise->children().empty()) return;
    m_Ferry = tortoise->getComponent<Tortoise>();
    Weak<GameObject> seatPoint(tortoise->children().front().get());
    Weak<GameObject> ferry(tortoise);
    Weak<Dino> self(this);
    SlowWalkTo(
        seatPoint->transform().position(),
        [self, seatPoint, ferry] {
            Dino* d = self.get();
            GameObject* s = seatPoint.get();
            if (!d || !s) return;
            // The tortoise may drift during the first leg, so the second reads the seat's position
            // afresh and closes the gap before the Dino is attached.
            d->SlowWalkTo(
                s->transform().position(),
                [self, ferry] {
                    Dino* d2 = self.get();
                    GameObject* f = ferry.get();
                    if (!d2 || !f) return;
                    d2->seat(f);
                    d2->boarded();
                },
                false);
        },
        true);
}

void Dino::reachDestination(GameObject* destination) {
    // End comes first: later stay events no longer qualify, fingers and drags are refused, and the
    // SetMoveMode below starts no walk loop.
    SetState(State::End);
    transform().setRotation(Quat{});
    if (Rigidbody2D* rb = m_Body.get()) rb->setFreezeRotation(true);
    SetMoveMode(MoveMode::WalkFast);
    Weak<Dino> self(this);
    // Weak links, since the Dino or the goal may be destroyed during the walk; the callback then
    // skips what is gone.
    Weak<GameObject> dest(destination);
    WalkToEnd(destination->transform().position(), [self, dest] {
        Dino* d = self.get();
        if (!d) return;
        // A static body stays where it arrived, whatever touches it afterwards.
        if (Rigidbody2D* rb = d->m_Body.get()) rb->setBodyType(RigidbodyType2D::Static);
        // Stopped by name, matching the loop that WalkToEnd started.
        d->stopSound("dino_walking_loop");
        if (GameObject* g = dest.get()) g->broadcastMessage("MeetBegin");
        Weak<GameObject> obj(d->gameObject());
        if (MgrTool* tool = App::GetMgrTool())
            tool->DelayCall(d, 0.1f, [obj] {
                if (GameObject* g = obj.get()) g->setActive(false);
            });
    });
}

// ---- Animation events ----

void Dino::AE_Jump() {
    // Facing right this is an impulse of (1200, 360), mostly forward and slightly up. It is
    // relative to the body, so a tilted Dino jumps along its tilt.
    if (Rigidbody2D* rb = m_Body.get())
        rb->addRelativeForce(Vec2{m_Direction.x, 0.3f} * kJumpImpulse, ForceMode2D::Impulse);
}

void Dino::AE_JumpFly() { SetState(State::JumpFly); }

void Dino::AE_Slide() {
    // The counterpart of AE_Jump with the vertical part turned down: facing left gives (-1200,
    // -360).
    if (Rigidbody2D* rb = m_Body.get())
        rb->addRelativeForce(Vec2{m_Direction.x, -0.3f} * kJumpImpulse, ForceMode2D::Impulse);
}

void Dino::AE_ResetState() {
    // Stop has to come before the unlock, because OnFingerDown accepts a held finger only when
    // standing, walking or slowing down.
    SetState(State::Stop);
    // The end of a meal, a jump or a fright ends the lock of the walk that led to it, not the one
    // of a cart or bridge that carries the Dino meanwhile.
    if (!m_Carried) UnlockControl();
}
