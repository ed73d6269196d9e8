// What the cameras of a frame draw, gathered as a list before any of it reaches the picture, and
// where it goes. The list knows which later drawing paints a place opaque, so that nothing is drawn where
// it would be covered anyway (a pop-up's panel over the screen under it, a backdrop over the
// clear). Kept by the render module from frame to frame, so that a steady frame allocates
// nothing for it. Backend internal.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dt {

struct DrawCommand {
    enum class Kind : uint8_t { Copy, Triangles };
    Kind kind = Kind::Copy;
    SDL_Rect clip{};                      // the drawing camera's rectangle
    SDL_Texture* texture = nullptr;       // Copy: the picture; Triangles: its texture, or none
    const SDL_Surface* pixels = nullptr;  // Copy: the picture's pixels, when drawn from them
    SDL_Rect src{};                       // Copy: the part of the picture (w 0: all of it)
    SDL_FRect dst{};                      // Copy: where it goes
    SDL_Color mod{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_Rect bounds{};   // screen pixels it may change, within the camera's rectangle
    SDL_Rect core[2]{};  // screen pixels it paints opaque whatever was there (w 0: none)
    // Triangles: their indices in the list's, and whether all of them are opaque.
    size_t firstIndex = 0, indexCount = 0;
    bool opaque = false;
    // The cores of later commands over this one, in the list's `hidden` (set when drawn).
    size_t firstHidden = 0, hiddenCount = 0;
};

struct RenderBatch {
    SDL_Renderer* renderer = nullptr;
    // The off-screen picture, when drawing goes into one: untextured triangles are filled into
    // it directly (engine/render/sdl/pixels.h). Null for a window.
    SDL_Surface* target = nullptr;
    SDL_Rect clip{};  // the rectangle of the camera gathering now, y down
    std::vector<DrawCommand> commands;
    // Screen-space vertices (y down) of every Triangles command, and their indices.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<SDL_Rect> hidden, occluders, pieces, scratch;
    // Geometry calls made in the frame (one per run of triangles drawn), for tests and benchmarks.
    uint64_t calls = 0;
};

// Draws what the list holds, each command less what later ones paint opaque, and empties it.
void drawGathered(RenderBatch& b);
// The list gathered into while a frame is drawn (null between frames).
void gatherInto(RenderBatch* b);
// Draws whatever the frame has gathered and not drawn yet. Called before a device texture is
// destroyed, since gathered drawing may still name it.
void flushPendingDraws();

}  // namespace dt
