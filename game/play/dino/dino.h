// The dinosaur of the level scenes: its state machine, movement, and how fingers, drags,
// contacts and animation events move it between states.
//
// One object per level carries a Rigidbody2D, a collider, a SpriteRenderer, an Animator (the
// controller "Animations/Dino"), a PointerDrag and this component; it is tagged "Dino" and lies
// on the layer "Dino". Level objects reach it through Dino::Level() and talk to it by setting
// its state.
//
// Timing: the fades and the level-end walk are tweens owned by the Dino, the WalkFast slow-down
// is a routine on it, delayed calls go through MgrTool bound to it; all of them end silently
// once the Dino is gone. Speeds are world units per second. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/gestures/gesture_controller.h"

namespace dt {
class Animator;
class AudioSource;
class Collider2D;
class Rigidbody2D;
class SpriteRenderer;
struct Collision2D;
}  // namespace dt
class CameraFollow;
class PointerDrag;
class Tortoise;

class Dino : public dt::Component {
    DT_COMPONENT(Dino, dt::Component)
public:
    // Numbers are fixed: other objects compare against them.
    enum class State {
        Stop = 0,
        Walk = 1,
        AutoWalk = 2,
        FadeToStop = 3,
        Eat = 4,
        End = 5,
        UpWater = 6,
        Drag = 7,
        FallDown = 8,
        Ferry = 9,
        Jump = 10,
        JumpFly = 11,
        Slide = 12,
        Scare = 13
    };
    // On land, on soil, in water. The number is the animator integer "WalkState".
    enum class MoveMode { WalkFast = 0, WalkSlow = 1, Swim = 2 };
    using Callback = std::function<void()>;

    static void describe(dt::TypeBuilder<Dino>& b);

    // Editor fields.
    State m_State = State::Stop;
    float _WalkFastSpeed = 3.0f;
    float _WalkSlowSpeed = 1.5f;
    float _SwimSpeed = 1.2f;
    dt::Vec2 _GCenter;                      // centre of mass in the object's space, set on the first frame
    dt::Weak<dt::GameObject> _MouthCenter;  // eaten food flies here
    dt::Weak<dt::GameObject> _MousePos;     // a dragged item within 0.5 of this is eaten

    // The Dino of the running level, or nullptr.
    static Dino* Level();
    // Where Level() looks when it has no live Dino at hand: the object the running level's scene
    // script names as its Dino (null when there is none). The menus' scene scripts install it;
    // without it, or when it gives null or an object without a Dino, any Dino will do.
    using LevelDinoQuery = dt::GameObject* (*)();
    static void SetLevelDinoQuery(LevelDinoQuery query);

    State GetState() const { return m_State; }
    // Enters a state with its entry actions; nothing when it is the current state. AutoWalk is
    // refused from Eat and Jump, FadeToStop from anything but Walk.
    void SetState(State s);
    // Walks by itself until its x is within 0.5 of point.x, then runs onArrive (or enters Stop
    // without one) and turns to face lookAt (may be null). Takes the control lock.
    void AutoWalkTo(dt::Vec3 point, dt::GameObject* lookAt, Callback onArrive);
    void LockControl();
    void UnlockControl();
    bool ControlLocked() const { return m_ControlLocked; }
    dt::Vec3 GetDirection() const { return m_Direction; }
    // Faces along direction.x (the sprite is mirrored by the local scale for a left facing).
    void SetDirection(dt::Vec3 direction);
    MoveMode GetMoveMode() const { return m_MoveMode; }
    void SetMoveMode(MoveMode mode);
    // The level-end walk: enters End and moves to point at the fast speed, then runs onArrive.
    void WalkToEnd(dt::Vec3 point, Callback onArrive);
    // The boarding walk: moves to point at the slow speed, then runs onArrive.
    void SlowWalkTo(dt::Vec3 point, Callback onArrive, bool face);

    // Tween receivers.
    void FadeWalkSpeed(float speed) { m_Speed = speed; }
    void FadeAnimationSpeed(float speed);
    void OnComplete();

    float Speed() const { return m_Speed; }
    float ModeSpeed() const { return m_ModeSpeed; }
    bool DragGrounded() const { return m_DragGrounded; }

    // The tortoise the Dino last boarded (walking into its ferry trigger or landing on it), or
    // null: it is told WalkIdle once the Dino sits on it and Idle when the Dino is picked up.
    Tortoise* Ferry() const;

    // Gesture and event-camera input.
    void OnFingerDown(const dt::Finger& finger);
    void OnFingerUp(const dt::Finger& finger);
    void OnDragStart();
    void OnDrag(dt::Vec2 delta);
    void OnDragEnd();

    // Contacts.
    void OnTriggerEnter2D(dt::Collider2D* other);
    void OnTriggerStay2D(dt::Collider2D* other);
    void OnTriggerExit2D(dt::Collider2D* other);
    void OnCollisionEnter2D(const dt::Collision2D& c);
    void OnCollisionStay2D(const dt::Collision2D& c);
    void OnCollisionExit2D(const dt::Collision2D& c);

    // Animation events.
    void AE_Jump();
    void AE_JumpFly();
    void AE_Slide();
    void AE_ResetState();

protected:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;

private:
    void cache();
    void enter(State s);
    void lock(bool fadeWalk);
    void walkOnHeldFinger();
    void endDrag();
    void stopWalkLoop();
    void startModeLoop();
    void play(const std::string& state);
    void playSound(const std::string& name, bool loop, float from = 0);
    void oneShot(const std::string& name);
    void stopSound(const std::string& name);
    void faceToward(float x);
    void tweenSpeedTo(float target, float seconds);
    void idleTick(float elapsed);
    void landFromFall(MoveMode mode);
    // The mode a touch of land gives: Swim while the Dino is in water (a bank or a log under the
    // surface does not make it walk on, and sink, as on land), else WalkFast.
    MoveMode landMode() const;
    void boardByWalking(dt::GameObject* trigger);
    void boardByLanding(dt::GameObject* tortoise);
    void seat(dt::GameObject* tortoise);
    void boarded();
    void reachDestination(dt::GameObject* destination);
    dt::Routine fastStopRoutine(float wait);

    MoveMode m_MoveMode = MoveMode::WalkFast;
    float m_Speed = 0;
    float m_ModeSpeed = 0;
    dt::Vec3 m_TargetPos;
    dt::Weak<dt::GameObject> m_LookAt;
    Callback m_OnArrive;
    dt::Vec3 m_Direction{1, 0, 0};
    dt::Vec3 m_BaseScale{1, 1, 1};
    dt::Vec2 m_Velocity;
    bool m_DragGrounded = false;
    int m_WaterCount = 0;  // water triggers the Dino is in now
    dt::Weak<dt::AudioSource> m_WalkLoop;
    bool m_ControlLocked = false;
    bool m_Carried = false;  // the lock is a carrier's (cart, lift bridge), given back only by it

    dt::Weak<dt::Rigidbody2D> m_Body;
    dt::Weak<dt::SpriteRenderer> m_Renderer;
    dt::Weak<dt::Animator> m_Animator;
    dt::Weak<PointerDrag> m_Drag;
    dt::Weak<CameraFollow> m_Follow;
    dt::Weak<Tortoise> m_Ferry;
    uint64_t m_FingerDown = 0, m_FingerUp = 0;
    // Fingers on the screen now, in the order they went down (as they went down), and whether
    // the finger went down on a thing rather than on the level.
    struct HeldFinger {
        dt::Finger finger;
        bool onThing = false;
    };
    std::vector<HeldFinger> m_HeldFingers;
};

DT_ENUM_NAMES(Dino::State, {{"Stop", Dino::State::Stop},
                            {"Walk", Dino::State::Walk},
                            {"AutoWalk", Dino::State::AutoWalk},
                            {"FadeToStop", Dino::State::FadeToStop},
                            {"Eat", Dino::State::Eat},
                            {"End", Dino::State::End},
                            {"UpWater", Dino::State::UpWater},
                            {"Drag", Dino::State::Drag},
                            {"FallDown", Dino::State::FallDown},
                            {"Ferry", Dino::State::Ferry},
                            {"Jump", Dino::State::Jump},
                            {"JumpFly", Dino::State::JumpFly},
                            {"Slide", Dino::State::Slide},
                            {"Scare", Dino::State::Scare}})
DT_ENUM_NAMES(Dino::MoveMode, {{"WalkFast", Dino::MoveMode::WalkFast},
                               {"WalkSlow", Dino::MoveMode::WalkSlow},
                               {"Swim", Dino::MoveMode::Swim}})
