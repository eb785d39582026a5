#pragma once
// Text with real font metrics: DejaVu Sans for Latin, WenQuanYi Micro Hei for what it lacks
// (Chinese), chosen per glyph. Glyphs are rendered by FreeType into one atlas texture, white
// with the coverage in alpha, which grows (and repacks) when it is full.
//
// Layout works in pixels of the size asked for: lines are spaced by the Latin font's line
// height times the line spacing, and wrap at a maximum width, between words for Latin and
// between any two characters for CJK. A word longer than the width is cut where it overflows.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/text/utf8.h"

namespace pf {

class Texture;

namespace ui {

inline constexpr uint32_t kReplacementChar = kReplacementCodePoint;

// The code point at s[i], moving i past it. Malformed bytes (stray continuations, truncated
// or overlong sequences, surrogates, values past U+10FFFF) give kReplacementChar and consume
// one byte, so decoding always moves forward.
uint32_t decodeUtf8(std::string_view s, size_t& i);

// Full-width characters that wrap one by one (CJK, kana, hangul, full-width forms).
bool isWideChar(uint32_t cp);

struct FontPaths {
    std::string latin;
    std::string cjk;
    // Emoji and symbols neither face has, in one colour like the text; empty: none (they show
    // as boxes).
    std::string symbols;
    // Emoji in their own colours (a bitmap colour font), asked before the others for emoji;
    // empty or unreadable: the symbol face draws them.
    std::string emoji;
};

// Debian's files (fonts-dejavu-core, fonts-wqy-microhei, fonts-symbola,
// fonts-noto-color-emoji); PF_FONT_LATIN, PF_FONT_CJK, PF_FONT_SYMBOLS and PF_FONT_EMOJI name
// others.
FontPaths defaultFontPaths();

struct TextStyle {
    float sizePx = 14;
    float lineSpacing = 1;
    float maxWidth = 0;  // 0: no wrapping
};

// One glyph of a laid-out text: its quad relative to the block's top-left corner (y up, so
// glyphs lie at negative y) and its place in the atlas.
struct PlacedGlyph {
    Rect rect;
    Rect uv;
    int line = 0;
    bool colour = false;  // the atlas holds its colours: drawn white, not in the text's colour
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;  // only glyphs with ink
    std::vector<float> lineWidths;    // trailing spaces not counted
    float lineHeight = 0;
    float width = 0;   // widest line
    float height = 0;  // lines × line height
    // Where the caret goes after the last character, relative to the top-left corner.
    Vec2 end{0, 0};
};

class Fonts {
public:
    // A font that does not load is logged once here; without the Latin one, text lays out
    // with estimated advances and draws nothing, without the CJK one its glyphs are boxes.
    explicit Fonts(FontPaths paths = defaultFontPaths());
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    bool hasLatin() const;
    bool hasCjk() const;

    // Lays out UTF-8 text, rendering missing glyphs into the atlas.
    TextBlock layout(std::string_view text, const TextStyle& style);
    Vec2 measure(std::string_view text, const TextStyle& style);

    const Texture& atlas() const;
    // Changes whenever glyphs already placed move (a repack or a flush): quads taken from an
    // earlier layout are stale then.
    uint64_t atlasGeneration() const;
    size_t glyphCount() const;
    // Most coverage of any atlas pixel under the rect (texture coordinates), 0…255.
    int inkIn(const Rect& uv) const;

    // The process's fonts: the files are loaded once, the atlas is shared by every world.
    static Fonts& shared();

private:
    TextBlock layoutOnce(std::string_view text, const TextStyle& style);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
}  // namespace pf
