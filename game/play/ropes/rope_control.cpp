/*
 * Lets the runner catch a rope link, ride and climb it, and drop off again. A collision leads to
 * catchLink(), which switches PlayerControl and the colliders off, lists the holder's links and
 * parents the character to the one it hit. While hanging_ is set, update() keeps it on current_
 * and turns input into climbing, swinging or LetGo(), whose routine hands control back at once and
 * the colliders after a delay. carry() moves the character's mass from link to link and has to be
 * undone whenever the hold ends.
 */
#include "game/play/ropes/rope_control.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "game/play/ropes/player_control.h"

using namespace dt;

DT_DEFINE_COMPONENT(RopeControl)

void RopeControl::describe(TypeBuilder<RopeControl>& b) {
    b.field("climbUpInterval", &RopeControl::climbUpInterval)
        .field("climbDownInterval", &RopeControl::climbDownInterval)
        .field("swingForce", &RopeControl::swingForce)
        .field("delayBeforeSecondHang", &RopeControl::delayBeforeSecondHang)
        .message("OnCollisionEnter2D", &RopeControl::OnCollisionEnter2D)
        .message("ClimbUp", &RopeControl::ClimbUp)
        .message("ClimbDown", &RopeControl::ClimbDown)
        .message("LetGo", &RopeControl::LetGo);
}

namespace {
HingeJoint2D* hingeOf(GameObject* g) { return g ? g->getComponent<HingeJoint2D>() : nullptr; }
}  // namespace

void RopeControl::start() {
    colliders_.clear();
    for (Collider2D* c : gameObject()->getComponentsInChildren<Collider2D>(true)) colliders_.emplace_back(c);
    player_ = getComponent<PlayerControl>();
    animator_ = getComponent<Animator>();
    if (!player_) Log::error("RopeControl on \"" + name() + "\": no PlayerControl; it never catches a rope");
}

void RopeControl::OnCollisionEnter2D(const Collision2D& c) {
    PlayerControl* player = player_.get();
    if (!player || player->grounded || hanging_ || !c.gameObject) return;
    if (!c.gameObject->compareTag("rope2D")) return;
    HingeJoint2D* hinge = hingeOf(c.gameObject);
    // A cut link has its hinge disabled, and the end links of a built chain have none, so neither
    // can be caught.
    if (!hinge || !hinge->enabled()) return;
    catchLink(c.gameObject);
}

void RopeControl::catchLink(GameObject* link) {
    GameObject* holder = link->parent();
    if (!holder) return;
    player_->setEnabled(false);
    if (Animator* a = animator_.get()) a->setFloat("Speed", 0);
    setColliders(false);

    links_.clear();
    index_ = 0;
    // Sibling order serves as climbing order: a lower index is up, a higher one down. The list is
    // a snapshot, so links added later are not climbed.
    for (size_t i = 0; i < holder->children().size(); ++i) {
        GameObject* g = holder->children()[i].get();
        if (g == link) index_ = static_cast<int>(i);
        links_.emplace_back(g);
    }
    current_ = link;
    gameObject()->setParent(link);
    hanging_ = true;
    climbTimer_ = 0;
    // Picks the quarter turn that leaves the character upright. On a link turned -90 degrees the
    // negative x axis points up, side_ is 1 and the local +90 cancels the turn; on a link turned
    // 90 it is -1.
    side_ = Vec3::dot(link->transform().right() * -1.0f, {0, 1, 0}) >= 0 ? 1.0f : -1.0f;

    // The contact has already bounced the light link off the runner; held, the two go on as one.
    auto* own = getComponent<Rigidbody2D>();
    auto* held = link->getComponent<Rigidbody2D>();
    if (own && held && held->bodyType() == RigidbodyType2D::Dynamic) {
        // Shared momentum: a runner of mass 1 at speed 5 and a resting link of mass 0.25 go on
        // together at 4. This has to precede carry(), which adds the runner's mass to the link and
        // would make it count twice.
        const float m = own->mass(), ml = held->mass();
        held->setVelocity((own->velocity() * m + held->velocity() * ml) * (1.0f / (m + ml)));
    }
    carry(link);
}

void RopeControl::carry(GameObject* link) {
    // The old link gets its mass back before the new one is read, so carrying the same link again
    // does not add up. carrierMass_ means something only while carrier_ is set, and a null link
    // just puts the load down.
    if (Rigidbody2D* was = carrier_.get()) was->setMass(carrierMass_);
    carrier_ = nullptr;
    auto* own = getComponent<Rigidbody2D>();
    auto* body = link ? link->getComponent<Rigidbody2D>() : nullptr;
    if (!own || !body || body->bodyType() != RigidbodyType2D::Dynamic) return;
    carrierMass_ = body->mass();
    body->setMass(carrierMass_ + own->mass());
    carrier_ = body;
}

// The rope can outlive the character and must not keep its weight.
void RopeControl::onDestroy() { carry(nullptr); }

void RopeControl::update() {
    if (!hanging_) return;
    GameObject* link = current_.get();
    if (!link) {  // the rope went away under the character
        LetGo();
        return;
    }
    transform().setPosition(link->transform().position());
    transform().setLocalRotation(Quat::axisAngle({0, 0, 1}, side_ * 90.0f));

    const float v = Input::axisRaw("Vertical");
    const int count = static_cast<int>(links_.size());
    // The climb key stops at index 1, so it does not take the character onto the first link.
    if (v > 0 && index_ > 1) {
        climbTimer_ += Time::deltaTime();
        if (climbTimer_ > climbUpInterval) {
            ClimbUp();
            climbTimer_ = 0;
        }
    } else if (v < 0) {
        if (index_ < count - 1) {
            climbTimer_ += Time::deltaTime();
            if (climbTimer_ > climbDownInterval) {
                ClimbDown();
                climbTimer_ = 0;
            }
        } else {
            LetGo();
        }
    }

    if (Input::buttonDown("Jump")) {
        if (hanging_) LetGo();
        // Set directly, which passes over the ground test; PlayerControl jumps in its next physics
        // step.
        if (PlayerControl* p = player_.get()) p->jump = true;
    }

    const float h = Input::axis("Horizontal");
    if (PlayerControl* p = player_.get())
        if ((h > 0 && !p->facingRight) || (h < 0 && p->facingRight)) p->Flip();
    if (GameObject* held = current_.get())
        if (auto* body = held->getComponent<Rigidbody2D>()) body->addForce({h * swingForce, 0});
}

void RopeControl::moveTo(int index) {
    GameObject* link = links_[static_cast<size_t>(index)].get();
    current_ = link;
    gameObject()->setParent(link);
    index_ = index;
    carry(link);
}

void RopeControl::ClimbUp() {
    if (!hanging_ || index_ - 1 < 0 || index_ - 1 >= static_cast<int>(links_.size())) return;
    GameObject* above = links_[static_cast<size_t>(index_ - 1)].get();
    if (!above) return;
    HingeJoint2D* hinge = hingeOf(above);
    // A link with no hinge, such as the first of a built chain, does not block the way; only a
    // disabled one does.
    if (hinge && !hinge->enabled()) return;  // cut above: the climb stops here
    moveTo(index_ - 1);
}

void RopeControl::ClimbDown() {
    if (!hanging_ || index_ + 1 >= static_cast<int>(links_.size())) return;
    GameObject* below = links_[static_cast<size_t>(index_ + 1)].get();
    // Looked up before the null test because hingeOf() accepts null. A vanished link or one with a
    // disabled hinge drops the character, while the hingeless last link can still be climbed onto.
    HingeJoint2D* hinge = hingeOf(below);
    if (!below || (hinge && !hinge->enabled())) {
        LetGo();
        return;
    }
    moveTo(index_ + 1);
}

void RopeControl::LetGo() {
    // A second let-go restarts the wait, so the colliders never come back early.
    stopRoutine(letGo_);
    letGo_ = startRoutine(letGoRoutine());
}

Routine RopeControl::letGoRoutine() {
    if (auto* body = getComponent<Rigidbody2D>()) {
        body->setVelocity({0, 0});
        body->setAngularVelocity(0);
    }
    carry(nullptr);
    gameObject()->setParent(nullptr);
    // Upright again: the runner's ground test looks straight down.
    transform().setRotation(Quat{});
    hanging_ = false;
    if (PlayerControl* p = player_.get()) p->setEnabled(true);
    // The runner is already under control, but its colliders stay off for this long, so the rope
    // it just left cannot catch it again right away.
    co_await WaitSeconds{delayBeforeSecondHang};
    setColliders(true);
}

void RopeControl::setColliders(bool on) {
    for (auto& c : colliders_)
        if (Collider2D* col = c.get()) col->setEnabled(on);
}
