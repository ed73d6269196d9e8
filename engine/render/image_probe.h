// A picture's format and pixel size read from its header, before anything decodes it.
//
// Decoders allocate what a header claims: a 400 KB PNG can claim 20000 x 20000 pixels, a
// 100-byte SVG 40000 x 40000. Every picture the game decodes (downloaded or from the asset
// folders) is probed first and refused when its size is over the picture pixel limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dt {

enum class ImageFormat { Unknown, Png, Jpeg, Svg };

struct ImageHeader {
    ImageFormat format = ImageFormat::Unknown;
    // Pixels the decoder will make at the picture's own size; 0 when the header does not say.
    // For SVG: the largest width and height any <svg> element of the document gives (units
    // converted at 96 dots per inch), an element's viewBox size standing in for a missing one.
    int64_t width = 0, height = 0;
};

// Reads the format (by content, never by name) and the size. PNG: the IHDR chunk; JPEG: the
// first frame header; SVG: "<svg" within the first 4096 bytes, then its <svg> elements.
ImageHeader probeImage(const void* data, size_t size);

// The format a file name's extension promises (.png, .jpg/.jpeg, .svg; case-insensitive),
// Unknown for any other. The extension is the text after the last '.', so "pic?t=42.png" is a PNG.
ImageFormat formatOfName(std::string_view name);

// Largest width x height the game decodes or rasterises a picture at. Default 32 Mi pixels,
// far above the largest art (2400 x 1000) at any screen size.
int64_t picturePixelLimit();
void setPicturePixelLimit(int64_t pixels);

// Why these bytes must not be decoded, or empty when they may: not a PNG, JPEG or SVG picture,
// a size the header does not give, a size over the pixel limit, or, when `expectedName` is
// given (a downloaded picture), a format other than the one the name promises.
std::string pictureRefusal(const void* data, size_t size, std::string_view expectedName = {});

// Why a raster of w x h pixels is refused (over the limit or not positive), or empty.
std::string rasterRefusal(int64_t w, int64_t h);

}  // namespace dt
