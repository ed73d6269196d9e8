// Renderers: the components that put something on the screen, and the order they draw in.
//
// Every camera draws, in this order (deterministic):
//   sorting layer (its position in SortingLayers::list(), back to front),
//   then orderInLayer (ascending),
//   then world z (larger z further back, so drawn first),
//   then creation order of the renderer.
// A renderer draws only in cameras whose culling mask holds its object's layer, and only when
// its world bounds overlap the camera's view.
//
// Visibility: after each frame's drawing a renderer whose bounds lie in the view of at least
// one camera that shows its layer is visible. When that changes, the renderer's object gets the
// message "OnBecameVisible" or "OnBecameInvisible" by name (every component of the object that
// answers it, disabled ones included). A visible renderer that is disabled, deactivated or
// destroyed gets "OnBecameInvisible" at once, except while its scene is being torn down by a
// scene switch or the engine's shutdown (nothing is told then).
//
// Units: world units for sizes and widths, seconds for times, colours 0..1. Texture
// coordinates: (0, 0) is the bottom-left of a texture, (1, 1) its top-right; the backend clamps
// them to 0..1, so repeating textures are drawn in pieces (see LineRenderer).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"
#include "engine/render/texture.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;

namespace dt {

class Camera;
struct DrawCommand;
struct RenderBatch;

struct SortingLayer {
    std::string name;
    int id = 0;  // stable identifier (not the position); "Default" is 0
};

// The named sorting layers, back to front. Defaults: "Background" (id 1), "Far" (2),
// "Middle" (3), "Default" (0), "Front" (4), "UI" (5).
class SortingLayers {
public:
    static const std::vector<SortingLayer>& list();
    // Replaces the list. It must hold "Default" and unique names and ids (asserted).
    static void set(std::vector<SortingLayer> layers);
    static void reset();
    // Position in the list, or -1 for an unknown name.
    static int order(const std::string& name);
    // Identifier, or -1 for an unknown name.
    static int id(const std::string& name);
};

// One vertex of drawn geometry: world x, y, a colour multiplied with the texture, and texture
// coordinates.
struct Vertex {
    Vec2 position;
    Color color;
    Vec2 uv;
};

// What a renderer draws with, handed to Renderer::draw for one camera. Triangles of one texture
// drawn one after another (meshes, lines, plain shapes) are gathered and drawn by one geometry
// call; the order of everything drawn stays the order of the calls.
class RenderContext {
public:
    const Camera& camera() const { return *camera_; }
    // Draws indexed triangles of world-space vertices, textured (or plain colour when texture
    // is null), alpha-blended. Indices out of range make the call draw nothing.
    void drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount, const int* indices,
                       size_t indexCount);
    void drawTriangles(const Texture* texture, const std::vector<Vertex>& v, const std::vector<int>& i) {
        drawTriangles(texture, v.data(), v.size(), i.data(), i.size());
    }
    // Draws one textured quad: four world-space corners in order around it, with their texture
    // coordinates. A picture of one colour (Texture::oneColour) is filled as a plain shape. A
    // quad that lies on the screen's axes and has one colour is copied as a rectangle, SVG
    // textures from a raster of the size it covers on screen (a 1:1 copy when that size is
    // within a pixel); mirrored or turned by any angle (without shear), it is copied 1:1 from a
    // mirrored and turned raster made for the nearest whole degree (Texture::turned). Any other
    // quad is drawn as two triangles. Opaque pictures at full alpha are copied without blending.
    void drawQuad(const Texture* texture, const Vertex v[4]);
    // Rasterises the SVG texture of a quad at the size it would cover on screen, without drawing
    // (for pictures that are about to be shown).
    void prepareQuad(const Texture* texture, const Vertex v[4]);
    // Screen pixel position (origin bottom-left) of a world point.
    Vec2 toScreen(Vec3 world) const;

    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

private:
    friend class RenderSystem;
    RenderContext(const Camera& cam, SDL_Renderer* r, int screenHeight, uint64_t frame, RenderBatch* batch);
    // Gathers world-space triangles drawn with a device texture (null: plain colour), their
    // colours times the tint.
    void drawGeometry(SDL_Texture* texture, bool opaque, const Vertex* vertices, size_t vertexCount, const int* indices,
                      size_t indexCount, Color tint = Color::white());
    // The gathered triangles that these go with (the last command when it matches, unless they
    // must stand alone), or a new command for them.
    DrawCommand& triangles(SDL_Texture* texture, bool opaque, bool alone);
    // Gathers a rectangle of screen pixels (y down) filled with one colour.
    void fillRect(const SDL_Rect& r, const SDL_Color& colour);
    // Gathers a copy of a raster's part (its pixels) to a screen rectangle, blended or not,
    // stretched by nearest texels or filtered; the raster's opaque cores leave out what the copy
    // will cover.
    void copy(const Texture::Raster& from, const SDL_Rect& src, const SDL_FRect& dst, const SDL_Color& mod, bool blend,
              bool nearest);
    const Camera* camera_;
    SDL_Renderer* renderer_;
    int screenHeight_;
    uint64_t frame_;
    RenderBatch* batch_;
    // world -> screen: sx = m[0] x + m[1] y + m[2] z + m[3], sy likewise with m[4..7].
    float m_[8];
};

class Renderer : public Component {
    DT_COMPONENT(Renderer, Component)
public:
    static void describe(TypeBuilder<Renderer>& b);
    ~Renderer() override;

    std::string sortingLayer = "Default";
    int orderInLayer = 0;

    // The world-space x/y box of what it draws; nullopt when it draws nothing.
    virtual std::optional<Rect> worldBounds() const = 0;
    virtual void draw(RenderContext& ctx) = 0;

    bool isVisible() const { return visible_; }
    // Identifier and position of the sorting layer (an unknown name counts as "Default").
    int sortingLayerId() const;
    int sortingLayerOrder() const;
    uint64_t creationOrder() const { return creation_; }

    // Every enabled renderer active in the hierarchy, in creation order.
    static std::vector<Renderer*> all();
    // The same into a buffer the caller keeps (cleared first), for use every frame.
    static void collect(std::vector<Renderer*>& out);

protected:
    Renderer();
    // Subclasses that override these call the base.
    void onEnable() override;
    void onDisable() override;

private:
    friend class RenderSystem;
    void setVisible(bool visible);
    // Called for a renderer whose bounds lie outside a camera's view, once, when it first comes
    // before one: rasterises what it will draw at the size it will be drawn at, so that it is not
    // done in the middle of play when it comes into view.
    virtual void prepare(RenderContext&) {}
    uint64_t creation_;
    uint64_t seenFrame_ = 0;  // the last frame a camera drew it in
    bool visible_ = false;
    bool registered_ = false;
    bool prepared_ = false;
};

class SpriteRenderer : public Renderer {
    DT_COMPONENT(SpriteRenderer, Renderer)
public:
    static void describe(TypeBuilder<SpriteRenderer>& b);

    std::shared_ptr<Sprite> sprite;
    Color color;                        // multiplied with the sprite; alpha fades it
    bool flipX = false, flipY = false;  // mirror about the pivot

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

    // Sprites this renderer will show later (an animation's frames): rasterised at the scale it
    // draws its own sprite at, a few each time it is drawn or prepared, so that a scene's first
    // frames do not wait for every frame of every animation.
    void prepareAlso(std::vector<std::shared_ptr<Sprite>> sprites);
    static constexpr size_t kPreparedAlsoPerFrame = 2;

private:
    void prepare(RenderContext& ctx) override;
    void prepareSomeAlso(RenderContext& ctx);
    void quad(const Sprite& s, Vertex out[4]) const;
    std::vector<std::shared_ptr<Sprite>> prepareAlso_;
};

// Geometry for MeshRenderer, changed freely between frames (the renderer reads it when drawing).
// uvs and colors are optional (missing entries count as (0, 0) and white); indices form
// triangles, three per triangle, into positions.
struct Mesh {
    std::string name;
    std::vector<Vec3> positions;  // object space
    std::vector<Vec2> uvs;
    std::vector<Color> colors;
    std::vector<int> indices;
    // Local x/y box of the positions; nullopt when there are none.
    std::optional<Rect> localBounds() const;
};

// Scene-file form of a mesh field: null, or {"name": n, "positions": [[x, y(, z)], ...],
// "uvs": [[u, v], ...], "colors": [colour, ...], "indices": [i, ...]}; indices must be whole
// triangles inside the positions.
template <> struct FieldCodec<std::shared_ptr<Mesh>> {
    static bool read(const json& j, std::shared_ptr<Mesh>& v, LoadContext& ctx, std::string& err);
    static void write(const std::shared_ptr<Mesh>& v, json& out);
};

class MeshRenderer : public Renderer {
    DT_COMPONENT(MeshRenderer, Renderer)
public:
    static void describe(TypeBuilder<MeshRenderer>& b);

    std::shared_ptr<Mesh> mesh;
    std::shared_ptr<Texture> texture;
    Color color;  // multiplied with the vertex colours

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

private:
    std::vector<Vertex> scratch_;
    bool badIndicesLogged_ = false;
};

// How a texture runs along a line: Stretch maps u 0..textureScale.x once over the whole length;
// Tile repeats it every 1 / textureScale.x world units.
enum class LineTextureMode { Stretch, Tile };

// A polyline drawn as a strip of the given width (interpolated from start to end along the
// length), coloured from startColor to endColor. A texture with u beyond 1 repeats: the strip
// is cut where u crosses a whole number, since the backend clamps texture coordinates.
class LineRenderer : public Renderer {
    DT_COMPONENT(LineRenderer, Renderer)
public:
    static void describe(TypeBuilder<LineRenderer>& b);

    std::vector<Vec3> positions;
    bool useWorldSpace = true;  // false: positions are in the object's space
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor, endColor;
    std::shared_ptr<Texture> texture;
    LineTextureMode textureMode = LineTextureMode::Stretch;
    Vec2 textureScale{1, 1};

    int positionCount() const { return static_cast<int>(positions.size()); }
    void setPositionCount(int n);
    Vec3 position(int i) const;
    void setPosition(int i, Vec3 p);
    void setWidth(float w) { startWidth = endWidth = w; }

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

private:
    Vec2 worldPoint(size_t i) const;
    std::vector<Vec2> points_;
    std::vector<Vertex> verts_;
    std::vector<int> idx_;
};

// A strip behind a moving object: a point is kept when the object has moved minVertexDistance
// from the last one and dropped `time` seconds (game time) later. The newest end is
// startWidth / startColor. A time of 0 or less hides the trail and drops its points.
class TrailRenderer : public Renderer {
    DT_COMPONENT(TrailRenderer, Renderer)
public:
    static void describe(TypeBuilder<TrailRenderer>& b);

    float time = 5;
    float minVertexDistance = 0.1f;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color startColor, endColor;
    std::shared_ptr<Texture> texture;
    LineTextureMode textureMode = LineTextureMode::Stretch;

    // Points kept now (the object's current position is drawn as well, not counted).
    size_t pointCount() const { return points_.size(); }
    void clear() { points_.clear(); }

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

protected:
    void onEnable() override;
    void lateUpdate() override;

private:
    struct Point {
        Vec2 pos;
        float born;
    };
    void expire();
    std::deque<Point> points_;
    std::vector<Vec2> strip_;
    std::vector<Vertex> verts_;
    std::vector<int> idx_;
};

// A small particle effect. Particles leave the object's position along its local +z axis
// (rotate the object by x = -90 to emit upwards), at `speed` world units per second, turned by a
// random angle of up to +-spread/2 degrees about the world z axis; they fall with
// gravity * 9.81 units/s^2 and live `lifetime` seconds (game time). Each is a square of
// startSize, coloured startColor (times the texture when set).
class ParticleEmitter : public Renderer {
    DT_COMPONENT(ParticleEmitter, Renderer)
public:
    static void describe(TypeBuilder<ParticleEmitter>& b);

    float rate = 10;  // particles per second while playing
    float speed = 1;
    float lifetime = 1;
    float startSize = 0.1f;
    Color startColor;
    float gravity = 0;
    float spread = 0;
    int maxParticles = 500;
    bool playOnAwake = true;
    std::shared_ptr<Texture> texture;

    void play() { playing_ = true; }
    // Stops emitting; live particles run out unless clear is set.
    void stop(bool clear = false);
    bool isPlaying() const { return playing_; }
    // Emits n particles at once (also while stopped), up to maxParticles.
    void burst(int n);
    size_t particleCount() const { return particles_.size(); }

    std::optional<Rect> worldBounds() const override;
    void draw(RenderContext& ctx) override;

protected:
    void awake() override;
    void update() override;

private:
    struct Particle {
        Vec3 pos, vel;
        float age, life, size;
        Color color;
    };
    void emit(int n);
    std::vector<Particle> particles_;
    float pending_ = 0;
    bool playing_ = false;
};

}  // namespace dt

DT_ENUM_NAMES(dt::LineTextureMode, {{"Stretch", dt::LineTextureMode::Stretch}, {"Tile", dt::LineTextureMode::Tile}})
