/*
 * Drives a side-view runner by splitting the work between frames and physics steps. update()
 * refreshes the ground test and records a jump request, while fixedUpdate() applies forces, caps
 * the speed, turns the character and uses up the request. The jump flag is the link between the
 * two, and RopeControl sets it as well.
 */
#include "game/play/ropes/player_control.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"

using namespace dt;

DT_DEFINE_COMPONENT(PlayerControl)

void PlayerControl::describe(TypeBuilder<PlayerControl>& b) {
    b.field("facingRight", &PlayerControl::facingRight)
        .field("jump", &PlayerControl::jump)
        .field("grounded", &PlayerControl::grounded)
        .field("moveForce", &PlayerControl::moveForce)
        .field("maxSpeed", &PlayerControl::maxSpeed)
        .field("jumpClips", &PlayerControl::jumpClips)
        .field("jumpForce", &PlayerControl::jumpForce)
        .message("Flip", &PlayerControl::Flip);
}

void PlayerControl::awake() {
    if (Transform* t = transform().find("groundCheck"))
        groundCheck_ = &t->gameObject();
    else
        Log::error("PlayerControl on \"" + name() + "\": no child \"groundCheck\"; it never stands on ground");
    animator_ = getComponent<Animator>();
    if (!animator_) Log::error("PlayerControl on \"" + name() + "\": no Animator");
    if (jumpClips.empty()) Log::error("PlayerControl on \"" + name() + "\": no jump clips; jumps are silent");
}

void PlayerControl::update() {
    grounded = false;
    if (GameObject* g = groundCheck_.get()) {
        Vec3 from = transform().position(), to = g->transform().position();
        const int ground = Layers::index("Ground");
        // A missing layer gives a negative index, which must not be used as a shift count; the
        // runner then counts as off the ground.
        if (ground >= 0)
            grounded = static_cast<bool>(Physics2D::linecast({from.x, from.y}, {to.x, to.y}, 1u << ground));
    }
    // Only ever set here and cleared in fixedUpdate(), so a press seen in a frame without a
    // physics step is not lost.
    if (Input::buttonDown("Jump") && grounded) jump = true;
}

void PlayerControl::fixedUpdate() {
    auto* body = getComponent<Rigidbody2D>();
    if (!body) return;
    const float h = Input::axis("Horizontal");
    if (Animator* a = animator_.get()) a->setFloat("Speed", std::fabs(h));

    // The product is negative when steering against the motion, so braking is always allowed:
    // input -1 at speed 5 gives -5, below the limit. Input 0.5 at speed 8 gives 4 and still
    // pushes, but the cap below then cuts the speed to 5.
    if (h * body->velocity().x < maxSpeed) body->addForce({h * moveForce, 0});
    Vec2 v = body->velocity();
    if (std::fabs(v.x) > maxSpeed) body->setVelocity({std::copysign(maxSpeed, v.x), v.y});

    if ((h > 0 && !facingRight) || (h < 0 && facingRight)) Flip();

    if (jump) {
        if (Animator* a = animator_.get()) a->setTrigger("Jump");
        playJumpClip();
        body->addForce({0, jumpForce});
        jump = false;
    }
}

void PlayerControl::Flip() {
    facingRight = !facingRight;
    Vec3 s = transform().localScale();
    s.x = -s.x;
    transform().setLocalScale(s);
}

// A one-shot player at the character's position that goes away when the clip has played.
void PlayerControl::playJumpClip() {
    if (jumpClips.empty()) return;
    const auto& clip = jumpClips[static_cast<size_t>(Random::range(0, static_cast<int>(jumpClips.size())))];
    if (!clip) return;
    GameObject* player = GameObject::create("One shot audio");
    player->transform().setPosition(transform().position());
    auto* src = player->addComponent<AudioSource>();
    src->setClip(clip);
    src->play();
    // The delay lets the clip finish before its player object goes.
    destroy(player, clip->length());
}
