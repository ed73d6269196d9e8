// Picture headers read before decoding, and the pixel limit every decode and raster obeys.
#include "engine/render/image_probe.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/texture.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/picture_bombs.h"

using namespace dt;

namespace {

// A JPEG's start: start of image, an APP0 segment, then a baseline frame header of w x h.
std::string jpegHead(int w, int h) {
    // The length is given because the bytes hold a zero: built from the pointer alone, the string
    // would end after the fourth byte.
    std::string s("\xFF\xD8\xFF\xE0\x00\x06JFIF", 10);
    s += std::string("\xFF\xC0\x00\x11\x08", 5);
    // Height goes before width, each with its high byte first: 480 is 0x01E0, so 0x01 then 0xE0.
    // Two bytes a side hold sizes up to 65535, enough for the 65000 asked below.
    s += static_cast<char>(h >> 8);
    s += static_cast<char>(h & 0xFF);
    s += static_cast<char>(w >> 8);
    s += static_cast<char>(w & 0xFF);
    s += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return s;
}

// The attributes go into the root tag as they stand, quotes included. The rect inside has a width
// and height of its own, so a root without a size also checks that a shape's size isn't taken for
// the picture's.
std::string svg(const std::string& rootAttributes) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes +
           "><rect width=\"4\" height=\"4\"/></svg>";
}

}  // namespace

TEST(ImageProbe, ReadsFormatAndSizeFromTheHeaderAlone) {
    struct Case {
        const char* what;
        std::string bytes;
        ImageFormat format;
        int64_t w, h;
    };
    // Units count at 96 pixels an inch: 2in is 192, and 25.4mm, one inch, is 96. Fractions round
    // up, 10.2 to 11. A percentage gives way to the viewBox, and of nested roots the larger value
    // counts on each axis: 5000 from the inner width, 7000 from the inner viewBox. A known format
    // with no size found reports 0 x 0.
    const std::vector<Case> cases = {
        {"PNG header", test::greyPngBomb(3, 5).substr(0, 33), ImageFormat::Png, 3, 5},
        {"JPEG frame after APP0", jpegHead(640, 480), ImageFormat::Jpeg, 640, 480},
        {"JPEG without a frame header", std::string("\xFF\xD8\xFF\xD9", 4), ImageFormat::Jpeg, 0, 0},
        {"SVG in pixels", svg(R"(width="2400" height='1000')"), ImageFormat::Svg, 2400, 1000},
        {"SVG in other units", svg(R"(width="2in" height="25.4mm")"), ImageFormat::Svg, 192, 96},
        {"SVG with fractions", svg(R"(width="10.2" height="1e3")"), ImageFormat::Svg, 11, 1000},
        {"SVG sized by its viewBox", svg(R"(width="100%" viewBox="0,0 300 200")"), ImageFormat::Svg, 300, 200},
        {"SVG without a size", svg(""), ImageFormat::Svg, 0, 0},
        {"SVG whose first <svg> is in a comment",
         "<!-- <svg width=\"1\" height=\"1\"> -->" + svg(R"(width="30" height="40")"), ImageFormat::Svg, 30, 40},
        {"SVG with a larger nested <svg>",
         R"(<svg width="10" height="10"><svg width="5000" viewBox="0 0 1 7000"/></svg>)", ImageFormat::Svg, 5000, 7000},
        {"HTML page", "<html><body>maintenance</body></html>", ImageFormat::Unknown, 0, 0},
        {"BMP", std::string("BM\x36\x00\x00\x00", 6), ImageFormat::Unknown, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageHeader h = probeImage(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(h.format, c.format);
        EXPECT_EQ(h.width, c.w);
        EXPECT_EQ(h.height, c.h);
    }
    // Only the ending decides, in either case: the "?t=42" before it changes nothing.
    EXPECT_EQ(formatOfName("a_icon.png"), ImageFormat::Png);
    EXPECT_EQ(formatOfName("pic?t=42.JPEG"), ImageFormat::Jpeg);
    EXPECT_EQ(formatOfName("sun.svg"), ImageFormat::Svg);
    EXPECT_EQ(formatOfName("noext"), ImageFormat::Unknown);
}

class PictureLimit : public test::RenderTest {};

TEST_F(PictureLimit, PictureBombsAreRefusedBeforeTheyDecode) {
    struct Case {
        const char* what;
        std::string bytes;
        int rasterW = 0, rasterH = 0;
    };
    // Most are refused for the size they claim: 400in is 38400 pixels a side. The 40 x 20 SVG is
    // refused for the raster asked of it, and the last two because they give no size or no known
    // format.
    const std::vector<Case> cases = {
        {"20000 x 20000 grey PNG", test::greyPngBomb(20000, 20000)},
        {"40000 x 40000 SVG", test::svgBomb("40000", "40000")},
        {"SVG in inches", test::svgBomb("400in", "400in")},
        {"SVG sized by a huge viewBox", svg(R"(viewBox="0 0 40000 40000")")},
        {"JPEG claiming 65000 x 65000", jpegHead(65000, 65000)},
        {"small SVG asked at a huge size", svg(R"(width="40" height="20")"), 40000, 20000},
        {"SVG without a size", svg("")},
        {"BMP", std::string("BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00", 14)},
    };
    // 400 million pixels in under 450 KiB: the file's length gives no hint of what decoding would
    // take.
    ASSERT_LT(test::greyPngBomb(20000, 20000).size(), 450u * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->clear();
        EXPECT_FALSE(Texture::fromBytes(c.bytes.data(), c.bytes.size(), "bomb", c.rasterW, c.rasterH));
        // Exactly one line per refusal; the ASSERT also guards the entries()[0] below.
        ASSERT_EQ(log->entries().size(), 1u);
        EXPECT_NE(log->entries()[0].text.find("picture \"bomb\": refused"), std::string::npos)
            << log->entries()[0].text;
    }

    // The same from the asset folders: no sprite, one line naming the file.
    writeAsset("Sprites/bomb.svg", test::svgBomb("40000", "40000"));
    // Named apart from the SVG because keys carry no extension.
    writeAsset("Sprites/bomb2.png", test::greyPngBomb(20000, 20000));
    for (const char* key : {"Sprites/bomb", "Sprites/bomb2"}) {
        log->clear();
        EXPECT_FALSE(Sprites::load(key)) << key;
        ASSERT_EQ(log->entries().size(), 1u) << key;
        EXPECT_NE(log->entries()[0].text.find("bomb"), std::string::npos);
    }

    // The largest art, even rasterised at twice its size, stays well inside the limit.
    const std::string art = svg(R"(width="2400" height="1000")");
    log->clear();
    // A raster height of 0 follows from the width: 4800 is twice 2400, so 1000 becomes 2000.
    auto big = Texture::fromBytes(art.data(), art.size(), "art", 4800, 0);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->height(), 2000);
    EXPECT_TRUE(log->entries().empty());
    // The limit is a setting.
    setPicturePixelLimit(4800 * 1999);
    // One row short: the raster needs 4800 x 2000 pixels.
    EXPECT_FALSE(Texture::fromBytes(art.data(), art.size(), "art", 4800, 0));
    // Set again so the lowered limit doesn't reach later tests; the check before it is an EXPECT,
    // so its failure doesn't skip this line.
    setPicturePixelLimit(int64_t{32} << 20);
}
