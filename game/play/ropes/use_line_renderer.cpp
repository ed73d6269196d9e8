/*
 * Draws a chain as one line, splits it at a link, and breaks links that are strained. Breakable
 * switches its hinge off and then calls CutAt on the parent's UseLineRenderer; CutAt sorts the
 * links by the state of their hinges, so that order matters. The links of the new piece go under a
 * new holder with a renderer of its own, which gathers its children when it starts. Between cuts,
 * update copies the link positions to the line each frame. The codec reads and writes the rope
 * material.
 */
#include "game/play/ropes/use_line_renderer.h"

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/find.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "game/play/mechanisms/mechanisms.h"

using namespace dt;

DT_DEFINE_COMPONENT(UseLineRenderer)
DT_DEFINE_COMPONENT(Breakable)

bool UseLineRenderer::brokenChainsHolderCreated = false;
// Held weakly, so it becomes empty when the player object is destroyed, and the next link to awake
// makes a new one.
Weak<AudioSource> Breakable::audioSrc;

bool dt::FieldCodec<RopeMaterialPtr>::read(const json& j, RopeMaterialPtr& v, LoadContext& ctx, std::string& err) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_object()) {
        err = "expected null or {\"texture\": path, \"textureScale\": [x, y]}";
        return false;
    }
    // Filled aside and assigned at the end, so a failed read leaves v as it was. A missing key
    // keeps its default: no texture, scale 1 by 1.
    auto m = std::make_shared<RopeMaterial>();
    if (auto t = j.find("texture"); t != j.end())
        if (!FieldCodec<std::shared_ptr<Texture>>::read(*t, m->texture, ctx, err)) return false;
    if (auto s = j.find("textureScale"); s != j.end())
        if (!FieldCodec<Vec2>::read(*s, m->textureScale, ctx, err)) return false;
    v = std::move(m);
    return true;
}

void dt::FieldCodec<RopeMaterialPtr>::write(const RopeMaterialPtr& v, json& out) {
    if (!v) {
        out = nullptr;
        return;
    }
    out = json::object();
    FieldCodec<std::shared_ptr<Texture>>::write(v->texture, out["texture"]);
    FieldCodec<Vec2>::write(v->textureScale, out["textureScale"]);
}

namespace {
constexpr const char* kBrokenHolder = "Broken Chains Holder";

// A copy of the material whose tiling along the line is multiplied by factor.
RopeMaterialPtr rescaled(const RopeMaterialPtr& m, float factor) {
    // Ropes can share one material, so changing it in place would restretch the others too. A null
    // material gives a new one without a texture.
    auto copy = std::make_shared<RopeMaterial>(m ? *m : RopeMaterial{});
    copy->textureScale.x *= factor;
    return copy;
}
}  // namespace

// --- UseLineRenderer

void UseLineRenderer::describe(TypeBuilder<UseLineRenderer>& b) {
    b.field("ropeMaterial", &UseLineRenderer::ropeMaterial)
        .field("width", &UseLineRenderer::width)
        .field("cutLayer", &UseLineRenderer::cutLayer);
}

void UseLineRenderer::start() {
    if (!started_) SetUp();
}

void UseLineRenderer::collectChildren() {
    // Replaces the old list, so links that a cut has moved to other holders drop out.
    links_.emplace();
    for (auto& c : gameObject()->children()) links_->push_back(c.get());
}

void UseLineRenderer::applyMaterial(LineRenderer* line) const {
    if (!line || !ropeMaterial) return;
    line->texture = ropeMaterial->texture;
    line->textureScale = ropeMaterial->textureScale;
}

void UseLineRenderer::SetUp() {
    if (!brokenChainsHolderCreated) {
        GameObject* holder = findGameObject(kBrokenHolder);
        if (!holder) {
            holder = GameObject::create(kBrokenHolder);
            brokenChainsHolderCreated = true;
        }
        brokenHolder_ = holder;
    }
    // A list begun by AddLink is kept; links_ without a value means that nothing has been gathered
    // yet.
    if (!links_) collectChildren();
    LineRenderer* line = getComponent<LineRenderer>();
    if (!line && !links_->empty()) {
        line = gameObject()->addComponent<LineRenderer>();
        line->setPositionCount(static_cast<int>(links_->size()));
        applyMaterial(line);
    }
    line_ = line;
    if (line) {
        if (width <= 0 && !links_->empty())
            if (GameObject* first = (*links_)[0].get())
                if (Renderer* r = first->getComponent<Renderer>())
                    if (auto bounds = r->worldBounds()) width = bounds->w;
        line->setWidth(width);
    }
    linkCount_ = static_cast<float>(links_->size());
    started_ = true;
}

// May run before SetUp, so it makes the line itself when there is none; the width is left to
// SetUp.
void UseLineRenderer::AddLink(GameObject* link) {
    if (!links_) links_.emplace();
    LineRenderer* line = line_.get();
    if (!line) {
        line = getComponent<LineRenderer>();
        if (!line) {
            line = gameObject()->addComponent<LineRenderer>();
            applyMaterial(line);
        }
        line_ = line;
    }
    links_->push_back(link);
    line->setPositionCount(static_cast<int>(links_->size()));
    if (link) line->setPosition(line->positionCount() - 1, link->transform().position());
    linkCount_ = static_cast<float>(links_->size());
}

std::vector<GameObject*> UseLineRenderer::Links() const {
    std::vector<GameObject*> out;
    if (links_)
        for (auto& l : *links_) out.push_back(l.get());
    return out;
}

void UseLineRenderer::update() {
    if (gameObject()->children().empty()) {
        destroy(gameObject());
        return;
    }
    LineRenderer* line = line_.get();
    if (!line || !links_ || links_->empty()) return;
    if (line->positionCount() != static_cast<int>(links_->size()))
        line->setPositionCount(static_cast<int>(links_->size()));
    // A link that is gone is skipped but keeps its index, so its point stays where it was last set
    // and the others do not shift.
    for (size_t k = 0; k < links_->size(); ++k)
        if (GameObject* l = (*links_)[k].get()) line->setPosition(static_cast<int>(k), l->transform().position());
}

void UseLineRenderer::CutAt(const std::string& linkName, bool newMaterialPerChunk) {
    if (!started_) SetUp();
    if (!links_ || links_->empty()) return;
    GameObject* part = GameObject::create("new part");
    const size_t last = links_->size() - 1;
    const int layer = cutLayer.empty() ? -1 : Layers::index(cutLayer);
    if (!cutLayer.empty() && layer < 0)
        Log::warning("UseLineRenderer on \"" + name() + "\": no layer \"" + cutLayer + "\" for the cut links");
    bool cutting = false;
    for (size_t i = 0; i < links_->size(); ++i) {
        GameObject* link = (*links_)[i].get();
        if (!link) continue;
        // This runs ahead of the name test, so the links before the cut go limp as well.
        if (layer >= 0) {
            link->setLayer(layer);
            for (HingeJoint2D* h : link->getComponents<HingeJoint2D>()) h->setUseLimits(false);
            if (Breakable* b = link->getComponent<Breakable>()) b->setEnabled(false);
        }
        // From the first match on, the remaining links are sorted whatever their names, so links
        // of one chain need different names for a cut to land on the right one.
        if (!cutting && link->name() != linkName) continue;
        cutting = true;
        HingeJoint2D* hinge = link->getComponent<HingeJoint2D>();
        // An enabled, connected hinge marks a link of the new piece. The callers switch the cut
        // link's hinge off beforehand, so it falls through to the last branch and becomes loose.
        if (hinge && hinge->enabled() && hinge->connectedBody()) {
            link->setParent(part, true);
        } else if (!hinge && (i == 0 || i == last)) {
            // An end link can be without a hinge, held by its neighbour's, so it goes with the new
            // piece instead of counting as loose.
            link->setParent(part, true);
        } else {
            link->setParent(brokenHolder_.get(), true);  // none known: the top level
            if (Collider2D* c = link->getComponent<Collider2D>()) c->setTrigger(true);
        }
    }
    LineRenderer* line = line_.get();
    // Emptied so that no point of the moved links remains; update fills in the positions again on
    // its next run.
    if (line) line->setPositionCount(0);
    const float before = linkCount_;
    collectChildren();
    const float left = static_cast<float>(links_->size());
    if (line) line->setPositionCount(static_cast<int>(left));

    // Its start has not run yet, so the fields set below are in place when SetUp uses them.
    auto* other = part->addComponent<UseLineRenderer>();
    other->cutLayer = cutLayer;
    if (!newMaterialPerChunk) {
        other->ropeMaterial = ropeMaterial;
        return;
    }
    // Tiling x / (b / n) = x * n / b, for the n links of each piece out of the b of the chain.
    other->ropeMaterial = rescaled(ropeMaterial, (before - left - 1) / before);
    other->width = width;
    // Ten links cut at the fifth: 4 stay and get 4 / 10 of the tiling, 5 move and get (10 - 4 - 1)
    // / 10. The 1 is the loose link, which belongs to neither piece.
    if (left >= 1) {
        ropeMaterial = rescaled(ropeMaterial, left / before);
        applyMaterial(line);
    }
    linkCount_ = left;
}

// --- Breakable

void Breakable::describe(TypeBuilder<Breakable>& b) {
    b.field("breakAngle", &Breakable::breakAngle)
        .field("breakDistance", &Breakable::breakDistance)
        .field("newMatPerChunk", &Breakable::newMatPerChunk)
        .field("limitBreakCount", &Breakable::limitBreakCount)
        .field("maxBreakCount", &Breakable::maxBreakCount)
        .field("chainBreakSound", &Breakable::chainBreakSound)
        .field("breakFX", &Breakable::breakFX)
        .field("breakCount", &Breakable::breakCount);
}

void Breakable::awake() {
    if (audioSrc) return;
    GameObject* player = GameObject::create("Break Sound Player");
    if (Camera* cam = Camera::main()) player->transform().setPosition(cam->transform().position());
    audioSrc = player->addComponent<AudioSource>();
}

void Breakable::onEnable() {
    breakCount = 0;
    broken_ = false;
    nextResolved_ = false;
    if (!hinge_) hinge_ = getComponent<HingeJoint2D>();
    // Break counts only under limitBreakCount; otherwise the count of 0 stays below this bound of
    // 1, and broken_ alone ends the watching.
    if (!limitBreakCount) maxBreakCount = breakCount + 1;
    enabledAt_ = Time::time();
}

void Breakable::fixedUpdate() {
    if (!(Time::time() > enabledAt_ + kWatchDelay) || breakCount >= maxBreakCount || broken_) return;
    HingeJoint2D* hinge = hinge_.get();
    // A disabled hinge is a cut (by a break or the rope cutter): nothing is watched there, so a
    // cut link still bent past breakAngle does not break a second time.
    if (hinge && hinge->enabled() && hinge->connectedBody()) {
        // The neighbour is looked up once, when the hinge is first seen enabled and connected, and
        // kept from then on.
        if (!nextResolved_) {
            GameObject* next = hinge->connectedBody()->gameObject();
            next_ = next;
            nextHinge_ = next->getComponent<HingeJoint2D>();
            nextResolved_ = true;
        }
        GameObject* next = next_.get();
        if (nextHinge_ && next) {
            // Rounding can push the dot product past 1, where acos gives NaN and the comparison is
            // false. With breakAngle 30, a cosine of 0.9 is about 26 degrees and holds, while 0.8
            // is about 37 degrees and breaks.
            const float cosine = std::clamp(Vec3::dot(transform().up(), next->transform().up()), -1.0f, 1.0f);
            if (std::acos(cosine) * kRad2Deg > breakAngle) {
                Break();
                return;
            }
        }
        if (next && Vec3::distance(transform().position(), next->transform().position()) > breakDistance) {
            Break();
            return;
        }
    }
    hinge = hinge_.get();
    // A hinge that is off before a neighbour was found is not taken for a cut, so a link whose
    // hinge is switched on later is still watched. A link without a hinge has nothing to watch and
    // is marked done.
    if (!hinge || (nextResolved_ && !hinge->enabled())) broken_ = true;
}

void Breakable::Break() {
    // Each link keeps its own copy of the shared count, this one included, and fixedUpdate stops
    // watching at maxBreakCount. The counting must come before CutAt, which spreads the links over
    // different holders.
    if (limitBreakCount)
        if (GameObject* parent = gameObject()->parent())
            for (auto& c : parent->children())
                if (Breakable* b = c->getComponent<Breakable>()) ++b->breakCount;
    HingeJoint2D* hinge = hinge_.get();
    if (hinge) {
        hinge->setEnabled(false);
        if (Collider2D* c = getComponent<Collider2D>()) c->setTrigger(true);
        if (Renderer* r = getComponent<Renderer>()) r->setEnabled(false);
    }
    if (!breakFX.empty())
        if (GameObject* fx = mech::Spawn(breakFX, transform().position(), "Breakable " + name()))
            destroy(fx, kFxSeconds);
    if (AudioSource* src = audioSrc.get(); src && !src->isPlaying()) {
        src->setEnabled(true);
        src->setClip(chainBreakSound);
        src->play();
    }
    broken_ = true;
    // Comes last because CutAt needs the hinge already off, and may disable this component and
    // move the link to another parent.
    if (hinge)
        if (GameObject* parent = gameObject()->parent())
            if (UseLineRenderer* line = parent->getComponent<UseLineRenderer>()) line->CutAt(name(), newMatPerChunk);
}
