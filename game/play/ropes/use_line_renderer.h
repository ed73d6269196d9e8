// Chains drawn as one line, and links that break.
//
// A chain is a row of sibling link objects under one holder object; each link but the ends is
// hinged to the next. UseLineRenderer, on the holder, draws the chain as one textured line
// through the link positions (updated every frame) and cuts it in two at a named link: the
// links after the cut move to a new holder "new part" that draws itself, the cut link falls
// loose. With cutLayer set, every link of a cut chain (both pieces and the loose link) moves to
// that layer, its hinges lose their limits and it breaks no more: what is left of a chain the
// Dino walked on (a bridge) hangs limp and lies on the ground, drawn, without standing in its
// way. A holder left without links destroys itself on the next frame.
//
// Breakable, on every link, watches its hinge from one second after it is enabled: bent more
// than breakAngle against the next link, or pulled more than breakDistance from it, the link
// breaks once, plays the shared break sound (unless it is already playing), shows breakFX for a
// second and has its holder cut the chain there. With limitBreakCount every link of the chain
// shares one budget of maxBreakCount breaks. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace dt {
class AudioClip;
class AudioSource;
class HingeJoint2D;
class LineRenderer;
}  // namespace dt

// What a rope line is drawn with: a texture stretched textureScale.x times along the whole line.
struct RopeMaterial {
    std::shared_ptr<dt::Texture> texture;
    dt::Vec2 textureScale{1, 1};
};
using RopeMaterialPtr = std::shared_ptr<RopeMaterial>;

// Scene-file form: null, or {"texture": "Textures/rope", "textureScale": [x, y]}.
template <> struct dt::FieldCodec<RopeMaterialPtr> {
    static bool read(const json& j, RopeMaterialPtr& v, LoadContext& ctx, std::string& err);
    static void write(const RopeMaterialPtr& v, json& out);
};

class UseLineRenderer : public dt::Component {
    DT_COMPONENT(UseLineRenderer, dt::Component)
public:
    static void describe(dt::TypeBuilder<UseLineRenderer>& b);

    // Set once a renderer made "Broken Chains Holder" in this run.
    static bool brokenChainsHolderCreated;

    RopeMaterialPtr ropeMaterial;
    float width = 0;       // 0 or less: the x size of the first link's renderer bounds
    std::string cutLayer;  // layer the links of a cut chain go limp on (see above); empty: no change

    // Finds the loose-link holder, collects the links (the holder's children) when none were
    // added, and sets up the line. Runs on the first frame, or from CutAt when that comes first.
    void SetUp();
    // Appends a link while a chain is being built.
    void AddLink(dt::GameObject* link);
    // Cuts the chain at the first link of that name (see the file comment). With
    // newMaterialPerChunk each piece gets its own material copy whose tiling keeps the texture
    // density per link of the whole chain.
    void CutAt(const std::string& linkName, bool newMaterialPerChunk);

    dt::LineRenderer* Line() const { return line_.get(); }
    // The links in drawing order; empty when none are known yet.
    std::vector<dt::GameObject*> Links() const;
    float LinkCount() const { return linkCount_; }

protected:
    void start() override;
    void update() override;

private:
    void applyMaterial(dt::LineRenderer* line) const;
    void collectChildren();

    dt::Weak<dt::LineRenderer> line_;
    std::optional<std::vector<dt::Weak<dt::GameObject>>> links_;
    dt::Weak<dt::GameObject> brokenHolder_;
    bool started_ = false;
    float linkCount_ = 0;
};

class Breakable : public dt::Component {
    DT_COMPONENT(Breakable, dt::Component)
public:
    static constexpr float kWatchDelay = 1.0f;  // seconds after enabling before a link can break
    static constexpr float kFxSeconds = 1.0f;

    static void describe(dt::TypeBuilder<Breakable>& b);

    // The one sound source of every break; made by the first link created in a scene.
    static dt::Weak<dt::AudioSource> audioSrc;

    float breakAngle = 30;       // degrees between this link's up axis and the next link's
    float breakDistance = 1.3f;  // world units between this link and the next
    bool newMatPerChunk = true;
    bool limitBreakCount = false;
    int32_t maxBreakCount = 3;
    std::shared_ptr<dt::AudioClip> chainBreakSound;
    dt::TemplateRef breakFX;
    int32_t breakCount = 0;

    void Break();
    bool Broken() const { return broken_; }

protected:
    void awake() override;
    void onEnable() override;
    void fixedUpdate() override;

private:
    dt::Weak<dt::HingeJoint2D> hinge_;
    dt::Weak<dt::GameObject> next_;
    dt::Weak<dt::HingeJoint2D> nextHinge_;
    bool broken_ = false;
    bool nextResolved_ = false;
    float enabledAt_ = 0;
};
