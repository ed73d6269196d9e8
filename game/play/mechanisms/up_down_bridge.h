// The lift bridge: a deck (this component's object) resting at an upper or a lower height.
//
// A Dino that has entered the deck's zone `_Tri` and then stands still (Stop) on it is carried
// to the other height in 1.5 s with its control locked, as a child of the deck. A Dino that
// walks (Stop, Walk, AutoWalk) into the landing zone of the other height, or is dragged into that
// landing's drag zone, makes the deck jump there at once, without sound. Every state change
// forgets that the Dino entered the deck's zone, so after a ride it has to step off and on
// again before the next one.
//
// `_UpPos` and `_DownPos` are world heights of the deck (set per placement in the level).
// `_UpTri` and `_DownTri` are moved to the deck's parent on the first frame so that they stay
// at the landings; the drag zones should not be children of the deck. The ride's timers are
// delayed calls bound to this component. Main thread only.
#pragma once

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"

namespace dt {
class Collider2D;
}

class UpDownBridge : public dt::Component {
    DT_COMPONENT(UpDownBridge, dt::Component)
public:
    enum class BridgeState { Up = 0, Down = 1, Change = 2 };
    static constexpr float kRideSeconds = 1.5f;

    static void describe(dt::TypeBuilder<UpDownBridge>& b);

    // Editor fields.
    dt::Weak<dt::GameObject> _Tri;          // trigger on the deck, moves with it
    dt::Weak<dt::GameObject> _UpTri;        // upper landing, walking Dino
    dt::Weak<dt::GameObject> _DownTri;      // lower landing, walking Dino
    dt::Weak<dt::GameObject> _UpDragTri;    // upper landing, dragged Dino
    dt::Weak<dt::GameObject> _DownDragTri;  // lower landing, dragged Dino
    float _UpPos = 0;                       // world y of the deck, up
    float _DownPos = 0;                     // world y of the deck, down

    BridgeState State() const { return _State; }
    // The only way the state changes; see the file comment. A value outside the enumeration is
    // only stored.
    void SetState(BridgeState s);
    bool DinoEntered() const { return _DinoEntered; }

    // Zone handlers (zone object, the other collider).
    void OnTriStay(dt::GameObject* zone, dt::Collider2D* other);
    void OnTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnUpTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnDownTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnUpDragTriEnter(dt::GameObject* zone, dt::Collider2D* other);
    void OnDownDragTriEnter(dt::GameObject* zone, dt::Collider2D* other);

protected:
    void start() override;

private:
    void startRide();
    void placeAt(float y);

    BridgeState _State = BridgeState::Down;
    bool _DinoEntered = false;
};

DT_ENUM_NAMES(UpDownBridge::BridgeState, {{"Up", UpDownBridge::BridgeState::Up},
                                          {"Down", UpDownBridge::BridgeState::Down},
                                          {"Change", UpDownBridge::BridgeState::Change}})
