/*
 * Turns a held pointer into cuts on rope links. Each frame update moves the object to the pointer
 * and records whether it is pressed; the trigger exit handler reads that flag, so a link is cut
 * when the blade leaves it, not on entry. The handler runs its tests and the per-chain limit
 * first, then switches off the hinge, and near the end asks the line renderer on the link's holder
 * to split the drawn chain.
 */
#include "game/play/ropes/rope_cutter.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/play/ropes/use_line_renderer.h"

using namespace dt;

DT_DEFINE_COMPONENT(RopeCutter)

void RopeCutter::describe(TypeBuilder<RopeCutter>& b) {
    b.field("useTouch", &RopeCutter::useTouch)
        .field("cutSound", &RopeCutter::cutSound)
        .field("cutFX", &RopeCutter::cutFX)
        .field("limitCutCount", &RopeCutter::limitCutCount)
        .field("maxCutCount", &RopeCutter::maxCutCount)
        .field("limitCutPerObject", &RopeCutter::limitCutPerObject)
        .field("maxCutPerObject", &RopeCutter::maxCutPerObject)
        .field("newMatPerChunk", &RopeCutter::newMatPerChunk)
        .message("OnTriggerExit2D", &RopeCutter::OnTriggerExit2D);
}

void RopeCutter::start() {
    camera_ = Camera::main();
    audio_ = getComponent<AudioSource>();
    trail_ = getComponent<TrailRenderer>();
    if (!audio_ || !trail_) {
        Log::error("RopeCutter on \"" + name() +
                   "\": needs an AudioSource and a TrailRenderer on its object; switched off");
        setEnabled(false);
        return;
    }
    // update sets the trail's time to 0 while nothing is pressed, so the configured length is kept
    // here to restore it.
    trailTime_ = trail_->time;
    // Without a limit the count never grows, so this bound never runs out.
    if (!limitCutCount) maxCutCount = cutCount_ + 1;
}

void RopeCutter::update() {
    const bool pressed = useTouch ? Input::touchCount() > 0 : Input::mouseButton(0);
    TrailRenderer* trail = trail_.get();
    if (!pressed) {
        pressing_ = false;
        if (trail) trail->time = 0;
        // Moves on with each unpressed frame, so the delay counts from the last of them: unpressed
        // until 3.00 s, the trail returns after 3.05 s.
        releaseTime_ = Time::time();
        return;
    }
    if (Camera* cam = camera_.get()) {
        const Vec2 screen = useTouch ? Input::touch(0).position : Input::mousePosition();
        const Vec3 w = cam->screenToWorld({screen.x, screen.y, 0});
        transform().setPosition({w.x, w.y, -1});
    }
    pressing_ = true;
    if (trail && Time::time() > releaseTime_ + kTrailDelay) trail->time = trailTime_;
}

void RopeCutter::OnTriggerExit2D(Collider2D* c) {
    // Contacts are dispatched to disabled components too; a switched-off cutter cuts nothing.
    if (!enabled() || !c) return;
    const float now = Time::time();
    GameObject* link = c->gameObject();
    // The parent test also covers the later steps, which use the holder without checking it.
    // lastCut_ begins far in the past, so the first cut needs no wait.
    if (!(now > lastCut_ + kCutPause) || c->isTrigger() || cutCount_ >= maxCutCount || !pressing_ || !link->parent() ||
        !link->compareTag("rope2D"))
        return;
    auto* hinge = link->getComponent<HingeJoint2D>();
    if (!hinge) return;

    // The map holds one less than the cuts made. With maxCutPerObject 2 the first cut stores 0,
    // the second finds 0 < 1 and stores 1, the third finds 1 < 1 false and is refused. Links that
    // CutAt moves to a new holder count under that holder's id, from the start again.
    if (limitCutPerObject) {
        const uint64_t chain = link->parent()->instanceId();
        auto it = cutsPerChain_.find(chain);
        bool allowed = true;
        if (it == cutsPerChain_.end())
            cutsPerChain_[chain] = 0;
        else if (it->second < maxCutPerObject - 1)
            ++it->second;
        else
            allowed = false;
        if (!allowed) {
            lastCut_ = now;
            return;
        }
    }

    if (AudioSource* a = audio_.get(); a && !a->isPlaying()) {
        a->setClip(cutSound);
        a->play();
    }
    // The hinge must be off before cutLine, because CutAt takes a link with an enabled, connected
    // hinge for part of the new piece. As a trigger the link also fails the test above, so it is
    // not cut twice.
    hinge->setEnabled(false);
    c->setTrigger(true);
    if (auto* r = link->getComponent<Renderer>()) r->setEnabled(false);
    showEffect(link);
    cutLine(link);
    if (limitCutCount) ++cutCount_;
    lastCut_ = now;
}

void RopeCutter::showEffect(GameObject* link) {
    if (cutFX.empty()) return;
    auto t = Resources::loadTemplate(cutFX.path);
    if (!t) {
        if (!fxMissingLogged_)
            Log::error("RopeCutter on \"" + name() + "\": no cut effect template \"" + cutFX.path + "\"");
        fxMissingLogged_ = true;
        return;
    }
    if (GameObject* fx = instantiate(*t)) {
        fx->transform().setPosition(link->transform().position());
        fx->transform().setRotation(Quat{});
        destroy(fx, 1.0f);
    }
}

void RopeCutter::cutLine(GameObject* link) {
    if (auto* line = link->parent()->getComponent<UseLineRenderer>()) line->CutAt(link->name(), newMatPerChunk);
}
