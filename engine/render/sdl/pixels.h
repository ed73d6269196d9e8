// Drawing straight into an RGBA32 picture (the off-screen one): untextured triangles, and copies
// of RGBA32 pictures, one pass over the pixels they cover. The software renderer's own paths make
// an intermediate picture per triangle and per stretched copy, and blend a colour- or
// alpha-modulated or stretched copy several times slower than a plain one. Backend internal.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

namespace dt {

// Fills indexed triangles of screen-space vertices (pixels, x right, y down) into `dst`,
// clipped to `clip`: every pixel whose centre lies inside a triangle (a centre on an edge two
// triangles share belongs to exactly one of them), in the vertices' colour interpolated across
// the triangle, blended by its alpha as SDL_BLENDMODE_BLEND does (colour and alpha). Pixels in
// any of the `hidden` rectangles are left alone (they will be painted over), and so are those
// outside all of the `within` ones (which must not overlap) when there are any. Texture
// coordinates are ignored. Indices must lie inside the vertices.
void fillTriangles(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Vertex* vertices, const int* indices,
                   size_t indexCount, const SDL_Rect* hidden = nullptr, size_t hiddenCount = 0,
                   const SDL_Rect* within = nullptr, size_t withinCount = 0);

// Where an RGBA32 picture is clear, opaque or in between, row by row, kept in its userdata: a
// copy skips its clear runs and copies its opaque ones plainly. describeRows makes it once (a
// picture that has one keeps it); forgetRows frees it, before the picture is freed.
void describeRows(SDL_Surface* s);
void forgetRows(SDL_Surface* s);
// A number no other described picture of the process has had (0 for one not described): drawing
// of the same picture the same way gives the same pixels, whatever its address.
uintptr_t pictureSerial(const SDL_Surface* s);

// Copies the part `srcRect` of the RGBA32 picture `src` onto `dst` at `dstRect` (screen pixels, y
// down; the pixels whose centres lie inside it), within `clip`: stretched by nearest texels or
// bilinearly (`filter`) when the sizes differ, colour and alpha multiplied by `mod`, blended by
// alpha as SDL_BLENDMODE_BLEND does or (blend false) set as they are. Pixels in any of the
// `hidden` rectangles are left alone, and so are those outside all of the `within` ones (which
// must not overlap) when there are any.
void copyPixels(SDL_Surface* dst, const SDL_Rect& clip, const SDL_Surface* src, const SDL_Rect& srcRect,
                const SDL_FRect& dstRect, SDL_Color mod, bool blend, bool filter, const SDL_Rect* hidden = nullptr,
                size_t hiddenCount = 0, const SDL_Rect* within = nullptr, size_t withinCount = 0);

}  // namespace dt
