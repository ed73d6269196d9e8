/*
 * Makes two kinds of test picture in memory. The PNG is put together by hand: zlib packs the rows
 * into one stream, and each piece is then framed as a chunk with its length and checksum. The SVG
 * is plain text with the two sizes pasted in unchecked.
 */
#include "tests/support/picture_bombs.h"

#include <zlib.h>

#include <map>
#include <vector>

namespace dt::test {
namespace {

// Most significant byte first, as PNG stores its integers: 640 is appended as 00 00 02 80.
void be32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (i * 8)) & 0xFF);
}

// The length counts the data alone, while the checksum covers the four type letters as well.
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, static_cast<uint32_t>(
                  ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

const std::string& greyPngBomb(int w, int h) {
    static std::map<std::pair<int, int>, std::string> made;
    auto& png = made[{w, h}];
    // A finished picture holds at least its signature, so an empty entry means this size is new.
    if (!png.empty()) return png;
    // Rows of a zero filter byte and zero pixels: deflate's run-length mode packs them at ~1000:1.
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE);
    const std::vector<Bytef> row(static_cast<size_t>(w) + 1, 0);
    std::string idat;
    std::vector<Bytef> out(1 << 16);
    auto drain = [&](int flush) {
        // A completely filled buffer may mean that more output is waiting, so deflate runs again
        // until it leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < h; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    std::string ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    // The explicit length keeps the zero bytes, at the first of which a plain C string would end.
    ihdr += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter set, no interlace
    png.assign("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", "");
    return png;
}

std::string svgBomb(const std::string& w, const std::string& h) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + w + R"(" height=")" + h +
           R"("><circle cx="9" cy="9" r="9"/></svg>)";
}

}  // namespace dt::test
