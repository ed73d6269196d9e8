/*
 * A press fixes the finger, its id and the drag plane; each drag message of that finger then moves
 * the item by the step between two points on that plane. The same drag handler tests the distance
 * to the Dino and may end the drag by handing the item off. m_Pressed, m_TouchId and m_HandedOff
 * decide which messages count, so subclasses must run the base press handler.
 */
#include "game/play/items/drag_object.h"

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/play/dino/dino.h"

using namespace dt;

DT_DEFINE_COMPONENT(DragObject)

namespace {
constexpr int kDraggedOrder = 90;
constexpr float kHandOffDistance = 0.5f;

// Every item a finger can hand to the Dino must be able to be eaten: a set-up error otherwise.
bool answersEatAtMouth(const GameObject& g) {
    // One answering component is enough, whichever it is.
    for (const auto& c : g.components())
        if (c->componentType().findMessage("EatAtMouth")) return true;
    return false;
}
}  // namespace

void DragObject::describe(TypeBuilder<DragObject>& b) {
    b.field("_DragScale", &DragObject::_DragScale).field("_CurrentPos", &DragObject::_CurrentPos);
    b.message("OnPress", &DragObject::OnPress).message("OnDrag", &DragObject::OnDrag);
}

void DragObject::onEnable() {
    m_Renderer = getComponent<SpriteRenderer>();
    if (SpriteRenderer* r = m_Renderer.get()) m_BaseOrder = r->orderInLayer;
}

void DragObject::onDisable() { m_Dragged = false; }

Rigidbody2D* DragObject::body() const { return getComponent<Rigidbody2D>(); }
Collider2D* DragObject::collider() const { return getComponent<Collider2D>(); }

void DragObject::setSortingOrderNow(int order) {
    if (SpriteRenderer* r = m_Renderer.get()) r->orderInLayer = order;
}

// Called during a drag, this shows at once, but the next drag step draws the item on top again;
// the new base order returns at the release.
void DragObject::SetSortingOrder(int order) {
    m_BaseOrder = order;
    setSortingOrderNow(order);
}

void DragObject::OnPress(bool pressed) {
    // The event context of the press; without event cameras no pointer is being delivered.
    UICameraSystem* events = UICameraSystem::get();
    if (m_HandedOff || !events) return;
    if (pressed) {
        if (m_Pressed) return;  // a second finger cannot take the item over
        m_Dragged = false;
        m_Pressed = true;
        m_TouchId = events->currentTouchID;
        Camera* cam = events->currentCamera.get();
        Vec3 normal = cam ? cam->transform().rotation().rotate({0, 0, -1}) : Vec3{0, 0, -1};
        m_DragPlane.normal = normal;
        // Chosen so that dot(normal, p) + distance is 0 at the touched point: with normal (0, 0,
        // -1) and a touch at z = 5, distance is 5.
        m_DragPlane.distance = -Vec3::dot(normal, events->lastWorldPosition);
        return;
    }
    // The release of another finger must not drop the item.
    if (!m_Pressed || events->currentTouchID != m_TouchId) return;
    m_Pressed = false;
    if (Rigidbody2D* rb = body()) {
        rb->setBodyType(RigidbodyType2D::Dynamic);
        rb->setSimulated(true);
    }
    setSortingOrderNow(m_BaseOrder);
}

void DragObject::OnDrag(Vec2) {
    UICameraSystem* events = UICameraSystem::get();
    if (!events || m_HandedOff || !m_Pressed || events->currentTouchID != m_TouchId || !enabled()) return;
    if (Collider2D* c = collider()) c->setEnabled(false);
    UICamera::PointerState* touch = events->currentTouch;
    if (touch) touch->clickNotification = UICamera::ClickMode::BasedOnDelta;
    Camera* cam = events->currentCamera.get();
    if (!cam || !touch) return;
    Ray ray = cam->screenPointToRay({touch->position.x, touch->position.y, 0});
    float enter = 0;
    if (!m_DragPlane.raycast(ray, enter)) return;
    Vec3 point = ray.at(enter);
    _CurrentPos = point;
    Vec3 offset = point - m_LastPos;
    m_LastPos = point;
    // The first step after a press has no earlier point to measure from, as m_LastPos is still
    // that of the last drag, so it moves nothing; otherwise the item would jump.
    if (!m_Dragged) {
        m_Dragged = true;
        offset = {};
    }
    if (offset.x != 0 || offset.y != 0) {
        // The scale acts on the item's own axes, so the step is turned into them and back. With
        // _DragScale (1, 0) a step of (3, 4) on an unrotated item becomes (3, 0).
        Vec3 local = transform().inverseTransformDirection(offset);
        local = {local.x * _DragScale.x, local.y * _DragScale.y, 0};
        offset = transform().transformDirection(local);
    }
    transform().translate(offset);
    if (Rigidbody2D* rb = body()) {
        rb->setBodyType(RigidbodyType2D::Kinematic);
        rb->setSimulated(false);
    }
    setSortingOrderNow(kDraggedOrder);

    Dino* dino = Dino::Level();
    GameObject* mouth = dino ? dino->_MousePos.get() : nullptr;
    // While the Dino eats, the item still follows the finger but cannot be handed off.
    if (!mouth || dino->GetState() == Dino::State::Eat) return;
    Vec2 d = transform().position().xy() - mouth->transform().position().xy();
    if (d.length() < kHandOffDistance) {
        // Marked before the message goes out, so the item counts as handed off whatever the
        // receiver does.
        markHandedOff();
        if (!answersEatAtMouth(*gameObject()))
            Log::error("DragObject on \"" + gameObject()->name() +
                       "\": nothing on the object answers EatAtMouth; the item is left where it was handed off");
        gameObject()->sendMessage("EatAtMouth");
        setEnabled(false);
    }
}
