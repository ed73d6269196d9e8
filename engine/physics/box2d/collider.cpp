/*
 * Turns collider components into Box2D fixtures. Each shape class writes its outline as pieces in
 * object space, and buildFixtures() places, scales and filters those pieces and creates fixtures
 * from them. The fixtures sit on the nearest Rigidbody2D's body, or on a static body the collider
 * makes for itself when there is none. attach() and detach() move the collider in and out of the
 * world's lists. Setters that change geometry go through rebuild(), while friction, bounciness and
 * the trigger flag are written straight into the live fixtures.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/box2d/world.h"

namespace dt {
using namespace physics_detail;

DT_DEFINE_COMPONENT(Collider2D)
DT_DEFINE_COMPONENT(BoxCollider2D)
DT_DEFINE_COMPONENT(CircleCollider2D)
DT_DEFINE_COMPONENT(PolygonCollider2D)
DT_DEFINE_COMPONENT(EdgeCollider2D)
DT_DEFINE_COMPONENT(ChainCollider2D)

void Collider2D::describe(TypeBuilder<Collider2D>& b) {
    b.field("isTrigger", &Collider2D::trigger_)
        .field("offset", &Collider2D::offset_)
        .within(kMaxCoordinate)
        .field("density", &Collider2D::density_)
        .within(kMaxPhysicsValue)
        .field("friction", &Collider2D::friction_)
        .within(kMaxPhysicsValue)
        .field("bounciness", &Collider2D::bounciness_)
        .within(kMaxPhysicsValue);
}

Collider2D::~Collider2D() {
    // Passing false keeps detach() from ending the pairs. The next line does that instead, and it
    // also runs for a collider that had already left the world.
    if (inWorld_) detach(false);
    if (World* w = currentWorld()) w->endPairsOf(this, true);
    if (World* w = currentWorld(); w && !w->ignored.empty()) {
        // Ignored pairs are kept by instance id, so an entry left here would outlive the object it
        // names.
        uint64_t id = instanceId();
        std::erase_if(w->ignored, [id](auto& p) { return p.first == id || p.second == id; });
    }
}

void Collider2D::onEnable() { attach(); }

void Collider2D::onDisable() { detach(true); }

// Change counter of this object as seen from its body. A change that adds the same amount to both
// counters cancels out: 12 - 7 and 15 - 10 both give 5, so the shapes need no rebuild when they
// merely travel with the body.
uint64_t Collider2D::relativeVersion() const {
    uint64_t mine = transform().chainVersion();
    if (body_) return mine - body_->transform().chainVersion();
    return mine;
}

// Does nothing without a world or when already attached. body_ and ownBody_ exclude each other:
// exactly one is the home of the fixtures, and detach() relies on that to know what to give back.
void Collider2D::attach() {
    World* w = currentWorld();
    if (!w || inWorld_) return;
    body_ = nearestBody(gameObject());
    if (body_) {
        body_->colliders_.push_back(this);
    } else {
        // The static body takes the pose of the collider's own object, so the fixtures are built
        // relative to that object just as they would be relative to a rigidbody.
        Pose p = poseOf(*gameObject());
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position = toB2(p.position);
        def.angle = p.angle;
        ownBody_ = handleOf(w->b2.CreateBody(&def));
    }
    inWorld_ = true;
    layer_ = gameObject()->layer();
    w->colliders.push_back(this);
    w->listenedStale = true;
    buildFixtures();
    // Taken after body_ is chosen, because relativeVersion() subtracts the body's counter.
    syncedVersion_ = relativeVersion();
    // Mass is summed from fixtures, so this has to follow buildFixtures().
    if (body_) body_->updateMass();
}

// Undoes attach(). With endPairs set, contacts are ended first, while the collider is still
// complete, because handlers may run and look at it or even detach it.
void Collider2D::detach(bool endPairs) {
    World* w = currentWorld();
    if (!inWorld_ || !w) return;
    if (endPairs) w->endPairsOf(this, quietTeardown(this));
    if (!inWorld_) return;  // a handler took it out already
    // Fixtures go before the mass update, so they no longer count, and before DestroyBody, which
    // would free them and leave stale handles in fixtures_.
    destroyFixtures();
    if (body_) {
        std::erase(body_->colliders_, this);
        body_->updateMass();
        body_ = nullptr;
    }
    if (ownBody_) {
        w->b2.DestroyBody(b2of(ownBody_));
        ownBody_ = nullptr;
    }
    std::erase(w->colliders, this);
    if (listened_) std::erase(w->listened, this);
    listened_ = false;
    w->listenedStale = true;
    inWorld_ = false;
}

void Collider2D::destroyFixtures() {
    for (b2Fixture* f : b2of(fixtures_)) f->GetBody()->DestroyFixture(f);
    fixtures_.clear();
}

// Replaces the fixtures after a change of shape. Off the world it does nothing, since the next
// attach() builds from the current fields anyway. The body is woken because a sleeping one would
// not react to its new shape.
void Collider2D::rebuild() {
    if (!inWorld_) return;
    buildFixtures();
    if (body_) {
        body_->updateMass();
        body_->wakeUp();
    }
}

namespace {
// Buffers of buildFixtures, kept from one build to the next (it runs user code nowhere, so one
// set serves every build).
struct BuildScratch {
    Collider2D::Pieces pieces;
    std::vector<Vec2> outline;
    std::vector<b2Vec2> pts, welded;
};
// Shared by all colliders, so buildFixtures() must not be entered again from within itself or run
// on two threads at once.
BuildScratch g_build;

// Convex and counter-clockwise, within the tolerance of the convex split.
bool convexCcw(const std::vector<Vec2>& v) {
    size_t n = v.size();
    // The sum of cross products is twice the signed area: 2 for a counter-clockwise unit square,
    // -2 for a clockwise one. Writing the test as !(area > 0) also turns away NaN and an empty
    // outline.
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += Vec2::cross(v[i], v[(i + 1) % n]);
    if (!(area > 0)) return false;
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = v[i], b = v[(i + 1) % n], c = v[(i + 2) % n];
        // A negative cross product is a right turn, which means a dent. The small margin lets
        // nearly straight corners through.
        if (Vec2::cross(b - a, c - b) < -1e-7f) return false;
    }
    return true;
}

bool usablePolygon(std::vector<b2Vec2>& pts) {
    // Weld near points (the simulation would merge them and may be left with too few).
    std::vector<b2Vec2>& out = g_build.welded;
    // Points closer than half the linear slop count as one, and the first of them stays. On
    // success pts holds the welded outline; on failure it is left as it was.
    out.clear();
    for (auto& p : pts) {
        bool near = false;
        for (auto& q : out)
            if (b2DistanceSquared(p, q) < 0.5f * b2_linearSlop * 0.5f * b2_linearSlop) near = true;
        if (!near) out.push_back(p);
    }
    if (out.size() < 3 || out.size() > b2_maxPolygonVertices) return false;
    float a = 0;
    for (size_t i = 0; i < out.size(); ++i) a += b2Cross(out[i], out[(i + 1) % out.size()]);
    // The sum is twice the area, hence the half. A sliver of 0.003 by 0.003 has an area of 9e-6
    // and is refused, since Box2D cannot work out a centroid for a polygon with next to no area.
    if (std::fabs(a) * 0.5f < 1e-5f) return false;
    pts.swap(out);
    return true;
}
}  // namespace

// Rebuilds the fixtures from the current fields, transform and scale. It leaves the body's mass
// alone, so attach() and rebuild() call updateMass() afterwards.
void Collider2D::buildFixtures() {
    World* w = currentWorld();
    if (!w) return;
    destroyFixtures();
    b2Body* b = b2of(body_ ? body_->body_ : ownBody_);
    if (!b) return;
    // Object space -> body frame: through the world, leaving out the body object's scale.
    const GameObject& bodyObj = body_ ? *body_->gameObject() : *gameObject();
    Pose bp = poseOf(bodyObj);
    b2Transform bodyXf(toB2(bp.position), b2Rot(bp.angle));
    const Transform& t = transform();
    // The offset is added before the transform, so it turns and scales with the object. For an
    // unrotated body at (10, 0), a point that lands at (12, 1) in the world becomes (2, 1).
    auto toBody = [&](Vec2 local) {
        Vec3 wp = t.transformPoint(Vec3(local + offset_));
        return b2MulT(bodyXf, b2Vec2(wp.x, wp.y));
    };
    Vec3 scale = t.lossyScale();
    // Box2D shapes carry no scale of their own; it is baked into the points, so the scale used is
    // kept with the build.
    builtScale_ = scale;

    b2FixtureDef def;
    def.density = autoMassDensity();
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = trigger_;
    // Leads from a Box2D fixture back to its collider, so the component must not move in memory
    // while fixtures exist.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    auto add = [&](const b2Shape& s) {
        // CreateFixture clones the shape, which is why callers may pass one from the stack.
        def.shape = &s;
        fixtures_.push_back(handleOf(b->CreateFixture(&def)));
    };

    // A shape whose size times its object's scale (as it stands at run time) reaches beyond
    // what the simulation can hold never reaches it.
    auto fits = [&](const Piece& piece) {
        auto within = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; };
        // A circle stays a circle under uneven scale by taking the larger factor: radius 2 at
        // scale (3, -1) becomes 6.
        if (piece.kind == Piece::Circle && !within(piece.radius * std::max(std::fabs(scale.x), std::fabs(scale.y))))
            return false;
        for (Vec2 p : piece.points) {
            b2Vec2 q = toBody(p);
            if (!within(q.x) || !within(q.y)) return false;
        }
        return true;
    };
    bool leftOut = false;

    Pieces& ps = g_build.pieces;
    // Only the count is reset. The old items keep their buffers, so repeated builds need few
    // allocations.
    ps.count = 0;
    pieces(ps);
    for (size_t k = 0; k < ps.count; ++k) {
        const Piece& piece = ps.items[k];
        if (!fits(piece)) {
            leftOut = true;
            continue;
        }
        switch (piece.kind) {
            case Piece::Circle: {
                if (piece.points.empty()) break;
                float r = piece.radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
                // Skips a radius that is zero, tiny or NaN; the collider then simply has no
                // fixture for this piece.
                if (!(r > 1e-4f)) break;
                b2CircleShape c;
                c.m_p = toBody(piece.points[0]);
                c.m_radius = r;
                add(c);
                break;
            }
            case Piece::Polygon: {
                std::vector<Vec2>& outline = g_build.outline;
                // Works on transformed points because a mirroring scale reverses the winding. A
                // box at scale (-1, 1) comes out clockwise, fails convexCcw() and takes the route
                // through convexPieces().
                outline.clear();
                for (Vec2 p : piece.points) outline.push_back(fromB2(toBody(p)));
                auto addConvex = [&](const std::vector<Vec2>& convex) {
                    std::vector<b2Vec2>& pts = g_build.pts;
                    pts.clear();
                    for (Vec2 p : convex) pts.push_back(toB2(p));
                    if (!usablePolygon(pts)) return;
                    b2PolygonShape poly;
                    poly.Set(pts.data(), static_cast<int>(pts.size()));
                    add(poly);
                };
                // Boxes and other small convex outlines need no split (nor its buffers).
                if (outline.size() <= b2_maxPolygonVertices && convexCcw(outline)) {
                    addConvex(outline);
                    break;
                }
                for (auto& convex : convexPieces(outline)) addConvex(convex);
                break;
            }
            case Piece::Segments:
            case Piece::Loop: {
                size_t n = piece.points.size();
                if (n < 2) break;
                // A loop of 4 points gives 4 edges, the last one from point 3 back to point 0; an
                // open line of 4 gives 3. A loop of 2 points counts as open, or the same edge
                // would be made twice.
                size_t segs = piece.kind == Piece::Loop && n > 2 ? n : n - 1;
                for (size_t i = 0; i < segs; ++i) {
                    b2Vec2 a = toBody(piece.points[i]), c = toBody(piece.points[(i + 1) % n]);
                    // Edges shorter than the linear slop are dropped, as they have no usable
                    // direction.
                    if (b2DistanceSquared(a, c) < b2_linearSlop * b2_linearSlop) continue;
                    b2EdgeShape e;
                    e.SetTwoSided(a, c);
                    add(e);
                }
                break;
            }
            case Piece::OneSidedLine:
            case Piece::OneSidedLoop: {
                // Chain points must keep their distance, so a point within two linear slops of the
                // last one kept is skipped. For a loop the end is also checked against the start,
                // which removes a repeated closing point.
                std::vector<b2Vec2> pts;
                for (Vec2 p : piece.points) {
                    b2Vec2 q = toBody(p);
                    if (pts.empty() || b2DistanceSquared(pts.back(), q) > 4 * b2_linearSlop * b2_linearSlop)
                        pts.push_back(q);
                }
                bool loop = piece.kind == Piece::OneSidedLoop;
                if (loop && pts.size() > 1 &&
                    b2DistanceSquared(pts.back(), pts.front()) <= 4 * b2_linearSlop * b2_linearSlop)
                    pts.pop_back();
                if (pts.size() < (loop ? 3u : 2u)) break;
                // A mirroring scale turns the line around; keep the solid side where it was.
                if (scale.x * scale.y < 0) std::reverse(pts.begin(), pts.end());
                b2ChainShape chain;
                int n = static_cast<int>(pts.size());
                if (loop) {
                    chain.CreateLoop(pts.data(), n);
                } else {
                    // An open chain needs a neighbour beyond each end for smooth sliding. Both are
                    // made by going straight on: (0, 0), (1, 0), (2, 0) gets (-1, 0) before and
                    // (3, 0) after.
                    b2Vec2 before = pts[0] + (pts[0] - pts[1]), after = pts[n - 1] + (pts[n - 1] - pts[n - 2]);
                    chain.CreateChain(pts.data(), n, before, after);
                }
                add(chain);
                break;
            }
        }
    }
    if (leftOut)
        Log::error(componentType().name() + " on \"" + detail::objectPath(gameObject()) +
                   "\": a shape reaches beyond ±" + std::to_string(static_cast<int>(kMaxCoordinate)) +
                   " m (its size times its object's scale); it is left out of the simulation");
}

// Density the fixtures are built with. For an explicit mass it is 1 rather than density_, so that
// a density of 0 still leaves updateMass() a shape mass to scale from.
float Collider2D::autoMassDensity() const {
    if (body_ && body_->useAutoMass()) return std::max(density_, 0.0f);
    return 1.0f;  // the body's explicit mass is spread over its shapes by area
}

void Collider2D::setTrigger(bool on) {
    if (on == trigger_) return;
    trigger_ = on;
    for (b2Fixture* f : b2of(fixtures_)) {
        f->SetSensor(on);
        if (f->GetBody()->GetType() != b2_staticBody) f->GetBody()->SetAwake(true);
    }
}

void Collider2D::setOffset(Vec2 o) {
    offset_ = o;
    rebuild();
}

void Collider2D::setDensity(float d) {
    density_ = d;
    rebuild();
}

// Box2D mixes friction when a contact is created, so contacts that already exist keep the old
// value. The same holds for bounciness below.
void Collider2D::setFriction(float f) {
    friction_ = f;
    for (b2Fixture* x : b2of(fixtures_)) x->SetFriction(f);
}

void Collider2D::setBounciness(float b) {
    bounciness_ = b;
    for (b2Fixture* x : b2of(fixtures_)) x->SetRestitution(b);
}

Rigidbody2D* Collider2D::attachedRigidbody() const { return body_; }

// Tests the filled area in world space. Box2D's edges and chains have no inside, so edge and chain
// colliders answer false.
bool Collider2D::overlapPoint(Vec2 p) const {
    for (b2Fixture* f : b2of(fixtures_))
        if (f->TestPoint(toB2(p))) return true;
    return false;
}

// World-space box around the fixtures. Without any it has zero size and sits at the object's
// position.
Rect Collider2D::bounds() const {
    if (fixtures_.empty()) {
        Vec3 p = transform().position();
        return {p.x, p.y, 0, 0};
    }
    b2AABB box{{0, 0}, {0, 0}};
    bool first = true;
    for (b2Fixture* f : b2of(fixtures_))
        for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
            b2AABB a;
            f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
            if (first)
                box = a;
            else
                box.Combine(a);
            first = false;
        }
    return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
            box.upperBound.y - box.lowerBound.y};
}

// --- Shapes -----------------------------------------------------------------------------------

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& b) {
    b.field("size", &BoxCollider2D::size_).within(kMaxCoordinate);
}
void BoxCollider2D::setSize(Vec2 s) {
    size_ = s;
    rebuild();
}
void BoxCollider2D::pieces(Pieces& out) const {
    // Size (2, 1) gives corners at (±1, ±0.5). Taking absolute values keeps the order
    // counter-clockwise for a negative size too.
    float hx = std::fabs(size_.x) * 0.5f, hy = std::fabs(size_.y) * 0.5f;
    out.add(Piece::Polygon).points.assign({{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}});
}

void CircleCollider2D::describe(TypeBuilder<CircleCollider2D>& b) {
    b.field("radius", &CircleCollider2D::radius_).within(kMaxCoordinate);
}
void CircleCollider2D::setRadius(float r) {
    radius_ = r;
    rebuild();
}
// The centre is the object's origin; buildFixtures() adds the offset.
void CircleCollider2D::pieces(Pieces& out) const { out.add(Piece::Circle, radius_).points.push_back({0, 0}); }

void PolygonCollider2D::describe(TypeBuilder<PolygonCollider2D>& b) {
    b.field("points", &PolygonCollider2D::points_).within(kMaxCoordinate);
}
void PolygonCollider2D::setPoints(std::vector<Vec2> p) {
    points_ = std::move(p);
    rebuild();
}
void PolygonCollider2D::pieces(Pieces& out) const {
    // Copies the points as they are. Order, dents and near duplicates are dealt with while
    // building.
    out.add(Piece::Polygon).points.assign(points_.begin(), points_.end());
}

void EdgeCollider2D::describe(TypeBuilder<EdgeCollider2D>& b) {
    b.field("points", &EdgeCollider2D::points_).within(kMaxCoordinate);
}
void EdgeCollider2D::setPoints(std::vector<Vec2> p) {
    points_ = std::move(p);
    rebuild();
}
void EdgeCollider2D::pieces(Pieces& out) const {
    out.add(Piece::Segments).points.assign(points_.begin(), points_.end());
}

void ChainCollider2D::describe(TypeBuilder<ChainCollider2D>& b) {
    b.field("points", &ChainCollider2D::points_)
        .within(kMaxCoordinate)
        .field("loop", &ChainCollider2D::loop_)
        .field("oneSided", &ChainCollider2D::oneSided_);
}
void ChainCollider2D::setOneSided(bool on) {
    oneSided_ = on;
    rebuild();
}
void ChainCollider2D::setPoints(std::vector<Vec2> p) {
    points_ = std::move(p);
    rebuild();
}
void ChainCollider2D::setLoop(bool on) {
    loop_ = on;
    rebuild();
}
void ChainCollider2D::pieces(Pieces& out) const {
    // One-sided kinds become a single chain shape that collides from one side, the others a row of
    // separate two-sided edges.
    Piece::Kind kind =
        oneSided_ ? (loop_ ? Piece::OneSidedLoop : Piece::OneSidedLine) : (loop_ ? Piece::Loop : Piece::Segments);
    out.add(kind).points.assign(points_.begin(), points_.end());
}

}  // namespace dt
