// Text rasterising for labels: a system font that holds Chinese glyphs, found at run time, and
// UTF-8 text rendered to textures cached by (text, size, colour).
//
// The font is the first that exists of: WenQuanYi Micro Hei, Noto Sans CJK (several install
// places), DejaVu Sans (no Chinese glyphs). Sizes are font pixel sizes. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/texture.h"

struct _TTF_Font;

namespace dt {

class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The system label font at this pixel size, shared; null (logged once) when no font of the
    // search list exists.
    static std::shared_ptr<Font> system(int pixelSize);
    // A font file (a .ttc collection takes the face index); null and one log line on failure.
    static std::shared_ptr<Font> load(const std::string& path, int pixelSize, int faceIndex = 0);
    // The file system() uses, or "" when none of the search list exists.
    static const std::string& systemFontPath();
    // The search list, in order.
    static const std::vector<std::string>& searchList();

    int pixelSize() const { return size_; }
    const std::string& path() const { return path_; }
    // Distance between baselines, pixels.
    int lineHeight() const;
    bool hasGlyph(char32_t codepoint) const;
    // Size of the rendered text in pixels (one line); remembered for the last few hundred texts.
    Vec2 measure(const std::string& utf8) const;
    // The text as an anti-aliased picture (white glyphs times the colour; transparent elsewhere);
    // uncached. Empty text yields null.
    std::shared_ptr<Texture> render(const std::string& utf8, Color colour) const;

private:
    Font() = default;
    _TTF_Font* font_ = nullptr;
    int size_ = 0;
    std::string path_;
    static constexpr size_t kMeasuredLimit = 256;
    mutable std::map<std::string, Vec2> measured_;
};

class Text {
public:
    // The text drawn with the system font, shared through a cache keyed by (text, size, colour).
    // Null when the text is empty or no font exists.
    static std::shared_ptr<Texture> texture(const std::string& utf8, int pixelSize, Color colour = Color::white());
    static size_t cached();
    // Drops cached pictures that nothing else holds (also done by Textures::unloadUnused()).
    static void unloadUnused();
};

}  // namespace dt
