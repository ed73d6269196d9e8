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
    uintptr_t source = 0;                 // the picture's serial (engine/render/sdl/pixels.h)
    SDL_Rect src{};                       // Copy: the part of the picture (w 0: all of it)
    SDL_FRect dst{};                      // Copy: where it goes
    SDL_Color mod{255, 255, 255, 255};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_Rect bounds{};   // screen pixels it may change, within the camera's rectangle
    SDL_Rect core[2]{};  // screen pixels it paints opaque whatever was there (w 0: none)
    // Triangles: their vertices and indices in the list's (indices count from firstVertex), and
    // whether all of them are opaque.
    size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    bool opaque = false;
    // The cores of later commands over this one, in the list's `hidden` (set when drawn).
    size_t firstHidden = 0, hiddenCount = 0;
    // A translucent fill: the places (in the list's `merges`) where an earlier fill is left out
    // and this one drawn in the colour of both (set when drawn).
    size_t firstMerged = 0, mergedCount = 0;
    SDL_Color merged{};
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
    std::vector<SDL_Rect> hidden, occluders, pieces, spare, scratch, places, within, merges, nearby;
    // Device textures and pictures let go of while the frame is gathered, freed once it is drawn.
    std::vector<SDL_Texture*> retiredTextures;
    std::vector<SDL_Surface*> retiredPixels;
    // The last whole frame drawn into the off-screen picture (valid when nothing else drew on it
    // since), to draw the next only where it differs.
    std::vector<DrawCommand> previous;
    std::vector<SDL_Vertex> previousVertices;
    std::vector<int> previousIndices;
    bool previousValid = false;
    std::vector<uint8_t> tiles, tilesUsed;  // scratch of the changed places
    bool split = false;                     // a part of this frame was drawn early
    bool drawnOver = false;                 // something drew on the picture outside this list since the last frame
    // Geometry calls made in the frame (one per run of triangles drawn), for tests and benchmarks.
    uint64_t calls = 0;
};

// Draws what the list holds, each command less what later ones paint opaque, and empties it:
// the whole frame (wholeFrame), or the part of it gathered so far.
void drawGathered(RenderBatch& b, bool wholeFrame);
// Gathers a rectangle of screen pixels (y down) filled with one colour.
void gatherFill(RenderBatch& b, const SDL_Rect& r, const SDL_Color& colour);
// The list gathered into while a frame is drawn (null between frames).
void gatherInto(RenderBatch* b);
// Frees a device texture, or a picture's pixels (and their rows, engine/render/sdl/pixels.h): at
// once between frames, else once the frame being gathered (whose drawing may still name them) is
// drawn.
void retire(SDL_Texture* t);
void retire(SDL_Surface* s);

}  // namespace dt
