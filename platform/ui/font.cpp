// FreeType faces, the glyph atlas and line layout.
#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

#include "platform/log/log.h"
#include "platform/render/material.h"
#include "platform/text/utf8.h"

namespace pf::ui {

uint32_t decodeUtf8(std::string_view s, size_t& i) {
    return decodeUtf8At(s, i);
}

// Layout uses this in two ways: a line may break on either side of such a character, and it counts
// as a full em when there is no face to measure it with.
bool isWideChar(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
           (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

FontPaths defaultFontPaths() {
    FontPaths p{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf",
                "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"};
    // A variable that is set but empty keeps the default path, so a font can't be switched off
    // this way.
    if (const char* e = std::getenv("PF_FONT_LATIN"); e && *e) p.latin = e;
    if (const char* e = std::getenv("PF_FONT_CJK"); e && *e) p.cjk = e;
    if (const char* e = std::getenv("PF_FONT_SYMBOLS"); e && *e) p.symbols = e;
    if (const char* e = std::getenv("PF_FONT_EMOJI"); e && *e) p.emoji = e;
    return p;
}

namespace {

constexpr int kInitialAtlas = 512;
// Doubling from 512 reaches this after three growths. At four bytes a texel the full atlas holds
// 64 MiB.
constexpr int kMaxAtlas = 4096;
// Glyphs are rendered at most this large and scaled up beyond it, so one huge label cannot
// fill the atlas.
constexpr int kMaxRenderPx = 160;
constexpr int kPad = 1;  // empty pixels around each glyph so filtering does not bleed

// A glyph with w == 0 is valid: it has an advance but no picture, as for a space, and is not given
// a place in the atlas.
struct Glyph {
    int w = 0, h = 0;          // bitmap size
    int left = 0, top = 0;     // bearing from the pen to the bitmap's top-left, y up
    float advance = 0;         // pixels at the rendered size
    std::vector<uint8_t> ink;  // w × h coverage, rows top-down
    std::vector<uint8_t> rgb;  // w × h × 3 straight colours, rows top-down, for a colour glyph
    int ax = -1, ay = -1;      // place in the atlas (bottom-left texel); -1: not placed
};

// (face, glyph index, rendered pixel size)
using GlyphKey = std::tuple<int, uint32_t, int>;

// Pixels at the whole-number rendered size; layoutOnce scales them to the size asked for.
struct SizeMetrics {
    float ascender = 0;
    float lineHeight = 0;
};

}  // namespace

// Turns code points into atlas pictures on demand: lookup picks a face, glyph renders and stores
// the bitmap, place copies it into the atlas, and makeRoom runs when that is full. The bitmaps
// stay here after placing, so the atlas can be rebuilt without FreeType.
struct Fonts::Impl {
    FT_Library lib = nullptr;
    static constexpr int kFaces = 4;
    static constexpr int kEmojiFace = 3;
    FT_Face faces[kFaces] = {nullptr, nullptr, nullptr, nullptr};  // Latin, CJK, symbols, colour emoji
    // The pixel size last set on each face, 0 before the first. The emoji face doesn't go through
    // setSize and keeps the strike chosen in openEmoji.
    int sizeOfFace[kFaces] = {0, 0, 0, 0};
    // Layout holds pointers to these entries while more are added. A std::map keeps its elements
    // in place on insertion, and nothing is erased.
    std::map<GlyphKey, Glyph> glyphs;
    std::vector<GlyphKey> order;                           // first use, so repacking is deterministic
    std::map<uint32_t, std::pair<int, uint32_t>> charMap;  // code point → (face, index)
    std::map<int, SizeMetrics> metrics;
    Texture atlas;
    // Raised whenever placed glyphs lose their positions. Texture coordinates taken under an
    // earlier value are stale.
    uint64_t generation = 0;
    // Where the next glyph goes, and the tallest glyph so far in the current row.
    int penX = kPad, penY = kPad, rowHeight = 0;

    explicit Impl(const FontPaths& paths) {
        atlas.name = "ui glyph atlas";
        if (FT_Init_FreeType(&lib) != 0) {
            log::error("ui: FreeType did not start; text is not drawn");
            // Null keeps the destructor from closing a library that didn't start.
            lib = nullptr;
        } else {
            openFace(0, paths.latin, "Latin");
            openFace(1, paths.cjk, "CJK");
            if (!paths.symbols.empty()) openFace(2, paths.symbols, "symbol");
            if (!paths.emoji.empty()) openEmoji(paths.emoji);
        }
        // Done even without fonts, so atlas() has a valid texture to return.
        resizeAtlas(kInitialAtlas);
    }
    ~Impl() {
        // Faces belong to the library and must be released before it.
        for (FT_Face f : faces)
            if (f) FT_Done_Face(f);
        if (lib) FT_Done_FreeType(lib);
    }

    void openFace(int slot, const std::string& path, const char* what) {
        if (path.empty() || FT_New_Face(lib, path.c_str(), 0, &faces[slot]) != 0) {
            // A null slot is the one sign of an unusable face; setSize, lookup and hasLatin() rely
            // on it.
            faces[slot] = nullptr;
            log::error("ui: the {} font \"{}\" did not load; {}", what, path,
                       slot == 0 ? "text is laid out but not drawn" : "its characters show as boxes");
            return;
        }
        if (slot == 2 && !FT_IS_SCALABLE(faces[slot])) {
            // A bitmap-only face (a colour emoji font) cannot be drawn at any size: not used.
            FT_Done_Face(faces[slot]);
            faces[slot] = nullptr;
            log::error("ui: the {} font \"{}\" has no outlines; its characters show as boxes", what, path);
        }
    }

    // A colour bitmap font: its largest strike, scaled down to each size asked for.
    void openEmoji(const std::string& path) {
        // Kept in a local until every test has passed, so faces[] doesn't hold a face that can't
        // supply colour bitmaps.
        FT_Face f = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &f) != 0) {
            log::warning("ui: the colour emoji font \"{}\" did not load; emoji are drawn in one colour", path);
            return;
        }
        if (!FT_HAS_COLOR(f) || f->num_fixed_sizes < 1 || FT_Select_Size(f, f->num_fixed_sizes - 1) != 0) {
            FT_Done_Face(f);
            log::warning("ui: \"{}\" is not a colour bitmap font; emoji are drawn in one colour", path);
            return;
        }
        faces[kEmojiFace] = f;
    }

    // A match changes just the order in which lookup tries the faces. An emoji that the colour
    // face lacks still comes from the others.
    static bool isEmoji(uint32_t cp) {
        return (cp >= 0x1F000 && cp <= 0x1FAFF) || (cp >= 0x2600 && cp <= 0x27BF) || cp == 0x2B50 || cp == 0x2764;
    }

    // A face has one current size shared by all callers, so this has to succeed before a glyph is
    // loaded from it. An unchanged size skips the FreeType call.
    bool setSize(int face, int px) {
        if (!faces[face]) return false;
        if (sizeOfFace[face] == px) return true;
        if (FT_Set_Pixel_Sizes(faces[face], 0, static_cast<FT_UInt>(px)) != 0) return false;
        sizeOfFace[face] = px;
        return true;
    }

    // Line metrics come from the Latin face alone, so a line's height doesn't change with the
    // characters in it.
    const SizeMetrics& metricsAt(int px) {
        auto it = metrics.find(px);
        if (it != metrics.end()) return it->second;
        // Estimates for when the Latin face is missing or refuses the size: at 100 px, an ascender
        // of 93 and a line of 117.
        SizeMetrics m{static_cast<float>(px) * 0.93f, static_cast<float>(px) * 1.17f};
        if (setSize(0, px)) {
            const FT_Size_Metrics& sm = faces[0]->size->metrics;
            // FreeType gives these in 1/64 pixel, so 960 means 15 pixels.
            m.ascender = static_cast<float>(sm.ascender) / 64.0f;
            m.lineHeight = static_cast<float>(sm.height) / 64.0f;
        }
        return metrics.emplace(px, m).first->second;
    }

    // The answer is cached for misses too, so an unknown character searches the faces once. Face
    // -1 comes back just when no face has the character and the Latin one isn't loaded.
    std::pair<int, uint32_t> lookup(uint32_t cp) {
        auto it = charMap.find(cp);
        if (it != charMap.end()) return it->second;
        std::pair<int, uint32_t> found{faces[0] ? 0 : -1, 0};  // .notdef of the Latin face: a box
        // Emoji in colour first where the colour face has them; the colour face draws nothing else.
        const int tryFaces[kFaces] = {isEmoji(cp) ? kEmojiFace : 0, isEmoji(cp) ? 0 : 1, isEmoji(cp) ? 1 : 2,
                                      isEmoji(cp) ? 2 : -1};
        for (int f : tryFaces)
            if (f >= 0 && faces[f])
                if (FT_UInt idx = FT_Get_Char_Index(faces[f], cp); idx != 0) {
                    found = {f, idx};
                    break;
                }
        return charMap.emplace(cp, found).first->second;
    }

    // Null when there is no face to render with.
    Glyph* glyph(uint32_t cp, int px) {
        auto [face, index] = lookup(cp);
        if (face < 0) return nullptr;
        // Keyed by glyph index, not code point, so characters that share a glyph in a face share
        // one entry.
        GlyphKey key{face, index, px};
        if (auto it = glyphs.find(key); it != glyphs.end()) {
            Glyph& known = it->second;
            if (known.w > 0 && known.ax < 0) placeOrMakeRoom(known);  // dropped by a fresh start
            return &known;
        }
        // A glyph that fails to load is stored as well, with no picture and no advance, so it
        // isn't tried again at every layout.
        Glyph g;
        if (face == kEmojiFace) {
            colourGlyph(index, px, g);
        } else if (setSize(face, px) && FT_Load_Glyph(faces[face], index, FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot slot = faces[face]->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            // Other pixel modes, and glyphs without pixels, keep w at 0 and contribute their
            // advance alone.
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
                g.w = static_cast<int>(bm.width);
                g.h = static_cast<int>(bm.rows);
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.ink.resize(static_cast<size_t>(g.w) * static_cast<size_t>(g.h));
                // Copied row by row because a FreeType row can be padded, making the pitch larger
                // than the width.
                for (int y = 0; y < g.h; ++y)
                    std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.w,
                                g.ink.begin() + static_cast<ptrdiff_t>(y) * g.w);
            }
        }
        // Stored and listed before placing. If the atlas is full, makeRoom walks the list, finds
        // this glyph still unplaced and leaves it to the second place call in placeOrMakeRoom.
        Glyph& stored = glyphs.emplace(key, std::move(g)).first->second;
        order.push_back(key);
        if (stored.w > 0) placeOrMakeRoom(stored);
        return &stored;
    }

    // The strike's picture, premultiplied BGRA, box-filtered down to `px` a em.
    void colourGlyph(uint32_t index, int px, Glyph& g) {
        FT_Face f = faces[kEmojiFace];
        if (FT_Load_Glyph(f, index, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) return;
        FT_GlyphSlot slot = f->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const float ppem = static_cast<float>(f->size->metrics.y_ppem);
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0 || !(ppem > 0)) return;
        // With a strike of 100 pixels per em and px = 25, k is 0.25, so a bitmap 136 wide becomes
        // 34. Bearings and advance shrink by the same factor.
        const float k = static_cast<float>(px) / ppem;  // below 1 for text smaller than the strike, as most is
        g.advance = static_cast<float>(slot->advance.x) / 64.0f * k;
        // At least one pixel, so a tiny size doesn't round the picture away and have it taken for
        // a blank.
        g.w = std::max(1, static_cast<int>(std::lround(static_cast<float>(bm.width) * k)));
        g.h = std::max(1, static_cast<int>(std::lround(static_cast<float>(bm.rows) * k)));
        g.left = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_left) * k));
        g.top = static_cast<int>(std::lround(static_cast<float>(slot->bitmap_top) * k));
        g.ink.assign(static_cast<size_t>(g.w) * static_cast<size_t>(g.h), 0);
        g.rgb.assign(g.ink.size() * 3, 255);
        const int sw = static_cast<int>(bm.width), sh = static_cast<int>(bm.rows);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                // The source texels under this pixel, averaged (premultiplied, so colours do not bleed).
                int x0 = x * sw / g.w, x1 = std::max(x0 + 1, (x + 1) * sw / g.w);
                // Ten source rows into four give 0–2, 2–5, 5–7 and 7–10, with no gap or overlap.
                // When the picture is enlarged a span could be empty, and the max keeps one texel
                // in it, so n is not zero.
                int y0 = y * sh / g.h, y1 = std::max(y0 + 1, (y + 1) * sh / g.h);
                float sum[4] = {0, 0, 0, 0};
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx) {
                        const uint8_t* p = bm.buffer + static_cast<ptrdiff_t>(sy) * bm.pitch + sx * 4;
                        for (int c = 0; c < 4; ++c) sum[c] += p[c];
                    }
                const float n = static_cast<float>((x1 - x0) * (y1 - y0));
                const float a = sum[3] / n;
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(g.w) + static_cast<size_t>(x);
                g.ink[i] = static_cast<uint8_t>(std::lround(a));
                // Dividing by the alpha undoes the premultiplication: a channel of 64 at alpha 128
                // becomes 128. At alpha 0 there is nothing to divide by and the pixel stays white.
                if (a > 0)
                    for (int c = 0; c < 3; ++c)  // BGRA to RGB, straight
                        g.rgb[i * 3 + static_cast<size_t>(2 - c)] =
                            static_cast<uint8_t>(std::clamp(std::lround(sum[c] / n * 255.0f / a), 0L, 255L));
            }
    }

    void placeOrMakeRoom(Glyph& g) {
        if (place(g)) return;
        makeRoom();
        // Zero size makes it a blank: the text keeps its advance, emitLine draws nothing, and
        // glyph() doesn't try to place it again.
        if (!place(g)) g.w = g.h = 0;  // larger than the largest atlas
    }

    // Wipes the texels and the pen, so any glyph still marked as placed would point at empty
    // space. makeRoom unmarks them before calling this.
    void resizeAtlas(int size) {
        atlas.width = atlas.height = size;
        atlas.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
        // Empty texels are white with alpha 0, so filtering at a glyph's edge blends towards white
        // and doesn't darken it.
        for (size_t i = 0; i < atlas.rgba.size(); i += 4) atlas.rgba[i] = atlas.rgba[i + 1] = atlas.rgba[i + 2] = 255;
        penX = penY = kPad;
        rowHeight = 0;
        ++atlas.version;
    }

    // Fills rows from left to right and stacks them upwards. On failure the glyph is left
    // unplaced, though the pen may already have moved to a new row.
    bool place(Glyph& g) {
        if (g.w + 2 * kPad > atlas.width) return false;
        // In a 512 atlas, glyphs 100 wide start at 1, 102, 203, 304 and 405. A sixth would need
        // 506 + 100 + 1 = 607, so it opens a new row.
        if (penX + g.w + kPad > atlas.width) {
            penX = kPad;
            penY += rowHeight + kPad;
            rowHeight = 0;
        }
        // A later, flatter glyph can raise no row already closed; rows end at their tallest glyph
        // plus the padding.
        if (penY + g.h + kPad > atlas.height) return false;
        g.ax = penX;
        g.ay = penY;
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                // Texture rows run bottom-up, the bitmap's top-down.
                size_t t = (static_cast<size_t>(g.ay + g.h - 1 - y) * static_cast<size_t>(atlas.width) +
                            static_cast<size_t>(g.ax + x)) *
                           4;
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(g.w) + static_cast<size_t>(x);
                atlas.rgba[t + 3] = g.ink[i];
                // Text glyphs are white (tinted by the text's colour); colour glyphs keep theirs.
                for (int c = 0; c < 3; ++c)
                    atlas.rgba[t + static_cast<size_t>(c)] =
                        g.rgb.empty() ? 255 : g.rgb[i * 3 + static_cast<size_t>(c)];
            }
        penX += g.w + kPad;
        rowHeight = std::max(rowHeight, g.h);
        // The version changes with the texels, and generation does not: adding a glyph leaves
        // existing coordinates good.
        ++atlas.version;
        return true;
    }

    // Full: a larger atlas with the placed glyphs packed again in their first-use order, or at
    // the largest size a fresh start where glyphs come back as they are asked for. Glyphs stay
    // in the map either way, so pointers to them stay good.
    void makeRoom() {
        ++generation;
        std::vector<Glyph*> placed;
        for (const GlyphKey& k : order)
            if (Glyph& g = glyphs[k]; g.ax >= 0) {
                placed.push_back(&g);
                // -1 marks the glyph as unplaced, so glyph() puts it back when it is next asked
                // for, even if the repacking below doesn't reach it.
                g.ax = g.ay = -1;
            }
        if (atlas.width < kMaxAtlas) {
            resizeAtlas(atlas.width * 2);
            for (Glyph* g : placed)
                if (!place(*g)) break;
            return;
        }
        log::warning("ui: the glyph atlas is full at {0}×{0}; starting it again", kMaxAtlas);
        resizeAtlas(atlas.width);
    }
};

Fonts::Fonts(FontPaths paths) : impl_(std::make_unique<Impl>(paths)) {}
Fonts::~Fonts() = default;

bool Fonts::hasLatin() const {
    return impl_->faces[0] != nullptr;
}
bool Fonts::hasCjk() const {
    return impl_->faces[1] != nullptr;
}
const Texture& Fonts::atlas() const {
    return impl_->atlas;
}
uint64_t Fonts::atlasGeneration() const {
    return impl_->generation;
}
size_t Fonts::glyphCount() const {
    return impl_->glyphs.size();
}

// The highest alpha, 0 to 255, under a texture rect. Floor and ceil take in partly covered texels,
// the clamps keep the loops inside the atlas, and an empty area gives 0.
int Fonts::inkIn(const Rect& uv) const {
    const Texture& t = impl_->atlas;
    int x0 = std::clamp(static_cast<int>(std::floor(uv.x * static_cast<float>(t.width))), 0, t.width);
    int y0 = std::clamp(static_cast<int>(std::floor(uv.y * static_cast<float>(t.height))), 0, t.height);
    int x1 = std::clamp(static_cast<int>(std::ceil((uv.x + uv.width) * static_cast<float>(t.width))), 0, t.width);
    int y1 = std::clamp(static_cast<int>(std::ceil((uv.y + uv.height) * static_cast<float>(t.height))), 0, t.height);
    int most = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            most = std::max<int>(
                most, t.rgba[(static_cast<size_t>(y) * static_cast<size_t>(t.width) + static_cast<size_t>(x)) * 4 + 3]);
    return most;
}

Fonts& Fonts::shared() {
    static Fonts fonts;
    return fonts;
}

// Measuring is a full layout: it renders missing glyphs and can make the atlas move. Coordinates
// in a TextBlock obtained earlier may then be stale, which atlasGeneration() shows.
Vec2 Fonts::measure(std::string_view text, const TextStyle& style) {
    TextBlock b = layout(text, style);
    return {b.width, b.height};
}

TextBlock Fonts::layout(std::string_view text, const TextStyle& style) {
    // Texture coordinates are fractions of the atlas size. If it grows while a later paragraph
    // loads its glyphs, the lines already emitted hold fractions of the old size.
    uint64_t before = impl_->generation;
    TextBlock out = layoutOnce(text, style);
    // Glyphs moved while this text was laid out: once more, now that all of them are in.
    if (impl_->generation != before) out = layoutOnce(text, style);
    return out;
}

// Gathers one paragraph's characters as items, and at each newline and at the end of the text
// wraps them into lines and emits the quads. The block's top is y = 0 and lines run downwards into
// negative y.
TextBlock Fonts::layoutOnce(std::string_view text, const TextStyle& style) {
    TextBlock out;
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes.
    if (!(style.sizePx > 0) || !std::isfinite(style.sizePx)) return out;
    int px = std::clamp(static_cast<int>(std::lround(style.sizePx)), 1, kMaxRenderPx);
    // Makes up for rounding and for the size limit: 320 renders at 160 with scale 2, and 20.4
    // renders at 20 with scale 1.02.
    float scale = style.sizePx / static_cast<float>(px);
    const SizeMetrics& m = impl_->metricsAt(px);
    float spacing = std::isfinite(style.lineSpacing) ? style.lineSpacing : 1.0f;
    out.lineHeight = m.lineHeight * scale * spacing;
    float ascender = m.ascender * scale;
    // Zero or less means no wrapping, and a width that isn't finite is treated the same way.
    float maxWidth = std::isfinite(style.maxWidth) ? style.maxWidth : 0.0f;

    struct Item {
        const Glyph* glyph;
        float advance;
        bool space;
        bool wide;
    };
    std::vector<Item> items;
    int line = 0;
    auto emitLine = [&](size_t from, size_t to) {
        // x counts every advance, while width stops at the last visible character, so trailing
        // spaces don't widen the line. out.end uses x and does move past them.
        float x = 0, width = 0;
        for (size_t k = from; k < to; ++k) {
            const Item& it = items[k];
            if (const Glyph* g = it.glyph; g && g->w > 0 && g->ax >= 0) {
                const auto W = static_cast<float>(impl_->atlas.width), H = static_cast<float>(impl_->atlas.height);
                out.glyphs.push_back({{x + static_cast<float>(g->left) * scale,
                                       -(static_cast<float>(line) * out.lineHeight + ascender) +
                                           static_cast<float>(g->top - g->h) * scale,
                                       static_cast<float>(g->w) * scale, static_cast<float>(g->h) * scale},
                                      {static_cast<float>(g->ax) / W, static_cast<float>(g->ay) / H,
                                       static_cast<float>(g->w) / W, static_cast<float>(g->h) / H},
                                      line,
                                      !g->rgb.empty()});
            }
            x += it.advance;
            if (!it.space) width = x;
        }
        out.lineWidths.push_back(width);
        out.width = std::max(out.width, width);
        out.end = {x, -static_cast<float>(line) * out.lineHeight};
        ++line;
    };

    auto layoutParagraph = [&]() {
        size_t start = 0, n = items.size();
        if (n == 0) {
            // An empty paragraph still takes a line, so blank lines keep their height and empty
            // text is one line tall.
            emitLine(0, 0);
            return;
        }
        while (start < n) {
            float width = 0;
            // lastBreak == start means that this line has no break point yet.
            size_t lastBreak = start, end = n;
            for (size_t i = start; i < n; ++i) {
                const Item& it = items[i];
                if (it.wide && i > start) lastBreak = i;
                // The first item is accepted whatever its width, so each pass uses up at least one
                // and the loop ends. Spaces may run past the edge without causing a break.
                if (maxWidth > 0 && i > start && !it.space && width + it.advance > maxWidth) {
                    end = lastBreak > start ? lastBreak : i;
                    break;
                }
                width += it.advance;
                if (it.space || it.wide) lastBreak = i + 1;
            }
            emitLine(start, end);
            start = end;
            // The paragraph's first line doesn't pass through here, so its indentation is kept.
            if (start < n)  // a wrapped line starts at its first visible character
                while (start < n && items[start].space) ++start;
        }
    };

    for (size_t i = 0; i < text.size();) {
        // Decoding moves i past the character, which is why the loop header has no increment and
        // the continues below are fine.
        uint32_t cp = decodeUtf8(text, i);
        if (cp == '\n') {
            // A newline closes the paragraph before it. Text that ends in one therefore gets a
            // last empty line from the call after the loop.
            layoutParagraph();
            items.clear();
            continue;
        }
        if (cp < 0x20 && cp != '\t') continue;  // other control characters take no room
        // Joiners, variation selectors and skin tones choose among an emoji's looks, which this
        // drawing does not: each emoji shows in its plain look and they take no room.
        if (cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0x1F3FB && cp <= 0x1F3FF)) continue;
        bool space = cp == ' ' || cp == '\t' || cp == 0x3000;
        // A tab borrows the space's glyph and then counts as four of them; it doesn't align to tab
        // stops.
        const Glyph* g = impl_->glyph(cp == '\t' ? ' ' : cp, px);
        // Without a glyph the advance is estimated at one em for wide characters and half an em
        // for others, so text still wraps and measures when no font has loaded.
        float advance = g ? g->advance * scale : style.sizePx * (isWideChar(cp) ? 1.0f : 0.5f);
        if (cp == '\t') advance *= 4;
        items.push_back({g, advance, space, isWideChar(cp)});
    }
    layoutParagraph();
    out.height = static_cast<float>(line) * out.lineHeight;
    return out;
}

}  // namespace pf::ui
