// The hill cart: a small cart on a sloping track between an upper stop (its starting place, to
// the left) and a lower stop (to the right, down the slope), with a lever at each stop.
//
// A Dino that walks into the boarding zone of the stop the cart stands at (or, standing in it,
// turns to walk), facing along the track and upright (tilt below 5 degrees either way), or that
// falls into the cart or is let go there by the finger carrying it, is taken aboard with its
// control locked; a lever turns, and after 1 s the cart rolls down under
// gravity, or drives back up on its wheels. At the other stop the other lever turns and, 1 s
// later, the Dino is let go. During the ride the Dino is a kinematic child of the cart whose
// colliders are triggers.
//
// While the lever turns, the Dino aboard is held upright in the cart (turned with its floor), so
// that one let go over the cart lands on its feet instead of tipping over a rim. A ride always
// ends: a cart that has not moved for kStallSeconds (something on the track wedges it) parks
// where it stands, as at the lower stop, and lets its Dino go: walked into going left, it drives
// back up from there. (The template's floor is solid from above only, and its body and wheels
// lie on a layer the Dino does not meet: a Dino that comes up behind the parked cart walks up
// over it instead of against it.)
//
// The four zones are subscribed through their contact relays on the first frame; the 1 s waits
// are delayed calls bound to this component, so they end with it (and with a scene change).
// Units: world units, seconds, degrees. Main thread only.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace dt {
class Collider2D;
class Rigidbody2D;
}  // namespace dt

class Dino;

class Car : public dt::Component {
    DT_COMPONENT(Car, dt::Component)
public:
    // Numbers are fixed: scenes store them.
    enum class CarState { Up = 0, Down = 1, UpToDown = 2, UpToDownPre = 3, DownToUp = 4, DownToUpPre = 5 };
    static constexpr float kWaitSeconds = 1.0f;
    static constexpr float kDriveSpeed = 15.0f;  // wheel speed up the slope, units per second
    // A riding cart that has moved less than kStallDistance for kStallSeconds is stuck.
    static constexpr float kStallSeconds = 1.5f;
    static constexpr float kStallDistance = 0.1f;
    static constexpr float kUprightTurn = 4.0f;  // degrees per physics step toward the floor's angle

    static void describe(dt::TypeBuilder<Car>& b);

    // Editor fields.
    CarState m_State = CarState::Up;
    dt::Weak<dt::GameObject> _Tri;                   // boarding zone at the upper stop
    dt::Weak<dt::GameObject> _Tri_Left;              // boarding zone at the lower stop
    dt::Weak<dt::GameObject> _CarEndTri;             // arrival zone at the end of the run down
    dt::Weak<dt::GameObject> _Center;                // drop zone inside the cart
    dt::Weak<dt::GameObject> _Left;                  // lever at the upper stop
    dt::Weak<dt::GameObject> _Right;                 // lever at the lower stop
    std::vector<dt::Weak<dt::Rigidbody2D>> _Wheels;  // elements 0 and 1 are driven

    CarState State() const { return m_State; }
    // The only way the state changes: runs the entry actions of s, nothing when s is the
    // current state. A number outside the enumeration is only stored.
    void SetState(CarState s);

    // Zone handlers (zone object, the entering collider).
    void OnTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnTri_LeftEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnCarEndTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnCenterEnter(dt::GameObject* zone, dt::Collider2D* other);
    // Each physics step the Dino stays in the drop zone: boards it in the step it is let go
    // there (held in the step before, falling now).
    void OnCenterStay(dt::GameObject* zone, dt::Collider2D* other);

    dt::Vec3 StartPosition() const { return _StartPosition; }

protected:
    void start() override;
    void fixedUpdate() override;

private:
    void setBodyStatic(bool on);
    void turnLever(dt::GameObject* lever, float degrees);
    void takeAboard();
    void startRide();
    void releaseDino();
    void boardDropped(const Dino* d);
    void holdUpright();
    void watchRide();

    dt::Vec3 _StartPosition;
    bool m_HeldOverCenter = false;  // the Dino was held in the drop zone at the last stay
    dt::Vec3 m_MovedFrom;           // where the riding cart stood when it last moved
    float m_MovedAt = 0;            // and when (game time)
};

DT_ENUM_NAMES(Car::CarState, {{"Up", Car::CarState::Up},
                              {"Down", Car::CarState::Down},
                              {"UpToDown", Car::CarState::UpToDown},
                              {"UpToDownPre", Car::CarState::UpToDownPre},
                              {"DownToUp", Car::CarState::DownToUp},
                              {"DownToUpPre", Car::CarState::DownToUpPre}})
