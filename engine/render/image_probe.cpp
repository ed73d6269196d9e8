#include "engine/render/image_probe.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace dt {
namespace {

int64_t& pixelLimit() {
    static int64_t limit = int64_t{32} << 20;
    return limit;
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint32_t be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }

ImageHeader probePng(const uint8_t* b, size_t n) {
    ImageHeader h{ImageFormat::Png};
    // Signature, then the first chunk must be the 13-byte IHDR: width, height (big-endian).
    if (n >= 24 && be32(b + 8) == 13 && std::string_view(reinterpret_cast<const char*>(b + 12), 4) == "IHDR") {
        h.width = be32(b + 16);
        h.height = be32(b + 20);
    }
    return h;
}

ImageHeader probeJpeg(const uint8_t* b, size_t n) {
    ImageHeader h{ImageFormat::Jpeg};
    size_t at = 2;  // after the start-of-image marker
    while (at + 4 <= n) {
        if (b[at] != 0xFF) return h;  // not a marker where one must be
        const uint8_t m = b[at + 1];
        if (m == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers without a length
            at += 2;
            continue;
        }
        if (m == 0xD9 || m == 0xDA) return h;  // end of image or scan data before any frame header
        const size_t len = be16(b + at + 2);
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            if (len >= 7 && at + 9 <= n) {
                h.height = be16(b + at + 5);
                h.width = be16(b + at + 7);
            }
            return h;
        }
        if (len < 2) return h;
        at += 2 + len;
    }
    return h;
}

// A length attribute as the SVG rasteriser reads it, in pixels at 96 dots per inch; nullopt when
// unreadable or a percentage (which the rasteriser resolves against nothing).
std::optional<double> svgLength(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v.remove_prefix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    double x = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
    if (ec != std::errc() || !std::isfinite(x)) return std::nullopt;
    std::string_view unit(end, static_cast<size_t>(v.data() + v.size() - end));
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\n' || unit.back() == '\r'))
        unit.remove_suffix(1);
    constexpr double dpi = 96;
    if (unit.empty() || unit == "px") return x;
    if (unit == "pt") return x / 72 * dpi;
    if (unit == "pc") return x / 6 * dpi;
    if (unit == "mm") return x / 25.4 * dpi;
    if (unit == "cm") return x / 2.54 * dpi;
    if (unit == "in") return x * dpi;
    if (unit == "em" || unit == "ex") return x * 16;  // a font size; generous, never smaller
    if (unit == "%") return std::nullopt;
    return x;  // the rasteriser takes any other unit as pixels
}

// The largest size one <svg ...> tag (the text between "<svg" and its '>') can give: its width
// and height, or its viewBox size where those are missing, zero or a percentage.
void svgTagSize(std::string_view tag, double& maxW, double& maxH) {
    std::optional<double> w, hgt, vbW, vbH;
    size_t at = 0;
    while (at < tag.size()) {
        const size_t eq = tag.find('=', at);
        if (eq == std::string_view::npos) break;
        size_t nameEnd = eq;
        while (nameEnd > at && std::isspace(static_cast<unsigned char>(tag[nameEnd - 1]))) --nameEnd;
        size_t nameBegin = nameEnd;
        while (nameBegin > at && !std::isspace(static_cast<unsigned char>(tag[nameBegin - 1]))) --nameBegin;
        const std::string_view name = tag.substr(nameBegin, nameEnd - nameBegin);
        size_t q = eq + 1;
        while (q < tag.size() && std::isspace(static_cast<unsigned char>(tag[q]))) ++q;
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) break;
        const size_t qEnd = tag.find(tag[q], q + 1);
        if (qEnd == std::string_view::npos) break;
        const std::string_view value = tag.substr(q + 1, qEnd - q - 1);
        if (name == "width")
            w = svgLength(value);
        else if (name == "height")
            hgt = svgLength(value);
        else if (name == "viewBox") {
            // "min-x min-y width height", separated by spaces and/or commas.
            double f[4];
            int k = 0;
            const char* p = value.data();
            const char* e = value.data() + value.size();
            while (k < 4 && p < e) {
                while (p < e && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
                auto [next, ec] = std::from_chars(p, e, f[k]);
                if (ec != std::errc() || next == p) break;
                p = next;
                ++k;
            }
            if (k == 4) {
                vbW = f[2];
                vbH = f[3];
            }
        }
        at = qEnd + 1;
    }
    maxW = std::max(maxW, w && *w > 0 ? *w : vbW.value_or(0));
    maxH = std::max(maxH, hgt && *hgt > 0 ? *hgt : vbH.value_or(0));
}

// The rasteriser reads every <svg> element of the document, the last one setting the size, and
// skips "<!...>" and "<?...>" tags (a tag ends at its first '>'); the largest size any <svg>
// element gives is taken, so no later or nested one can raise it unseen.
ImageHeader probeSvg(std::string_view text) {
    ImageHeader h{ImageFormat::Svg};
    double w = 0, hgt = 0;
    for (size_t lt = text.find('<'); lt != std::string_view::npos; lt = text.find('<', lt + 1)) {
        const size_t gt = text.find('>', lt);
        if (gt == std::string_view::npos) break;
        const std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        const bool svg = tag.starts_with("svg") &&
                         (tag.size() == 3 || std::isspace(static_cast<unsigned char>(tag[3])) || tag[3] == '/');
        if (svg) svgTagSize(tag.substr(3), w, hgt);
        lt = gt;
    }
    auto pixels = [](double v) -> int64_t {
        if (!(v > 0)) return 0;
        return v >= 9e15 ? int64_t{9000000000000000} : static_cast<int64_t>(std::ceil(v));
    };
    h.width = pixels(w);
    h.height = pixels(hgt);
    return h;
}

const char* formatName(ImageFormat f) {
    switch (f) {
        case ImageFormat::Png: return "a PNG";
        case ImageFormat::Jpeg: return "a JPEG";
        case ImageFormat::Svg: return "an SVG";
        case ImageFormat::Unknown: break;
    }
    return "an unknown";
}

}  // namespace

ImageHeader probeImage(const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size == 0) return {};
    static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::equal(pngSig, pngSig + 8, b)) return probePng(b, size);
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return probeJpeg(b, size);
    // SVG is recognised the way the decoder recognises it: "<svg" within the first 4096 bytes.
    const std::string_view head(reinterpret_cast<const char*>(b), std::min<size_t>(size, 4095));
    if (head.find("<svg") != std::string_view::npos)
        return probeSvg(std::string_view(reinterpret_cast<const char*>(b), size));
    return {};
}

ImageFormat formatOfName(std::string_view name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return ImageFormat::Unknown;
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".png") return ImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return ImageFormat::Jpeg;
    if (ext == ".svg") return ImageFormat::Svg;
    return ImageFormat::Unknown;
}

int64_t picturePixelLimit() { return pixelLimit(); }
void setPicturePixelLimit(int64_t pixels) { pixelLimit() = std::max<int64_t>(1, pixels); }

std::string rasterRefusal(int64_t w, int64_t h) {
    if (w <= 0 || h <= 0) return "a picture without a size";
    // Compared by division, so no product overflows.
    if (w > pixelLimit() || h > pixelLimit() / w)
        return "a picture of " + std::to_string(w) + " x " + std::to_string(h) + " pixels, over the limit of " +
               std::to_string(pixelLimit()) + " pixels";
    return {};
}

std::string pictureRefusal(const void* data, size_t size, std::string_view expectedName) {
    const ImageHeader h = probeImage(data, size);
    if (h.format == ImageFormat::Unknown) return "not a PNG, JPEG or SVG picture";
    if (!expectedName.empty()) {
        const ImageFormat named = formatOfName(expectedName);
        if (named != h.format)
            return std::string(formatName(h.format)) + " picture under the name \"" + std::string(expectedName) + "\"";
    }
    if (h.width <= 0 || h.height <= 0) return std::string(formatName(h.format)) + " picture whose header gives no size";
    return rasterRefusal(h.width, h.height);
}

}  // namespace dt
