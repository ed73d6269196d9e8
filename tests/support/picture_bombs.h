// Pictures whose headers claim far more pixels than their bytes: what a hostile server or a
// tampered asset folder can hand the decoder.
#pragma once

#include <string>

namespace dt::test {

// An 8-bit grey PNG of w x h black pixels, compressed as tightly as deflate allows (20000 x 20000
// is about 390 KB). Built once per size and process (about a second for the largest).
const std::string& greyPngBomb(int w, int h);

// An SVG of about 120 bytes whose root claims `w` x `h` (any length text, e.g. "40000" or "400in").
std::string svgBomb(const std::string& w, const std::string& h);

}  // namespace dt::test
